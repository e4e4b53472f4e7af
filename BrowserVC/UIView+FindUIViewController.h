#pragma once

#include <memory>

namespace ui {
class View;
class ViewController;
}

// The view controller that a view belongs to, found up the responder chain: the first
// controller met above the view, nothing when the chain ends without one. Main thread only.
namespace UIViewFindUIViewController {

std::shared_ptr<ui::ViewController> firstAvailableUIViewController(const ui::View& view);

// The walk: the view's next responder when it is a controller, else the walk from it when it is
// a view, else nothing (a window hands over to the application, which ends the walk).
std::shared_ptr<ui::ViewController> traverseResponderChainForUIViewController(const ui::View& view);

}
