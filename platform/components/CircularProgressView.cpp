/*
 * Draws progress as a circle: a track ring, an arc over it from the top, and a pie wedge of the
 * same angle inside. Nothing is drawn but in drawRect, inside the largest square centred in the
 * bounds. Every setter stores its value and asks for a redraw. The view is transparent and takes
 * no touches.
 */
#include "platform/components/CircularProgressView.h"

#include <algorithm>
#include <numbers>

#include "platform/graphics/Context.h"
#include "platform/uikit/Coder.h"

namespace components {

namespace {

constexpr double kRingWidth = 1.5;
constexpr double kPieInset = 3;

}

std::shared_ptr<CircularProgressView> CircularProgressView::init()
{
    // A square of kDefaultSize at the origin.
    return initWithFrame({ 0, 0, kDefaultSize, kDefaultSize });
}

std::shared_ptr<CircularProgressView> CircularProgressView::initWithFrame(const cg::Rect& frame)
{
    auto view = std::shared_ptr<CircularProgressView>(new CircularProgressView());
    view->initializeWithFrame(frame);
    return view;
}

std::shared_ptr<CircularProgressView> CircularProgressView::initWithCoder(const ui::Coder& coder)
{
    auto view = std::shared_ptr<CircularProgressView>(new CircularProgressView());
    view->initializeWithCoder(coder);
    return view;
}

void CircularProgressView::initializeWithFrame(const cg::Rect& frame)
{
    ui::View::initializeWithFrame(frame);
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void CircularProgressView::initializeWithCoder(const ui::Coder& coder)
{
    ui::View::initializeWithCoder(coder); // runs initializeWithFrame
    // A missing "progress" key leaves the progress at 0.
    if (auto progress = coder.decodeDoubleForKey("progress"))
        setProgress(static_cast<float>(*progress));
}

// The animation flag is ignored; the new value shows on the next draw.
void CircularProgressView::setProgress(float progress, bool)
{
    m_progress = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void CircularProgressView::setTrackTintColor(std::optional<cg::Color> color)
{
    m_trackTintColor = std::move(color);
    setNeedsDisplay();
}

void CircularProgressView::setProgressTintColor(std::optional<cg::Color> color)
{
    m_progressTintColor = std::move(color);
    setNeedsDisplay();
}

cg::Rect CircularProgressView::ringRect() const
{
    const cg::Rect area = bounds();
    // Bounds of 40 by 30 at the origin give a 30 by 30 square starting at x 5.
    const double side = std::min(area.width(), area.height());
    return { area.midX() - side / 2, area.midY() - side / 2, side, side };
}

void CircularProgressView::drawRect(cg::Context& context, const cg::Rect&)
{
    // Inset by half the line width so the stroke stays inside the square.
    const cg::Rect ring = ringRect().insetBy(kRingWidth / 2, kRingWidth / 2);
    if (ring.isEmpty())
        return;
    auto guard = context.saveScope();
    context.setLineWidth(kRingWidth);
    context.setStrokeColor(trackTintColor());
    context.strokeEllipseInRect(ring);
    context.setStrokeColor(progressTintColor());
    context.beginPath();
    // The arc's sweep is 2π × progress; at 0.25 it runs from -π/2 to 0, a quarter turn, and at 0
    // it has no length.
    context.addArc(ring.center(), ring.width() / 2, -std::numbers::pi / 2, -std::numbers::pi / 2 + 2 * std::numbers::pi * m_progress, true);
    context.strokePath();

    // With no progress there is no pie, only the ring and its track.
    if (m_progress <= 0)
        return;
    const cg::Rect pie = ring.insetBy(kPieInset, kPieInset);
    if (pie.isEmpty())
        return;
    context.setFillColor(progressTintColor());
    // A full ellipse at 1, since an arc whose start and end coincide would not make a closed disc.
    if (m_progress >= 1) {
        context.fillEllipseInRect(pie);
        return;
    }
    context.beginPath();
    // Starting at the centre and closing back to it makes a wedge rather than a segment.
    context.moveToPoint(pie.center());
    context.addArc(pie.center(), pie.width() / 2, -std::numbers::pi / 2, -std::numbers::pi / 2 + 2 * std::numbers::pi * m_progress, true);
    context.closePath();
    context.fillPath();
}

}
