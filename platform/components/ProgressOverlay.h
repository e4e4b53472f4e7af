#pragma once

#include <memory>

#include "platform/uikit/View.h"

namespace components {

// The base of the progress overlays: added to a view, it lies over the whole of it (its frame
// follows the view's bounds), and while shown it dims nothing but takes every touch, so that
// nothing under it can be touched; a rounded dark panel in its middle holds what the overlay
// shows. It starts hidden. Showing and hiding fade over kAnimationDuration when animated (the
// change itself is at once: a hidden overlay lets touches through from that moment).
class ProgressOverlay : public ui::View {
public:
    static constexpr double kAnimationDuration = 0.3;

    double animationDuration() const { return kAnimationDuration; }
    bool isShown() const { return m_shown; }
    // Also brings the overlay above its siblings.
    void show(bool animated);
    void hide(bool animated);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override { }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override { }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override { }
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override { }

    void layoutSubviews() override;

protected:
    ProgressOverlay() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void didMoveToSuperview() override;

    const std::shared_ptr<ui::View>& panel() const { return m_panel; }
    // Lays out the panel's content and answers the panel's size; the panel is then centred.
    virtual cg::Size layoutPanel() = 0;
    // Called once a hide has finished (after the fade when animated).
    virtual void didHide() { }

private:
    std::shared_ptr<ui::View> m_panel;
    bool m_shown = false;
    unsigned m_visibilityChange = 0; // tells a finished fade from one overtaken by another change
};

}
