#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/PassKey.h"
#include "platform/graphics/Point.h"
#include "platform/uikit/Forward.h"
#include "platform/uikit/TargetAction.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {

// Watches the touches that begin in its view (or the view's subviews) before the view itself
// sees them, and turns them into a gesture: a state machine that starts in possible and ends
// in ended (recognised), cancelled or failed; a continuous gesture passes through began and
// changed. Each change to began, changed, ended or cancelled sends the actions to the targets,
// with the recogniser as sender. Once recognised, a recogniser that cancelsTouchesInView
// takes the touches away from the view (it is told touchesCancelled), and the other
// recognisers of the touches fail unless the delegate lets them recognise together.
// A subclass implements the touch methods and moves the state. Main thread only.
class GestureRecognizer : public ns::Object {
public:
    ~GestureRecognizer() override;

    template<typename T, typename Method>
    void addTarget(const std::shared_ptr<T>& target, Method method)
    {
        addTargetAction(TargetAction::member(target, method));
    }
    void addAction(TargetAction::Block action);
    void addTargetAction(TargetAction action);
    // Removes the target's actions (every target when null).
    void removeTarget(const void* target);

    GestureRecognizerState state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    // Disabling a recogniser in the middle of a gesture cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }

    std::shared_ptr<View> view() const { return m_view.lock(); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& delegate) { m_delegate = delegate; }

    // The centroid of the recogniser's touches in `view`'s coordinates (the window's when empty).
    cg::Point locationInView(const std::shared_ptr<const View>& view) const;
    std::size_t numberOfTouches() const;
    cg::Point locationOfTouchInView(std::size_t index, const std::shared_ptr<const View>& view) const;

    // Whether this recogniser keeps the touch (it asks its delegate); a tap recogniser on a
    // superview leaves touches on controls to the controls.
    virtual bool shouldReceiveTouch(const std::shared_ptr<Touch>& touch);

    // Touch delivery, by the window.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Back to possible once its touches have all ended; a subclass forgets its gesture here.
    virtual void reset();
    // The window's bookkeeping of the recogniser's touches.
    void addTrackedTouch(ns::PassKey<Window>, const std::shared_ptr<Touch>& touch);
    void removeTrackedTouch(ns::PassKey<Window>, const Touch* touch);
    bool hasTrackedTouches(ns::PassKey<Window>) const { return !m_touches.empty(); }
    // Set by the view that the recogniser is added to or removed from.
    void setView(ns::PassKey<View>, const std::shared_ptr<View>& view) { m_view = view; }
    // Fails a recogniser still in possible (another one won).
    void failIfPossible();

    // Moves the state and sends the actions a change to it calls for. A change to began or
    // ended asks the delegate's gestureRecognizerShouldBegin first (a refusal fails it).
    void setState(GestureRecognizerState state);

protected:
    GestureRecognizer() = default;

private:
    void sendActions();

    std::vector<TargetAction> m_actions;
    GestureRecognizerState m_state = GestureRecognizerStatePossible;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    std::weak_ptr<View> m_view;
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    std::vector<std::weak_ptr<Touch>> m_touches;
};

}
