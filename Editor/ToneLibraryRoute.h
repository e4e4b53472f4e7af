#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// The editor's way to the tone library screen. The tone library is built on top of the editor
// (its Edit action opens an editor), so the editor cannot name it; instead the tone library
// registers here, once at start-up, a factory that makes its screen
// (CHMToneManagerTableViewController with the plain table style), and the editor's tone-list
// button pushes what the factory makes. Main thread only.
namespace ToneLibraryRoute {

using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

// Registers the factory; an empty one unregisters.
void setFactory(Factory factory);

// A new tone library screen; none while no factory is registered.
std::shared_ptr<ui::ViewController> makeToneLibrary();

}
