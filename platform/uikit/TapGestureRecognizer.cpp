/*
 * Recognises taps by watching one touch sequence while the state is Possible. Too many fingers, or
 * movement beyond kAllowableMovement, fails the gesture. The lift of the last finger ends it once
 * the touch's tap count reaches the required number. reset clears the touch-down point for the
 * next sequence.
 */
#include "platform/uikit/TapGestureRecognizer.h"

#include <cmath>

#include "platform/uikit/Control.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

namespace ui {

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::init()
{
    return std::shared_ptr<TapGestureRecognizer>(new TapGestureRecognizer);
}

bool TapGestureRecognizer::shouldReceiveTouch(const std::shared_ptr<Touch>& touch)
{
    // A tap on a control inside the recogniser's view belongs to the control.
    auto touched = touch->view();
    auto own = view();
    // Walks from the touched view up to the recogniser's view, and a control anywhere on that path
    // refuses the touch. For a touch outside the recogniser's view, the walk runs up to the root.
    for (auto current = touched; current && current != own; current = current->superview()) {
        if (dynamic_cast<Control*>(current.get()))
            return false;
    }
    return GestureRecognizer::shouldReceiveTouch(touch);
}

void TapGestureRecognizer::touchesBegan(const TouchSet&, const Event&)
{
    if (state() != GestureRecognizerStatePossible)
        return;
    if (numberOfTouches() > m_numberOfTouchesRequired) {
        setState(GestureRecognizerStateFailed);
        return;
    }
    // Recorded once at touch-down; touchesMoved measures drift from here.
    m_touchDown = locationInView(nullptr);
}

void TapGestureRecognizer::touchesMoved(const TouchSet&, const Event&)
{
    if (state() != GestureRecognizerStatePossible)
        return;
    cg::Point point = locationInView(nullptr);
    // The distance is measured in a straight line. A movement of (6, 8) is exactly 10 and still a
    // tap; (8, 8) is about 11.3 and fails.
    if (std::hypot(point.x - m_touchDown.x, point.y - m_touchDown.y) > kAllowableMovement)
        setState(GestureRecognizerStateFailed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&)
{
    if (state() != GestureRecognizerStatePossible || touches.empty())
        return;
    if (numberOfTouches() > touches.size())
        return; // other fingers are still down
    if (numberOfTouches() < m_numberOfTouchesRequired) {
        setState(GestureRecognizerStateFailed);
        return;
    }
    // The tap count is read from the first lifted touch. With two taps required, the first lift
    // leaves the state Possible and the second ends it.
    if (static_cast<std::size_t>(touches.front()->tapCount()) >= m_numberOfTapsRequired)
        setState(GestureRecognizerStateEnded);
}

void TapGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_touchDown = {};
}

}
