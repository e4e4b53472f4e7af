/*
 * Declares the user interface layer's classes by name so that headers can hold pointers and
 * references to them without including one another. It also defines TouchSet, the ordered vector
 * of shared touches passed through event delivery.
 */
#pragma once

// Forward declarations of the user interface layer's types.

#include <memory>
#include <vector>

namespace ui {

class Responder;
class View;
class Control;
class Button;
class Label;
class ImageView;
class TextField;
class TextFieldDelegate;
class TextInput;
class TextView;
class TextViewDelegate;
class ActivityIndicatorView;
class ScrollView;
class ScrollViewDelegate;
class Touch;
class Event;
class GestureRecognizer;
class GestureRecognizerDelegate;
class PanGestureRecognizer;
class TapGestureRecognizer;
class ScreenEdgePanGestureRecognizer;
class ViewController;
class NavigationController;
class NavigationControllerDelegate;
class NavigationBar;
class NavigationItem;
class BarButtonItem;
class Toolbar;
class Window;
class Screen;
class Application;
class ApplicationDelegate;
class Coder;
class Nib;
class NibBindings;
class ClassRegistry;
class TargetAction;

using TouchSet = std::vector<std::shared_ptr<Touch>>;

}
