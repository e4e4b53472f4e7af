#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/TargetAction.h"
#include "platform/uikit/View.h"

namespace ui {

// A view that turns touches into control events and sends them to its targets, each action
// with the control as its sender: touch down, drag inside / outside / enter / exit (a touch
// counts as inside within 70 points of the bounds), touch up inside / outside, cancel.
// Enabled, highlighted and selected make up its state. A disabled control takes touches (it
// still covers what lies under it) but sends nothing.
class Control : public View {
public:
    static std::shared_ptr<Control> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<Control> initWithCoder(const Coder& coder);

    // A member function of a weakly held target: void (T::*)() or taking the sender.
    template<typename T, typename Method>
    void addTarget(const std::shared_ptr<T>& target, Method method, ControlEvents events)
    {
        addTargetAction(TargetAction::member(target, method), events);
    }
    // A block, kept by the control.
    void addAction(TargetAction::Block action, ControlEvents events);
    void addTargetAction(TargetAction action, ControlEvents events);
    // Removes the target's actions for the events (every target when null).
    void removeTarget(const void* target, ControlEvents events = ControlEventAllEvents);
    // The targets of the events, by address (null for blocks).
    std::vector<const void*> allTargets() const;
    bool hasActionsForControlEvents(ControlEvents events) const;

    // Sends the actions of every target registered for any of the events, in the order added.
    void sendActionsForControlEvents(ControlEvents events);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    ControlState state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    Control() = default;
    void initializeWithCoder(const Coder& coder) override;

    // Called when the state changed (enabled, highlighted or selected).
    virtual void stateDidChange() { }

private:
    struct Registration {
        TargetAction action;
        ControlEvents events;
    };

    bool isInsideTrackingArea(cg::Point point) const;

    std::vector<Registration> m_actions;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_touchInside = false;
};

}
