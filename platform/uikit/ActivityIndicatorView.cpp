/*
 * Draws a spinner whose spokes fade behind a head spoke computed from the time since
 * startAnimating, so no rotation state is kept between frames. A repeating timer only requests
 * redraws. updateTimer keeps that timer alive just while animating inside a window, so start, stop
 * and didMoveToWindow all call it. When not animating, visibility follows hidesWhenStopped.
 */
#include "platform/uikit/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/uikit/Coder.h"

namespace ui {

namespace {

constexpr int kSpokes = 12;
// Twelve steps of 1/12 s make one full turn per second.
constexpr double kStepDuration = 1.0 / kSpokes; // one turn a second

}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::initWithActivityIndicatorStyle(ActivityIndicatorViewStyle style)
{
    std::shared_ptr<ActivityIndicatorView> view(new ActivityIndicatorView);
    // The style is set first so the initial frame uses its size: 37 by 37 for the large style, 20
    // by 20 otherwise.
    view->m_style = style;
    view->initializeWithFrame({ { 0, 0 }, sizeForStyle(style) });
    return view;
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<ActivityIndicatorView> view(new ActivityIndicatorView);
    view->initializeWithFrame(frame);
    return view;
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::initWithCoder(const Coder& coder)
{
    std::shared_ptr<ActivityIndicatorView> view(new ActivityIndicatorView);
    view->initializeWithCoder(coder);
    return view;
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    // Stops the run loop from firing for a view that is gone. The callback would find its weak
    // pointer empty anyway.
    if (m_timer)
        m_timer->invalidate();
}

void ActivityIndicatorView::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    setOpaque(false);
    setUserInteractionEnabled(false);
    // A new view starts stopped, so with the default hidesWhenStopped it starts hidden.
    setHidden(m_hidesWhenStopped);
}

void ActivityIndicatorView::initializeWithCoder(const Coder& coder)
{
    // The decoded position is cast straight to the style, so the name list must stay in the enum's
    // order. Both values are read before the base decode runs.
    if (auto style = coder.decodeEnumForKey("activityIndicatorViewStyle", { "whiteLarge", "white", "gray" }))
        m_style = static_cast<ActivityIndicatorViewStyle>(*style);
    if (auto hides = coder.decodeBoolForKey("hidesWhenStopped"))
        m_hidesWhenStopped = *hides;
    View::initializeWithCoder(coder);
    if (auto color = coder.decodeColorForKey("color"))
        setColor(*color);
    // The hidden state is settled after the base decode, either by starting or, when
    // hidesWhenStopped holds, by hiding.
    if (coder.decodeBoolForKey("animating").value_or(false))
        startAnimating();
    else if (m_hidesWhenStopped)
        setHidden(true);
}

cg::Size ActivityIndicatorView::sizeForStyle(ActivityIndicatorViewStyle style)
{
    return style == ActivityIndicatorViewStyleWhiteLarge ? cg::Size { 37, 37 } : cg::Size { 20, 20 };
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style)
{
    m_style = style;
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(std::optional<cg::Color> color)
{
    m_color = std::move(color);
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // While animating, visibility is left alone; stopAnimating applies the flag later.
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    // Resetting the start time puts the head back at spoke 0 on each start.
    m_startTime = ns::Clock::now();
    setHidden(false);
    updateTimer();
    setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    updateTimer();
    if (m_hidesWhenStopped)
        setHidden(true);
    setNeedsDisplay();
}

void ActivityIndicatorView::didMoveToWindow()
{
    updateTimer();
}

void ActivityIndicatorView::updateTimer()
{
    bool spins = m_animating && window();
    // If the wanted state matches whether a timer exists, nothing is done, so repeated calls never
    // create a second timer.
    if (spins == (m_timer != nullptr))
        return;
    if (!spins) {
        m_timer->invalidate();
        m_timer = nullptr;
        return;
    }
    // The timer captures a weak pointer so it never keeps the view alive.
    std::weak_ptr<ActivityIndicatorView> weakSelf = sharedAs<ActivityIndicatorView>();
    m_timer = ns::Timer::timerWithTimeInterval(
        kStepDuration, nullptr, [weakSelf](ns::Timer&) {
            if (auto self = weakSelf.lock())
                self->setNeedsDisplay();
        },
        {}, true);
    ns::RunLoop::main().addTimerForMode(m_timer, ns::RunLoopMode::Common);
}

cg::Size ActivityIndicatorView::sizeThatFits(cg::Size) const
{
    return sizeForStyle(m_style);
}

void ActivityIndicatorView::drawRect(cg::Context& context, const cg::Rect&)
{
    cg::Color color = m_color.value_or(m_style == ActivityIndicatorViewStyleGray ? cg::Color::grayColor() : cg::Color::whiteColor());
    double size = std::min(bounds().size.width, bounds().size.height);
    if (size <= 0)
        return;
    cg::Point center = bounds().center();
    double outer = size / 2;
    double inner = outer * 0.45;
    // The head is floor(elapsed / step) mod 12. At 1.3 s, floor(15.6) = 15 and 15 mod 12 = 3.
    // Stopped views draw with the head at 0.
    int head = m_animating ? static_cast<int>(std::floor((ns::Clock::now() - m_startTime) / kStepDuration)) % kSpokes : 0;
    context.setLineWidth(std::max(1.5, size * 0.09));
    context.setLineCap(cg::LineCap::Round);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the head is the brightest; the ones behind it fade.
        int behind = (head - i + kSpokes) % kSpokes;
        // behind runs 0 to 11, and alpha falls linearly from 1 at the head to 0.25 eleven spokes
        // back. One spoke back gives about 0.93.
        double alpha = 1.0 - 0.75 * behind / (kSpokes - 1);
        // Spoke 0 lies along the negative y axis, and each further spoke turns 30 degrees.
        double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        double c = std::cos(angle);
        double s = std::sin(angle);
        double lineHalf = size * 0.045;
        context.setStrokeColor(color.colorWithAlphaComponent(color.alphaComponent() * alpha));
        context.beginPath();
        // Ends are inset by half the stroke width so the round caps stay within the radii. At size
        // 20, outer is 10, inner 4.5 and lineHalf 0.9, so the stroke runs from 5.4 to 8.6.
        context.moveToPoint({ center.x + c * (inner + lineHalf), center.y + s * (inner + lineHalf) });
        context.addLineToPoint({ center.x + c * (outer - lineHalf - 0.5), center.y + s * (outer - lineHalf - 0.5) });
        context.strokePath();
    }
}

}
