#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Point.h"

namespace ui {
class ScrollView;
class Window;
}

namespace desktop {

// Turns what the desktop's mouse does into what a user does on the phone's screen: the primary
// button pressed, dragged and released is one finger's touch; the wheel scrolls the scroll view
// under the pointer, and with Ctrl pinches it (the keyboard is KeyboardRouter's). Which view may
// take what (hidden views, a covered screen) is the view tree's business. Points are window
// coordinates. Main thread only.
class InputRouter {
public:
    explicit InputRouter(std::weak_ptr<ui::Window> window);

    // Content points that one notch of the wheel scrolls.
    static constexpr double kPointsPerWheelNotch = 40;
    // The zoom factor of one notch of the wheel with Ctrl held.
    static constexpr double kZoomPerWheelNotch = 1.1;

    // The finger. A press while a finger is down ends that touch first.
    void pointerPressed(cg::Point location);
    void pointerMoved(cg::Point location);
    void pointerReleased(cg::Point location);
    void pointerCancelled();
    bool isTouching() const { return m_touchId.has_value(); }

    // The wheel: how far the content should move, in points (positive towards its right and its
    // bottom). A vertical wheel over a scroll view that scrolls only sideways scrolls it sideways.
    // False when no scroll view under the pointer can move that way.
    bool scroll(cg::Point location, double dx, double dy);
    // A pinch by `scale` about the location, of the zoomable scroll view under it.
    bool zoom(cg::Point location, double scale);

private:
    std::shared_ptr<ui::ScrollView> scrollViewAt(cg::Point location, double dx, double dy) const;

    std::weak_ptr<ui::Window> m_window;
    std::optional<int> m_touchId;
};

}
