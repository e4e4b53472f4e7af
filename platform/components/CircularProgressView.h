#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/uikit/View.h"

namespace components {

// A small determinate progress indicator that fits a table row's accessory: a thin ring that
// fills clockwise from the top as a pie. Progress runs from 0 (empty) to 1 (full); values
// outside are brought within. A change of progress shows at once.
class CircularProgressView : public ui::View {
public:
    static constexpr double kDefaultSize = 30;

    // At its default size, 30 x 30 points.
    static std::shared_ptr<CircularProgressView> init();
    static std::shared_ptr<CircularProgressView> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<CircularProgressView> initWithCoder(const ui::Coder& coder);

    float progress() const { return m_progress; }
    void setProgress(float progress) { setProgress(progress, false); }
    void setProgress(float progress, bool animated);

    // The empty part (light grey unless set) and the filled part (the tint colour unless set).
    cg::Color trackTintColor() const { return m_trackTintColor.value_or(cg::Color::white(0.85)); }
    void setTrackTintColor(std::optional<cg::Color> color);
    cg::Color progressTintColor() const { return m_progressTintColor.value_or(tintColor()); }
    void setProgressTintColor(std::optional<cg::Color> color);

    cg::Size sizeThatFits(cg::Size size) const override { return { kDefaultSize, kDefaultSize }; }
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

protected:
    CircularProgressView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const ui::Coder& coder) override;

    // The largest square centred in the bounds.
    cg::Rect ringRect() const;

private:
    float m_progress = 0;
    std::optional<cg::Color> m_trackTintColor;
    std::optional<cg::Color> m_progressTintColor;
};

}
