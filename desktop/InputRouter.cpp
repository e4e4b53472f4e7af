/*
 * Turns pointer and wheel events into touches, scrolls and pinches on a ui::Window held weakly.
 * Each method locks the window first and does nothing, or returns false, once the window is gone.
 * One touch id lives from a press to its release or cancel. Scrolling and zooming both hit-test at
 * the pointer and walk up the superviews to the nearest scroll view that can take the gesture.
 */
#include "desktop/InputRouter.h"

#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

namespace desktop {

namespace {

// Content width plus the left and right insets must exceed the bounds. For example, content 300
// with insets 10 and 10 in bounds 320 gives 320 > 320, which is false, so the view doesn't scroll.
bool scrollsHorizontally(const ui::ScrollView& view)
{
    const auto& inset = view.contentInset();
    return view.contentSize().width + inset.left + inset.right > view.bounds().size.width;
}

bool scrollsVertically(const ui::ScrollView& view)
{
    const auto& inset = view.contentInset();
    return view.contentSize().height + inset.top + inset.bottom > view.bounds().size.height;
}

}

InputRouter::InputRouter(std::weak_ptr<ui::Window> window)
    : m_window(std::move(window))
{
}

// MARK: The finger

void InputRouter::pointerPressed(cg::Point location)
{
    auto window = m_window.lock();
    if (!window)
        return;
    // A press with no release leaves the old touch open, and ending it here keeps the window from
    // holding two fingers.
    if (m_touchId)
        window->endTouch(*m_touchId);
    m_touchId = window->beginTouch(location);
}

void InputRouter::pointerMoved(cg::Point location)
{
    auto window = m_window.lock();
    if (window && m_touchId)
        window->moveTouch(*m_touchId, location);
}

void InputRouter::pointerReleased(cg::Point location)
{
    auto window = m_window.lock();
    if (!window || !m_touchId)
        return;
    const int id = *m_touchId;
    m_touchId.reset();
    // A release away from the last move first moves the touch there, so the touch ends where the
    // button came up.
    if (auto touch = window->touch(id); touch && touch->locationInWindow() != location)
        window->moveTouch(id, location);
    window->endTouch(id);
}

void InputRouter::pointerCancelled()
{
    auto window = m_window.lock();
    if (!window || !m_touchId)
        return;
    const int id = *m_touchId;
    m_touchId.reset();
    window->cancelTouch(id);
}

// MARK: The wheel

std::shared_ptr<ui::ScrollView> InputRouter::scrollViewAt(cg::Point location, double dx, double dy) const
{
    auto window = m_window.lock();
    if (!window)
        return nullptr;
    // The walk goes outward from the deepest view hit, so an inner scroll view that can't move
    // that way passes the wheel on to its container.
    for (auto view = window->hitTest(window->convertPointFromView(location, nullptr), nullptr); view; view = view->superview()) {
        auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(view);
        if (!scrollView || !scrollView->isScrollEnabled())
            continue;
        // A vertical wheel serves a view that moves only sideways.
        const bool sideways = scrollsHorizontally(*scrollView) && !scrollsVertically(*scrollView);
        if ((dx != 0 && scrollsHorizontally(*scrollView)) || (dy != 0 && (scrollsVertically(*scrollView) || sideways)))
            return scrollView;
    }
    return nullptr;
}

bool InputRouter::scroll(cg::Point location, double dx, double dy)
{
    auto scrollView = scrollViewAt(location, dx, dy);
    if (!scrollView)
        return false;
    // Over a view that moves only sideways, a plain vertical wheel becomes horizontal. For
    // example, dx 0 and dy 40 turn into dx 40 and dy 0, giving dragBy(-40, 0, 1).
    if (!scrollsVertically(*scrollView) && dx == 0) {
        dx = dy;
        dy = 0;
    }
    // The content follows a finger that moves the other way.
    scrollView->dragBy(-dx, -dy, 1);
    return true;
}

bool InputRouter::zoom(cg::Point location, double scale)
{
    auto window = m_window.lock();
    // The negated test also turns away NaN.
    if (!window || !(scale > 0))
        return false;
    for (auto view = window->hitTest(window->convertPointFromView(location, nullptr), nullptr); view; view = view->superview()) {
        auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(view);
        // A view whose maximum zoom is at or below its minimum can't be pinched and is passed
        // over.
        if (!scrollView || scrollView->maximumZoomScale() <= scrollView->minimumZoomScale())
            continue;
        scrollView->pinch(scale, scrollView->convertPointFromView(location, nullptr));
        return true;
    }
    return false;
}

}
