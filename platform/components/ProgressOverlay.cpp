/*
 * Carries what the progress overlays share: a transparent cover with a centred, rounded dark
 * panel, showing and hiding with an optional fade, and panel layout. show and hide both advance
 * one change counter, and an animated hide finishes only if no later show or hide has come since.
 * Layout asks the subclass, through layoutPanel, to place the panel's content and give its size,
 * then centres the panel.
 */
#include "platform/components/ProgressOverlay.h"

namespace components {

namespace {

const cg::Color kPanelColor = cg::Color::white(0.1, 0.8);
constexpr double kPanelCornerRadius = 10;

}

void ProgressOverlay::initializeWithFrame(const cg::Rect& frame)
{
    ui::View::initializeWithFrame(frame);
    setOpaque(false);
    setBackgroundColor(cg::Color::clearColor());
    setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    setHidden(true);
    // Transparent as well as hidden, so the first animated show fades in from nothing.
    setAlpha(0);
    m_panel = ui::View::init();
    m_panel->setBackgroundColor(kPanelColor);
    m_panel->setCornerRadius(kPanelCornerRadius);
    m_panel->setClipsToBounds(true);
    addSubview(m_panel);
}

void ProgressOverlay::didMoveToSuperview()
{
    if (auto parent = superview())
        setFrame(parent->bounds());
}

void ProgressOverlay::show(bool animated)
{
    m_shown = true;
    ++m_visibilityChange;
    if (auto parent = superview()) {
        setFrame(parent->bounds());
        parent->bringSubviewToFront(sharedAs<ProgressOverlay>());
    }
    setHidden(false);
    setNeedsLayout();
    if (animated)
        View::animateWithDuration(kAnimationDuration, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void ProgressOverlay::hide(bool animated)
{
    m_shown = false;
    // If a show follows during the fade, the counter moves on and the completion below leaves the
    // overlay visible.
    const unsigned change = ++m_visibilityChange;
    if (!animated) {
        setAlpha(0);
        setHidden(true);
        didHide();
        return;
    }
    auto self = sharedAs<ProgressOverlay>();
    View::animateWithDuration(
        kAnimationDuration, [this] { setAlpha(0); }, [self, change](bool) {
        if (self->m_visibilityChange != change)
            return;
        self->setHidden(true);
        self->didHide(); });
}

void ProgressOverlay::layoutSubviews()
{
    const cg::Size size = layoutPanel();
    const cg::Rect area = bounds();
    m_panel->setFrame({ area.midX() - size.width / 2, area.midY() - size.height / 2, size.width, size.height });
}

}
