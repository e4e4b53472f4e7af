/*
 * Tracks a drag in window coordinates and reports it in a view's coordinates. touchesBegan records
 * where the touch went down. touchesMoved updates the last point and the velocity, and moves the
 * state from possible to began once the touch has moved far enough, then to changed. touchesEnded
 * ends the drag when the remaining touches lift. The translation is the last point minus the start
 * point, and setTranslation moves the start point.
 */
#include "platform/uikit/PanGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/uikit/View.h"

namespace ui {

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::init()
{
    return std::shared_ptr<PanGestureRecognizer>(new PanGestureRecognizer);
}

cg::Point PanGestureRecognizer::viewVector(cg::Point vector, const std::shared_ptr<const View>& view) const
{
    if (!view)
        return vector;
    // Converting both the origin and the vector's end and subtracting cancels the view's position,
    // leaving only direction and length; a null view keeps window coordinates.
    cg::Point origin = view->convertPointFromView({ 0, 0 }, nullptr);
    cg::Point end = view->convertPointFromView(vector, nullptr);
    return { end.x - origin.x, end.y - origin.y };
}

cg::Point PanGestureRecognizer::windowVector(cg::Point vector, const std::shared_ptr<const View>& view) const
{
    if (!view)
        return vector;
    cg::Point origin = view->convertPointToView({ 0, 0 }, nullptr);
    cg::Point end = view->convertPointToView(vector, nullptr);
    return { end.x - origin.x, end.y - origin.y };
}

cg::Point PanGestureRecognizer::translationInView(const std::shared_ptr<const View>& view) const
{
    // In any other state there is no pan, so the translation is zero.
    if (state() != GestureRecognizerStateBegan && state() != GestureRecognizerStateChanged && state() != GestureRecognizerStateEnded)
        return {};
    return viewVector({ m_last.x - m_start.x, m_last.y - m_start.y }, view);
}

void PanGestureRecognizer::setTranslation(cg::Point translation, const std::shared_ptr<const View>& view)
{
    cg::Point vector = windowVector(translation, view);
    // The start point moves so that last minus start equals the given translation: with last at
    // (120,80), a translation of (0,0) puts start at (120,80), so later translations count only
    // new movement.
    m_start = { m_last.x - vector.x, m_last.y - vector.y };
}

cg::Point PanGestureRecognizer::velocityInView(const std::shared_ptr<const View>& view) const
{
    return viewVector(m_velocity, view);
}

void PanGestureRecognizer::touchesBegan(const TouchSet&, const Event&)
{
    // Only while still possible; once the pan has begun, added touches leave the start point
    // alone.
    if (state() != GestureRecognizerStatePossible)
        return;
    if (numberOfTouches() > m_maximumNumberOfTouches) {
        setState(GestureRecognizerStateFailed);
        return;
    }
    m_touchDown = locationInView(nullptr);
    m_last = m_touchDown;
    m_start = m_touchDown;
    m_lastTime = ns::Clock::now();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event&)
{
    cg::Point point = locationInView(nullptr);
    double now = ns::Clock::now();
    double elapsed = now - m_lastTime;
    // A move of 10 points in 0.02 s gives 500 points per second; no elapsed time gives zero rather
    // than a division by zero.
    m_velocity = elapsed > 0 ? cg::Point { (point.x - m_last.x) / elapsed, (point.y - m_last.y) / elapsed } : cg::Point {};
    m_last = point;
    m_lastTime = now;
    switch (state()) {
    case GestureRecognizerStatePossible: {
        if (numberOfTouches() < m_minimumNumberOfTouches)
            return;
        cg::Point movement { point.x - m_touchDown.x, point.y - m_touchDown.y };
        // A move of (3,4) from touch-down has length 5 and may begin; (3,3), about 4.24, stays
        // possible.
        if (std::hypot(movement.x, movement.y) < kHysteresis)
            return;
        // Subclasses may refuse, which fails the gesture instead of waiting.
        if (!canBeginAt(m_touchDown, movement)) {
            setState(GestureRecognizerStateFailed);
            return;
        }
        setState(GestureRecognizerStateBegan);
        break;
    }
    case GestureRecognizerStateBegan:
    case GestureRecognizerStateChanged:
        setState(GestureRecognizerStateChanged);
        break;
    default:
        break;
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&)
{
    if (state() == GestureRecognizerStateBegan || state() == GestureRecognizerStateChanged) {
        // Ends only when the lifting touches are all that remain; with two down and one lifting,
        // the pan continues.
        if (numberOfTouches() <= touches.size())
            setState(GestureRecognizerStateEnded);
    } else if (state() == GestureRecognizerStatePossible && numberOfTouches() <= touches.size()) {
        // A touch that never moved past the hysteresis fails when it lifts.
        setState(GestureRecognizerStateFailed);
    }
}

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    // Clearing the points and velocity keeps the next gesture from starting with this one's
    // values.
    m_velocity = {};
    m_start = m_last = m_touchDown = {};
}

}
