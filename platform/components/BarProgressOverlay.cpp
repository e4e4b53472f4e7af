/*
 * Makes a progress panel with a label under either a spinner or a bar, inside ProgressOverlay's
 * panel(). layoutPanel centres the indicator above the label and returns the panel's size. The bar
 * is not a view: its frame is kept in panel coordinates and stroked and filled in
 * drawAfterSubviews, shifted by the panel's origin. setMode switches the spinner on or off.
 * showHUDAddedTo also makes the overlay leave its superview when hidden.
 */
#include "platform/components/BarProgressOverlay.h"

#include <algorithm>

#include "platform/graphics/Context.h"
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/Label.h"

namespace components {

namespace {

// Padding around the content, the gap between indicator and label, the label's wrapping width, and
// the bar's outline width, all in points.
constexpr double kPadding = 20;
constexpr double kGap = 12;
constexpr double kMaximumLabelWidth = 240;
constexpr double kBarBorder = 1;

}

std::shared_ptr<BarProgressOverlay> BarProgressOverlay::initWithView(const std::shared_ptr<ui::View>& view)
{
    auto overlay = std::shared_ptr<BarProgressOverlay>(new BarProgressOverlay());
    // Without a view, the overlay starts with an empty frame.
    overlay->initializeWithFrame(view ? view->bounds() : cg::Rect {});
    return overlay;
}

std::shared_ptr<BarProgressOverlay> BarProgressOverlay::showHUDAddedTo(const std::shared_ptr<ui::View>& view, bool animated)
{
    auto overlay = initWithView(view);
    overlay->setRemovesFromSuperviewOnHide(true);
    // A null view still gives a shown overlay; it simply has no superview.
    if (view)
        view->addSubview(overlay);
    overlay->show(animated);
    return overlay;
}

void BarProgressOverlay::initializeWithFrame(const cg::Rect& frame)
{
    ProgressOverlay::initializeWithFrame(frame);
    m_label = ui::Label::init();
    m_label->setTextColor(cg::Color::whiteColor());
    m_label->setFont(cg::Font::boldSystemFontOfSize(16));
    m_label->setTextAlignment(ui::TextAlignmentCenter);
    m_label->setNumberOfLines(0);
    panel()->addSubview(m_label);
    m_spinner = ui::ActivityIndicatorView::initWithActivityIndicatorStyle(ui::ActivityIndicatorViewStyleWhiteLarge);
    m_spinner->startAnimating();
    panel()->addSubview(m_spinner);
}

const std::string& BarProgressOverlay::labelText() const
{
    return m_label->text();
}

void BarProgressOverlay::setLabelText(std::string text)
{
    m_label->setText(std::move(text));
    // New text can change the panel's size, so layout runs again.
    setNeedsLayout();
}

void BarProgressOverlay::setMode(BarProgressOverlayMode mode)
{
    m_mode = mode;
    if (mode == BarProgressOverlayMode::Indeterminate)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    // Redrawn too, because barFrame, and so the drawn bar, depends on the mode.
    m_spinner->setHidden(mode != BarProgressOverlayMode::Indeterminate);
    setNeedsLayout();
    setNeedsDisplay();
}

void BarProgressOverlay::setProgress(float progress)
{
    // Values are brought into range (1.4 becomes 1), and only a redraw is needed, since the bar's
    // frame does not depend on progress.
    m_progress = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

cg::Rect BarProgressOverlay::barFrame() const
{
    // Null in the spinner mode, and in bar mode until the first layout has placed the bar.
    if (m_mode != BarProgressOverlayMode::DeterminateHorizontalBar || m_barInPanel.isNull())
        return cg::Rect::null();
    return m_barInPanel.offsetBy(panel()->frame().minX(), panel()->frame().minY());
}

cg::Size BarProgressOverlay::layoutPanel()
{
    cg::Size label;
    // Empty text leaves the label size at zero, so the gap below is skipped.
    if (!m_label->text().empty())
        label = m_label->sizeThatFits({ kMaximumLabelWidth, 0 });
    const cg::Size indicator = m_mode == BarProgressOverlayMode::Indeterminate ? m_spinner->sizeThatFits({}) : cg::Size { kBarWidth, kBarHeight };
    // A 120-point label with the 160-point bar gives 160 + 40 = 200, and the bar starts at x =
    // (200 - 160) / 2 = 20.
    const double width = std::max(label.width, indicator.width) + 2 * kPadding;
    double y = kPadding;
    const cg::Rect indicatorFrame { (width - indicator.width) / 2, y, indicator.width, indicator.height };
    if (m_mode == BarProgressOverlayMode::Indeterminate) {
        m_spinner->setFrame(indicatorFrame);
        m_barInPanel = cg::Rect::null();
    } else {
        m_barInPanel = indicatorFrame;
    }
    y += indicator.height;
    if (label.height > 0) {
        y += kGap;
        m_label->setFrame({ (width - label.width) / 2, y, label.width, label.height });
        y += label.height;
    } else {
        // A zero-size frame at the centre keeps an old frame from lingering when the text is
        // cleared.
        m_label->setFrame({ width / 2, y, 0, 0 });
    }
    setNeedsDisplay();
    // Bar only: 20 + 8 + 20 = 48 high; with a 19-point label: 20 + 8 + 12 + 19 + 20 = 79.
    return { width, y + kPadding };
}

void BarProgressOverlay::didHide()
{
    if (m_removesFromSuperviewOnHide)
        removeFromSuperview();
}

void BarProgressOverlay::drawAfterSubviews(cg::Context& context)
{
    const cg::Rect bar = barFrame();
    if (bar.isNull())
        return;
    auto guard = context.saveScope();
    // Half the height as the radius gives the bar round ends: 4 points for the 8-point bar.
    const double radius = bar.height() / 2;
    context.setStrokeColor(cg::Color::whiteColor());
    context.setLineWidth(kBarBorder);
    // Inset by half the border so the stroke lies within the bar's frame.
    context.strokeRoundedRect(bar.insetBy(kBarBorder / 2, kBarBorder / 2), radius);
    // The fill sits two border widths inside, leaving a gap around it. A 160 by 8 bar has a 156 by
    // 4 inner area, so at progress 0.5 the fill is 78 wide.
    const cg::Rect inner = bar.insetBy(kBarBorder * 2, kBarBorder * 2);
    if (inner.isEmpty() || m_progress <= 0)
        return;
    context.setFillColor(cg::Color::whiteColor());
    context.fillRoundedRect({ inner.minX(), inner.minY(), inner.width() * m_progress, inner.height() }, inner.height() / 2);
}

}
