#pragma once

#include "platform/uikit/GestureRecognizer.h"

namespace ui {

// A drag: begins once a touch has moved 5 points from where it went down, changes with every
// move, ends when the touch lifts. The translation is the movement since the touch went down
// (or since the last setTranslation), measured in a view's coordinates.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kHysteresis = 5;

    static std::shared_ptr<PanGestureRecognizer> init();
    template<typename T, typename Method>
    static std::shared_ptr<PanGestureRecognizer> initWithTarget(const std::shared_ptr<T>& target, Method method)
    {
        auto recognizer = init();
        recognizer->addTarget(target, method);
        return recognizer;
    }

    cg::Point translationInView(const std::shared_ptr<const View>& view) const;
    void setTranslation(cg::Point translation, const std::shared_ptr<const View>& view);
    // Points per second, from the last two moves on the clock (0 when no time passed).
    cg::Point velocityInView(const std::shared_ptr<const View>& view) const;

    std::size_t minimumNumberOfTouches() const { return m_minimumNumberOfTouches; }
    void setMinimumNumberOfTouches(std::size_t count) { m_minimumNumberOfTouches = count; }
    std::size_t maximumNumberOfTouches() const { return m_maximumNumberOfTouches; }
    void setMaximumNumberOfTouches(std::size_t count) { m_maximumNumberOfTouches = count; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    PanGestureRecognizer() = default;

    // Whether a pan may begin with the touch down at `windowPoint` moving by `movement`.
    virtual bool canBeginAt(cg::Point windowPoint, cg::Point movement) const { return true; }

private:
    cg::Point windowVector(cg::Point vector, const std::shared_ptr<const View>& view) const;
    cg::Point viewVector(cg::Point windowVector, const std::shared_ptr<const View>& view) const;

    std::size_t m_minimumNumberOfTouches = 1;
    std::size_t m_maximumNumberOfTouches = 10;
    cg::Point m_start; // window coordinates: where the translation is measured from
    cg::Point m_touchDown; // window coordinates: where the touch went down
    cg::Point m_last;
    cg::Point m_velocity; // window coordinates, points per second
    double m_lastTime = 0;
};

}
