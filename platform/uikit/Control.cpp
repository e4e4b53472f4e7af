/*
 * Implements the control's action registry and its touch tracking. Each registration pairs an
 * action with an event mask, and sendActionsForControlEvents sends every registration whose mask
 * shares a bit with the events asked for. The touch handlers keep m_tracking, m_touchInside and
 * the highlight up to date, then send the matching events. Moves and ends do nothing unless
 * touchesBegan started tracking. Each state setter calls stateDidChange and setNeedsDisplay only
 * when the value really changes.
 */
#include "platform/uikit/Control.h"

#include <algorithm>

#include "platform/uikit/Coder.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/Touch.h"

namespace ui {

namespace {

// How far outside its bounds a touch still counts as inside a control.
constexpr double kTrackingMargin = 70;

}

// Allocated with new because the default constructor is protected, which std::make_shared cannot
// reach.
std::shared_ptr<Control> Control::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<Control> control(new Control);
    control->initializeWithFrame(frame);
    return control;
}

std::shared_ptr<Control> Control::initWithCoder(const Coder& coder)
{
    std::shared_ptr<Control> control(new Control);
    control->initializeWithCoder(coder);
    return control;
}

// Base view properties come first. Absent or unreadable keys leave the defaults (enabled, not
// selected, not highlighted). Enabled is applied before highlighted: with enabled false and
// highlighted true, setEnabled clears the highlight and setHighlighted then sets it again.
void Control::initializeWithCoder(const Coder& coder)
{
    View::initializeWithCoder(coder);
    if (auto enabled = coder.decodeBoolForKey("enabled"))
        setEnabled(*enabled);
    if (auto selected = coder.decodeBoolForKey("selected"))
        setSelected(*selected);
    if (auto highlighted = coder.decodeBoolForKey("highlighted"))
        setHighlighted(*highlighted);
}

void Control::addAction(TargetAction::Block action, ControlEvents events)
{
    addTargetAction(TargetAction::block(std::move(action)), events);
}

void Control::addTargetAction(TargetAction action, ControlEvents events)
{
    m_actions.push_back({ std::move(action), events });
}

// Clears only the given event bits, then drops registrations left with no events. For example,
// removing TouchDown from a TouchDown|TouchUpInside registration keeps it for TouchUpInside. A
// null target matches every registration.
void Control::removeTarget(const void* target, ControlEvents events)
{
    for (auto& registration : m_actions) {
        if (!target || registration.action.target() == target)
            registration.events &= ~events;
    }
    std::erase_if(m_actions, [](const Registration& registration) { return registration.events == 0; });
}

// Skips actions that are no longer alive and lists each address once, in the order first seen.
std::vector<const void*> Control::allTargets() const
{
    std::vector<const void*> targets;
    for (auto& registration : m_actions) {
        if (registration.action.isAlive() && std::find(targets.begin(), targets.end(), registration.action.target()) == targets.end())
            targets.push_back(registration.action.target());
    }
    return targets;
}

// A registration whose action is no longer alive does not count, even when its mask matches.
bool Control::hasActionsForControlEvents(ControlEvents events) const
{
    return std::any_of(m_actions.begin(), m_actions.end(), [&](const Registration& registration) {
        return (registration.events & events) && registration.action.isAlive();
    });
}

void Control::sendActionsForControlEvents(ControlEvents events)
{
    assertMainThread();
    // Holding a strong reference keeps the control alive if an action drops the last outside
    // reference to it.
    std::shared_ptr<ns::Object> self = weak_from_this().lock(); // alive for the actions
    // A snapshot: an action may add or remove actions.
    std::vector<TargetAction> due;
    for (auto& registration : m_actions) {
        if (registration.events & events)
            due.push_back(registration.action);
    }
    for (auto& action : due)
        action.send(self);
}

void Control::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Clears the highlight and tracking directly rather than through setHighlighted, so
    // stateDidChange runs once. The moves and ends of a touch in progress are then ignored.
    if (!enabled) {
        m_highlighted = false;
        m_tracking = false;
    }
    stateDidChange();
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    stateDidChange();
    setNeedsDisplay();
}

ControlState Control::state() const
{
    // Flags are OR-ed onto ControlStateNormal; a disabled, selected control gives
    // Disabled|Selected.
    ControlState state = ControlStateNormal;
    if (m_highlighted)
        state |= ControlStateHighlighted;
    if (!m_enabled)
        state |= ControlStateDisabled;
    if (m_selected)
        state |= ControlStateSelected;
    return state;
}

bool Control::isInsideTrackingArea(cg::Point point) const
{
    // A negative inset grows the bounds by 70 on every side. Bounds of 100×44 at the origin accept
    // x from -70 to 170 and y from -70 to 114.
    return bounds().insetBy(-kTrackingMargin, -kTrackingMargin).containsPoint(point);
}

void Control::touchesBegan(const TouchSet& touches, const Event&)
{
    if (!m_enabled || touches.empty())
        return;
    // Keeps the control alive while the actions run.
    auto self = sharedAs<Control>();
    m_tracking = true;
    m_touchInside = true;
    setHighlighted(true);
    // Only the first touch is read; a tap count above 1 sends TouchDownRepeat instead of
    // TouchDown.
    sendActionsForControlEvents(touches.front()->tapCount() > 1 ? ControlEventTouchDownRepeat : ControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event&)
{
    if (!m_enabled || !m_tracking || touches.empty())
        return;
    auto self = sharedAs<Control>();
    bool inside = isInsideTrackingArea(touches.front()->locationInView(self));
    bool wasInside = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    // Enter or Exit is sent only when the touch crosses the margin, and is always followed by
    // DragInside or DragOutside. Crossing out therefore sends DragExit, then DragOutside.
    if (inside != wasInside)
        sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_enabled || !m_tracking || touches.empty())
        return;
    auto self = sharedAs<Control>();
    bool inside = isInsideTrackingArea(touches.front()->locationInView(self));
    // Tracking and highlight are cleared before the actions run, so an action sees the control
    // already at rest.
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchSet&, const Event&)
{
    // Runs only while tracking; it is not gated on enabled, and it sends TouchCancel whatever the
    // touch's position.
    if (!m_tracking)
        return;
    auto self = sharedAs<Control>();
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}
