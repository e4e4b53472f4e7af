/*
 * Builds a ring overlay and lays out its panel, with the ring on top and the status label under
 * it, both centred. Status and progress changes pass straight to the label and the ring. A new
 * status asks for layout again, because it can change the panel's size.
 */
#include "platform/components/RingProgressOverlay.h"

#include <algorithm>

#include "platform/uikit/Label.h"

namespace components {

namespace {

constexpr double kPadding = 20;
constexpr double kStatusGap = 12;
constexpr double kMinimumPanelSide = 120;
constexpr double kMaximumStatusWidth = 200;

}

std::shared_ptr<RingProgressOverlay> RingProgressOverlay::initWithProgressView(std::shared_ptr<RingProgressView> progressView)
{
    auto overlay = std::shared_ptr<RingProgressOverlay>(new RingProgressOverlay());
    overlay->initializeWithFrame({});
    // A null view is replaced by a new ring of the default size.
    overlay->m_progressView = progressView ? std::move(progressView) : RingProgressView::init();
    overlay->panel()->addSubview(overlay->m_progressView);
    overlay->m_statusLabel = ui::Label::init();
    overlay->m_statusLabel->setTextColor(cg::Color::whiteColor());
    overlay->m_statusLabel->setFont(cg::Font::boldSystemFontOfSize(16));
    overlay->m_statusLabel->setTextAlignment(ui::TextAlignmentCenter);
    overlay->m_statusLabel->setNumberOfLines(0);
    overlay->panel()->addSubview(overlay->m_statusLabel);
    return overlay;
}

const std::string& RingProgressOverlay::status() const
{
    return m_statusLabel->text();
}

void RingProgressOverlay::setStatus(std::string status)
{
    m_statusLabel->setText(std::move(status));
    setNeedsLayout();
}

void RingProgressOverlay::setProgress(float progress, bool animated)
{
    m_progressView->setProgress(progress, animated);
}

void RingProgressOverlay::performAction(RingProgressAction action, bool)
{
    m_progressView->setAction(action);
}

cg::Size RingProgressOverlay::layoutPanel()
{
    const cg::Size ring = m_progressView->frame().size;
    cg::Size status;
    // With no text the status size stays zero, so neither its height nor the gap counts below.
    if (!m_statusLabel->text().empty())
        status = m_statusLabel->sizeThatFits({ kMaximumStatusWidth, 0 });
    // Example: a 60-point ring with an 80 x 20 status gives width max(120, 100, 120) = 120 and
    // height 20 + 60 + 20 + 20 + 12 = 132; with no status the height of 100 is raised to 120.
    const double width = std::max({ kMinimumPanelSide, ring.width + 2 * kPadding, status.width + 2 * kPadding });
    double height = kPadding + ring.height + kPadding;
    if (status.height > 0)
        height += status.height + kStatusGap;
    height = std::max(height, kMinimumPanelSide);

    const double contentHeight = ring.height + (status.height > 0 ? kStatusGap + status.height : 0);
    // Ring and status are centred as one block: in the 132-high case the content is 92 high, so
    // top is 20 and the label sits at 20 + 60 + 12 = 92.
    const double top = (height - contentHeight) / 2;
    m_progressView->setFrame({ (width - ring.width) / 2, top, ring.width, ring.height });
    m_statusLabel->setFrame({ (width - status.width) / 2, top + ring.height + kStatusGap, status.width, status.height });
    return { width, height };
}

}
