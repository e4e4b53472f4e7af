/*
 * Declares a tap recogniser set by a required tap count and a required finger count, both one by
 * default, with a fixed tolerance for movement.
 */
#pragma once

#include "platform/uikit/GestureRecognizer.h"

namespace ui {

// A tap: the touches lift within 10 points of where they went down (recognised on lift-off
// after the required number of taps, each within 0.35 s of the previous one).
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kAllowableMovement = 10;
    static constexpr double kMaximumTapInterval = 0.35;

    static std::shared_ptr<TapGestureRecognizer> init();
    // Creates the recogniser and registers one target-action in a single call; Method is passed
    // unchanged to addTarget.
    template<typename T, typename Method>
    static std::shared_ptr<TapGestureRecognizer> initWithTarget(const std::shared_ptr<T>& target, Method method)
    {
        auto recognizer = init();
        recognizer->addTarget(target, method);
        return recognizer;
    }

    std::size_t numberOfTapsRequired() const { return m_numberOfTapsRequired; }
    // A value of zero makes any lift that meets the finger count end the gesture, since every tap
    // count compares at least zero.
    void setNumberOfTapsRequired(std::size_t taps) { m_numberOfTapsRequired = taps; }
    std::size_t numberOfTouchesRequired() const { return m_numberOfTouchesRequired; }
    void setNumberOfTouchesRequired(std::size_t touches) { m_numberOfTouchesRequired = touches; }

    bool shouldReceiveTouch(const std::shared_ptr<Touch>& touch) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    // Protected, so instances come from init, already owned by a shared_ptr.
    TapGestureRecognizer() = default;

private:
    std::size_t m_numberOfTapsRequired = 1;
    std::size_t m_numberOfTouchesRequired = 1;
    // Set in touchesBegan and cleared by reset.
    cg::Point m_touchDown;
};

}
