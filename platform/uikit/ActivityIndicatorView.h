#pragma once

#include <optional>

#include "platform/foundation/Timer.h"
#include "platform/graphics/Color.h"
#include "platform/uikit/View.h"

namespace ui {

// A spinner: twelve spokes, white or grey, 20 points (37 for the large style). It hides while
// stopped unless told otherwise. The spin itself advances with the clock while animating.
class ActivityIndicatorView : public View {
public:
    static std::shared_ptr<ActivityIndicatorView> initWithActivityIndicatorStyle(ActivityIndicatorViewStyle style);
    static std::shared_ptr<ActivityIndicatorView> init() { return initWithActivityIndicatorStyle(ActivityIndicatorViewStyleWhite); }
    static std::shared_ptr<ActivityIndicatorView> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<ActivityIndicatorView> initWithCoder(const Coder& coder);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
    std::optional<cg::Color> color() const { return m_color; }
    void setColor(std::optional<cg::Color> color);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    cg::Size sizeThatFits(cg::Size size) const override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

    static cg::Size sizeForStyle(ActivityIndicatorViewStyle style);

protected:
    ActivityIndicatorView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;
    void didMoveToWindow() override;

private:
    // A repeating redraw while it spins in a window.
    void updateTimer();

    ActivityIndicatorViewStyle m_style = ActivityIndicatorViewStyleWhite;
    std::optional<cg::Color> m_color;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
    double m_startTime = 0;
    std::shared_ptr<ns::Timer> m_timer;
};

}
