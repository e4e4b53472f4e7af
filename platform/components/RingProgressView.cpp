/*
 * Draws on the circular progress view's geometry: a track circle, an arc for the progress and,
 * once an action is set, a tick or cross inside. Setting the action only asks for a redraw. The
 * ring's colours are set at creation to white over faint white, replacing the base defaults.
 */
#include "platform/components/RingProgressView.h"

#include <algorithm>
#include <numbers>

#include "platform/graphics/Context.h"

namespace components {

namespace {

// The ring's width as a part of its diameter.
constexpr double kRingWidthRatio = 0.08;

}

std::shared_ptr<RingProgressView> RingProgressView::init()
{
    return initWithFrame({ 0, 0, kDefaultRingSize, kDefaultRingSize });
}

std::shared_ptr<RingProgressView> RingProgressView::initWithFrame(const cg::Rect& frame)
{
    auto view = std::shared_ptr<RingProgressView>(new RingProgressView());
    view->initializeWithFrame(frame);
    return view;
}

void RingProgressView::initializeWithFrame(const cg::Rect& frame)
{
    CircularProgressView::initializeWithFrame(frame);
    setTrackTintColor(cg::Color::white(1.0, 0.2));
    setProgressTintColor(cg::Color::whiteColor());
}

void RingProgressView::setAction(RingProgressAction action)
{
    m_action = action;
    setNeedsDisplay();
}

void RingProgressView::drawRect(cg::Context& context, const cg::Rect&)
{
    const cg::Rect square = ringRect();
    // The stroke is 8% of the square's side but never under 2 points, and the ring is inset by
    // half of it so the stroke stays inside: a 60-point square gives 4.8 and a 55.2-point ring.
    const double lineWidth = std::max(2.0, square.width() * kRingWidthRatio);
    const cg::Rect ring = square.insetBy(lineWidth / 2, lineWidth / 2);
    // A square too small for its stroke, such as 2 points, leaves an empty ring after the 1-point
    // insets, and nothing is drawn.
    if (ring.isEmpty())
        return;
    // Restores the context's state on every way out, including the early return when there is no
    // action.
    auto guard = context.saveScope();
    context.setLineWidth(lineWidth);
    context.setLineCap(cg::LineCap::Round);
    context.setStrokeColor(trackTintColor());
    context.strokeEllipseInRect(ring);
    if (progress() > 0) {
        context.setStrokeColor(progressTintColor());
        context.beginPath();
        // The arc starts at -π/2, the top, and spans 2π times progress: at 0.5 it ends at π/2,
        // halfway round.
        context.addArc(ring.center(), ring.width() / 2, -std::numbers::pi / 2, -std::numbers::pi / 2 + 2 * std::numbers::pi * progress(), true);
        context.strokePath();
    }

    // The glyph fills the middle 44% of the ring, 28% in from each side.
    const cg::Rect glyph = ring.insetBy(ring.width() * 0.28, ring.height() * 0.28);
    context.setStrokeColor(progressTintColor());
    context.setLineJoin(cg::LineJoin::Round);
    context.beginPath();
    switch (m_action) {
    case RingProgressAction::None:
        return;
    case RingProgressAction::Success:
        context.moveToPoint({ glyph.minX(), glyph.midY() + glyph.height() * 0.05 });
        context.addLineToPoint({ glyph.minX() + glyph.width() * 0.38, glyph.maxY() - glyph.height() * 0.12 });
        context.addLineToPoint({ glyph.maxX(), glyph.minY() + glyph.height() * 0.12 });
        break;
    case RingProgressAction::Failure:
        context.moveToPoint({ glyph.minX(), glyph.minY() });
        context.addLineToPoint({ glyph.maxX(), glyph.maxY() });
        context.moveToPoint({ glyph.maxX(), glyph.minY() });
        context.addLineToPoint({ glyph.minX(), glyph.maxY() });
        break;
    }
    context.strokePath();
}

}
