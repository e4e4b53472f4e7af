/*
 * Implements the recogniser's action list, touch bookkeeping and state changes. The window adds
 * and removes tracked touches, which are held weakly, and calls the touch methods. A subclass
 * overrides those methods and calls setState, which checks the delegate on starting changes and
 * sends the actions. failIfPossible and reset write m_state directly and send nothing.
 */
#include "platform/uikit/GestureRecognizer.h"

#include <algorithm>

#include "platform/uikit/Control.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

namespace ui {

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addAction(TargetAction::Block action)
{
    addTargetAction(TargetAction::block(std::move(action)));
}

void GestureRecognizer::addTargetAction(TargetAction action)
{
    m_actions.push_back(std::move(action));
}

void GestureRecognizer::removeTarget(const void* target)
{
    // A null target removes every action. Unlike Control, each action is removed whole, with no
    // per-event bits.
    std::erase_if(m_actions, [&](const TargetAction& action) { return !target || action.target() == target; });
}

void GestureRecognizer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Began or changed becomes cancelled, and the actions are sent. Possible with touches becomes
    // failed silently. Possible with no touches is left as it is.
    if (!enabled) {
        if (m_state == GestureRecognizerStateBegan || m_state == GestureRecognizerStateChanged)
            setState(GestureRecognizerStateCancelled);
        else if (m_state == GestureRecognizerStatePossible && !m_touches.empty())
            setState(GestureRecognizerStateFailed);
    }
}

// Averages only the touches still alive: touches at (10,20) and (30,40) give (20,30). With none
// alive it returns a default point.
cg::Point GestureRecognizer::locationInView(const std::shared_ptr<const View>& view) const
{
    cg::Point sum;
    std::size_t count = 0;
    for (auto& weak : m_touches) {
        if (auto touch = weak.lock()) {
            cg::Point p = touch->locationInView(view);
            sum.x += p.x;
            sum.y += p.y;
            ++count;
        }
    }
    if (count == 0)
        return sum;
    return { sum.x / count, sum.y / count };
}

std::size_t GestureRecognizer::numberOfTouches() const
{
    return static_cast<std::size_t>(std::count_if(m_touches.begin(), m_touches.end(), [](auto& weak) { return !weak.expired(); }));
}

// The index counts live touches only. An index past them gives a default point.
cg::Point GestureRecognizer::locationOfTouchInView(std::size_t index, const std::shared_ptr<const View>& view) const
{
    std::size_t i = 0;
    for (auto& weak : m_touches) {
        if (auto touch = weak.lock()) {
            if (i++ == index)
                return touch->locationInView(view);
        }
    }
    return {};
}

bool GestureRecognizer::shouldReceiveTouch(const std::shared_ptr<Touch>& touch)
{
    // A disabled recogniser declines every touch without asking its delegate.
    if (!m_enabled)
        return false;
    if (auto delegate = m_delegate.lock()) {
        auto self = std::static_pointer_cast<GestureRecognizer>(shared_from_this());
        return delegate->gestureRecognizerShouldReceiveTouch(self, touch);
    }
    return true;
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&)
{
}

void GestureRecognizer::touchesMoved(const TouchSet&, const Event&)
{
}

void GestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
}

void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&)
{
    // Cancellation sends actions only from began or changed; possible becomes failed silently, and
    // other states are untouched.
    if (m_state == GestureRecognizerStateBegan || m_state == GestureRecognizerStateChanged)
        setState(GestureRecognizerStateCancelled);
    else if (m_state == GestureRecognizerStatePossible)
        setState(GestureRecognizerStateFailed);
}

void GestureRecognizer::reset()
{
    m_state = GestureRecognizerStatePossible;
}

void GestureRecognizer::addTrackedTouch(ns::PassKey<Window>, const std::shared_ptr<Touch>& touch)
{
    m_touches.push_back(touch);
}

void GestureRecognizer::removeTrackedTouch(ns::PassKey<Window>, const Touch* touch)
{
    // Also prunes entries whose touch has expired.
    std::erase_if(m_touches, [&](const std::weak_ptr<Touch>& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == touch;
    });
}

void GestureRecognizer::failIfPossible()
{
    if (m_state == GestureRecognizerStatePossible)
        m_state = GestureRecognizerStateFailed;
}

void GestureRecognizer::setState(GestureRecognizerState state)
{
    // shared_from_this requires the recogniser to be owned by a shared_ptr when its state changes.
    auto self = std::static_pointer_cast<GestureRecognizer>(shared_from_this());
    // Both possible→began (continuous) and possible→ended (discrete) count as starting; changes
    // from other states skip the delegate.
    bool starting = m_state == GestureRecognizerStatePossible
        && (state == GestureRecognizerStateBegan || state == GestureRecognizerStateEnded);
    if (starting) {
        if (auto delegate = m_delegate.lock(); delegate && !delegate->gestureRecognizerShouldBegin(self)) {
            // A refusal fails the recogniser without sending any action.
            m_state = GestureRecognizerStateFailed;
            return;
        }
    }
    m_state = state;
    switch (state) {
    case GestureRecognizerStateBegan:
    case GestureRecognizerStateChanged:
    case GestureRecognizerStateEnded:
    case GestureRecognizerStateCancelled:
        sendActions();
        break;
    case GestureRecognizerStatePossible:
    case GestureRecognizerStateFailed:
        break;
    }
}

void GestureRecognizer::sendActions()
{
    // Keeps the recogniser alive while its actions run.
    std::shared_ptr<ns::Object> self = shared_from_this();
    auto actions = m_actions; // an action may add or remove actions
    for (auto& action : actions)
        action.send(self);
}

}
