#pragma once

#include <memory>
#include <string>

#include "platform/components/ProgressOverlay.h"

namespace components {

enum class BarProgressOverlayMode {
    Indeterminate, // a spinner
    DeterminateHorizontalBar, // a bar that fills from the left
};

// A progress overlay with a text and either a spinner or a horizontal bar under it.
//
//     auto hud = BarProgressOverlay::showHUDAddedTo(view, true);
//     hud->setLabelText("Downloading MP3...");
//     hud->setMode(BarProgressOverlayMode::DeterminateHorizontalBar);
//     hud->setProgress(0.5f);
//     hud->hide(false);
class BarProgressOverlay : public ProgressOverlay {
public:
    static constexpr double kBarWidth = 160;
    static constexpr double kBarHeight = 8;

    // Over the view's bounds, not yet added to it.
    static std::shared_ptr<BarProgressOverlay> initWithView(const std::shared_ptr<ui::View>& view);
    // A new overlay added to the view and shown; it leaves the view when it is hidden.
    static std::shared_ptr<BarProgressOverlay> showHUDAddedTo(const std::shared_ptr<ui::View>& view, bool animated);

    const std::string& labelText() const;
    void setLabelText(std::string text);
    BarProgressOverlayMode mode() const { return m_mode; }
    void setMode(BarProgressOverlayMode mode);
    // 0 to 1 (brought within); the bar shows it in the determinate mode.
    float progress() const { return m_progress; }
    void setProgress(float progress);

    bool removesFromSuperviewOnHide() const { return m_removesFromSuperviewOnHide; }
    void setRemovesFromSuperviewOnHide(bool removes) { m_removesFromSuperviewOnHide = removes; }

    // The bar's frame in the overlay's coordinates (null when the mode shows no bar).
    cg::Rect barFrame() const;

protected:
    BarProgressOverlay() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    cg::Size layoutPanel() override;
    void didHide() override;
    void drawAfterSubviews(cg::Context& context) override;

private:
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::ActivityIndicatorView> m_spinner;
    BarProgressOverlayMode m_mode = BarProgressOverlayMode::Indeterminate;
    float m_progress = 0;
    bool m_removesFromSuperviewOnHide = false;
    cg::Rect m_barInPanel = cg::Rect::null(); // where the bar goes, in the panel's coordinates
};

}
