/*
 * Scrolls and zooms content by moving the view's bounds origin, which is the content offset, so
 * every offset change passes through boundsDidChange and from there to the delegate's did-scroll.
 * Drags come from the scroll view's own pan through handlePan, or from dragBy. Each runs
 * beginDragging, then dragStep for each move, then endDragging; dragStep rubber-bands m_dragOffset
 * past the resting range and endDragging snaps back into it. Zooming resizes the delegate's
 * zooming view by the ratio of new to old scale and shifts the offset so an anchor point stays
 * still. The delegate is held weakly, and its calls are skipped once it is gone.
 */
#include "platform/uikit/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ScrollViewDelegate.h"

namespace ui {

namespace {

// Past an edge, the content follows the finger at this fraction of its movement.
constexpr double kRubberBandFactor = 0.5;
// No animation runs. This is only the delay before an animated change tells the delegate that its
// scrolling animation ended.
constexpr double kScrollAnimationDuration = 0.3;
// Thickness in points of the indicators drawn during a drag. They sit one point in from the bottom
// and right edges, with half this as their corner radius.
constexpr double kIndicatorThickness = 2.5;

// Maps a wanted offset on one axis to the offset shown. Inside [minimum, maximum] it is unchanged;
// beyond, the distance past the edge is halved when bouncing, or pinned to the edge otherwise. For
// example, with minimum 0 and offset -40, bouncing gives -20 and not bouncing gives 0.
double rubberBand(double offset, double minimum, double maximum, bool bounces)
{
    if (offset < minimum)
        return bounces ? minimum - (minimum - offset) * kRubberBandFactor : minimum;
    if (offset > maximum)
        return bounces ? maximum + (offset - maximum) * kRubberBandFactor : maximum;
    return offset;
}

}

// Wraps the view in a shared pointer first and only then initialises it, because
// initializeWithFrame calls sharedAs to hand the view to its pan recogniser as target.
std::shared_ptr<ScrollView> ScrollView::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<ScrollView> view(new ScrollView);
    view->initializeWithFrame(frame);
    return view;
}

std::shared_ptr<ScrollView> ScrollView::initWithCoder(const Coder& coder)
{
    std::shared_ptr<ScrollView> view(new ScrollView);
    view->initializeWithCoder(coder);
    return view;
}

// Clips to bounds so that content scrolled outside the visible rectangle is not drawn. It then
// installs a one-finger pan that drives handlePan.
void ScrollView::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    setClipsToBounds(true);
    m_panGestureRecognizer = PanGestureRecognizer::initWithTarget(sharedAs<ScrollView>(), &ScrollView::handlePan);
    m_panGestureRecognizer->setMaximumNumberOfTouches(1);
    addGestureRecognizer(m_panGestureRecognizer);
}

// Each key is applied only when the coder returns a value for it; absent keys keep the header
// defaults. The test is on whether a value came back, not on the value itself, so a stored false
// is applied too.
void ScrollView::initializeWithCoder(const Coder& coder)
{
    View::initializeWithCoder(coder);
    if (auto size = coder.decodeSizeForKey("contentSize"))
        setContentSize(*size);
    if (auto inset = coder.decodeEdgeInsetsForKey("contentInset"))
        setContentInset(*inset);
    if (auto scale = coder.decodeDoubleForKey("minimumZoomScale"))
        setMinimumZoomScale(*scale);
    if (auto scale = coder.decodeDoubleForKey("maximumZoomScale"))
        setMaximumZoomScale(*scale);
    if (auto bounces = coder.decodeBoolForKey("bounces"))
        setBounces(*bounces);
    if (auto bounces = coder.decodeBoolForKey("bouncesZoom"))
        setBouncesZoom(*bounces);
    if (auto shows = coder.decodeBoolForKey("showsHorizontalScrollIndicator"))
        setShowsHorizontalScrollIndicator(*shows);
    if (auto shows = coder.decodeBoolForKey("showsVerticalScrollIndicator"))
        setShowsVerticalScrollIndicator(*shows);
    if (auto enabled = coder.decodeBoolForKey("scrollEnabled"))
        setScrollEnabled(*enabled);
    if (auto bounce = coder.decodeBoolForKey("alwaysBounceHorizontal"))
        setAlwaysBounceHorizontal(*bounce);
    if (auto bounce = coder.decodeBoolForKey("alwaysBounceVertical"))
        setAlwaysBounceVertical(*bounce);
    if (auto paging = coder.decodeBoolForKey("pagingEnabled"))
        setPagingEnabled(*paging);
}

// Accepts only the outlet named delegate, and only a target that is a ScrollViewDelegate. Any
// other name or type returns false and leaves the delegate unchanged.
bool ScrollView::connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target)
{
    if (name != "delegate")
        return false;
    auto delegate = std::dynamic_pointer_cast<ScrollViewDelegate>(target);
    if (!delegate)
        return false;
    setDelegate(delegate);
    return true;
}

// MARK: Offset

void ScrollView::setContentOffset(cg::Point offset)
{
    // Moves the bounds origin with no clamping. boundsDidChange then tells the delegate, but only
    // if the origin really moved.
    setBounds({ offset, bounds().size });
}

void ScrollView::setContentOffset(cg::Point offset, bool animated)
{
    setContentOffset(offset);
    if (animated)
        tellDidEndScrollingAnimationLater();
}

// The delayed block holds only a weak pointer, so a scroll view released before the delay passes
// gets no call and is not kept alive by it. The delegate is read when the block runs, not when it
// was scheduled.
void ScrollView::tellDidEndScrollingAnimationLater()
{
    std::weak_ptr<ScrollView> weakSelf = sharedAs<ScrollView>();
    ns::dispatchAfter(kScrollAnimationDuration, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto delegate = self->delegate())
            delegate->scrollViewDidEndScrollingAnimation(self);
    });
}

void ScrollView::boundsDidChange(const cg::Rect& oldBounds)
{
    View::boundsDidChange(oldBounds);
    // Only origin changes count as scrolling; a size change with the same origin tells the
    // delegate nothing.
    if (oldBounds.origin != bounds().origin) {
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewDidScroll(sharedAs<ScrollView>());
    }
}

void ScrollView::setContentSize(cg::Size size)
{
    // Equal sizes return early, so layout passes that set the same size again ask for no new
    // layout or drawing.
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    setNeedsLayout();
    setNeedsDisplay();
}

void ScrollView::setContentInset(const cg::EdgeInsets& inset)
{
    m_contentInset = inset;
    setNeedsLayout();
}

// Insets let the content rest that far before its top-left corner: a top inset of 64 gives a
// minimum y offset of -64.
cg::Point ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

// The furthest offset puts the content's far edge plus its inset at the far side of the bounds,
// but never below the minimum, so content smaller than the view rests only at the minimum.
// Example: content height 1000, bounds height 548 and no insets give a maximum y of 452; content
// height 300 gives max(0, -248) = 0.
cg::Point ScrollView::maximumContentOffset() const
{
    cg::Point minimum = minimumContentOffset();
    return { std::max(minimum.x, m_contentSize.width + m_contentInset.right - bounds().size.width),
        std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - bounds().size.height) };
}

cg::Point ScrollView::clampedContentOffset(cg::Point offset) const
{
    cg::Point minimum = minimumContentOffset();
    cg::Point maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

// Works per axis. A rect starting before the visible area aligns its start; one ending past it
// aligns its end, but min keeps the start showing when the rect is taller than the view. Example:
// visible y 0..548 and rect y 600..700 give min(600, 152) = 152. A rect y 100..800 gives min(100,
// 252) = 100.
void ScrollView::scrollRectToVisible(const cg::Rect& rect, bool animated)
{
    cg::Rect visible = bounds();
    cg::Point offset = visible.origin;
    if (rect.minX() < visible.minX())
        offset.x = rect.minX();
    else if (rect.maxX() > visible.maxX())
        offset.x = std::min(rect.minX(), rect.maxX() - visible.size.width);
    if (rect.minY() < visible.minY())
        offset.y = rect.minY();
    else if (rect.maxY() > visible.maxY())
        offset.y = std::min(rect.minY(), rect.maxY() - visible.size.height);
    // Clamping keeps the result in the resting range, so a rect near the content's end scrolls
    // only as far as the end allows. Nothing is called when the offset would not change.
    offset = clampedContentOffset(offset);
    if (offset != visible.origin)
        setContentOffset(offset, animated);
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    // Also disables the pan, so no user drag starts. beginDragging checks the flag as well, which
    // covers dragBy.
    m_panGestureRecognizer->setEnabled(enabled);
}

bool ScrollView::canScrollHorizontally() const
{
    // An axis scrolls when its content plus both insets exceeds the bounds, or when always-bounce
    // is set, which lets short content be pulled and spring back.
    return m_alwaysBounceHorizontal || m_contentSize.width + m_contentInset.left + m_contentInset.right > bounds().size.width;
}

bool ScrollView::canScrollVertically() const
{
    return m_alwaysBounceVertical || m_contentSize.height + m_contentInset.top + m_contentInset.bottom > bounds().size.height;
}

// MARK: Dragging

void ScrollView::beginDragging()
{
    // A begin while already dragging is ignored, so repeated begins keep the first m_dragOffset.
    if (!m_scrollEnabled || m_dragging)
        return;
    auto self = sharedAs<ScrollView>();
    m_tracking = true;
    m_dragging = true;
    // m_dragOffset starts at the shown offset and then collects the raw finger movement, so the
    // rubber band applies to the total pull rather than compounding step by step.
    m_dragOffset = contentOffset();
    // The main run loop stays in tracking mode for the length of the drag; endDragging switches it
    // back to the default mode.
    ns::RunLoop::main().setCurrentMode(ns::RunLoopMode::Tracking);
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillBeginDragging(self);
}

// Moves the requested offset against the finger on each axis that can scroll, then shows it
// through rubberBand. Example: offset y 0, minimum 0 and a finger moving down 30 points make
// m_dragOffset.y -30. The shown offset is then -15 when bouncing, or 0 when not.
void ScrollView::dragStep(double dx, double dy)
{
    if (!m_dragging)
        return;
    // The content follows the finger: the offset moves against it.
    if (canScrollHorizontally())
        m_dragOffset.x -= dx;
    if (canScrollVertically())
        m_dragOffset.y -= dy;
    cg::Point minimum = minimumContentOffset();
    cg::Point maximum = maximumContentOffset();
    setContentOffset({ rubberBand(m_dragOffset.x, minimum.x, maximum.x, m_bounces),
        rubberBand(m_dragOffset.y, minimum.y, maximum.y, m_bounces) });
    // Redraws so that the indicators, drawn only while dragging, follow the offset.
    setNeedsDisplay();
}

// The drag flags are cleared before the delegate calls, so isDragging is already false inside
// them.
void ScrollView::endDragging()
{
    if (!m_dragging)
        return;
    auto self = sharedAs<ScrollView>();
    m_tracking = false;
    m_dragging = false;
    ns::RunLoop::main().setCurrentMode(ns::RunLoopMode::Default);
    // The velocity passed is always zero and decelerate is always false; there is no deceleration
    // phase.
    cg::Point target = clampedContentOffset(contentOffset());
    if (auto delegate = m_delegate.lock()) {
        // The delegate may rewrite target through the reference. The offset then moves to whatever
        // target holds, without being clamped again.
        delegate->scrollViewWillEndDraggingWithVelocityTargetContentOffset(self, {}, target);
        delegate->scrollViewDidEndDraggingWillDecelerate(self, false);
    }
    // An edge pulled past its end springs back.
    if (target != contentOffset())
        setContentOffset(target);
    setNeedsDisplay();
}

void ScrollView::dragBy(double dx, double dy, int steps)
{
    // Zero or negative steps count as one, so the full distance still moves in a single step.
    // dragBy(0, -100, 10) makes ten moves of -10, raising the offset y by 100.
    steps = std::max(1, steps);
    beginDragging();
    for (int i = 0; i < steps; ++i)
        dragStep(dx / steps, dy / steps);
    endDragging();
}

// Turns the recogniser's cumulative translation into per-event deltas by remembering the last one.
// Began falls through to Changed so that the movement which started the pan also counts: a begin
// at translation (0, 12) gives a first step of 12.
void ScrollView::handlePan(const std::shared_ptr<PanGestureRecognizer>& recognizer)
{
    switch (recognizer->state()) {
    case GestureRecognizerStateBegan:
        m_lastPanTranslation = {};
        beginDragging();
        [[fallthrough]];
    case GestureRecognizerStateChanged: {
        cg::Point translation = recognizer->translationInView(nullptr);
        dragStep(translation.x - m_lastPanTranslation.x, translation.y - m_lastPanTranslation.y);
        m_lastPanTranslation = translation;
        break;
    }
    // Ended and Cancelled settle the offset the same way.
    case GestureRecognizerStateEnded:
    case GestureRecognizerStateCancelled:
        endDragging();
        break;
    default:
        break;
    }
}

// MARK: Zooming

std::shared_ptr<View> ScrollView::zoomingView()
{
    // Asked afresh on each call. Without a delegate, or with one that returns no view, every zoom
    // call returns without effect.
    auto delegate = m_delegate.lock();
    return delegate ? delegate->viewForZoomingInScrollView(sharedAs<ScrollView>()) : nullptr;
}

void ScrollView::setMinimumZoomScale(double scale)
{
    // No check against the maximum is made here; setZoomScale and pinch use std::max to keep the
    // upper bound at or above the minimum when clamping.
    m_minimumZoomScale = scale;
}

void ScrollView::setMaximumZoomScale(double scale)
{
    m_maximumZoomScale = scale;
}

void ScrollView::setZoomScale(double scale)
{
    setZoomScale(scale, false);
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    // If the maximum is below the minimum, the upper bound becomes the minimum, so the scale is
    // pinned there instead of std::clamp getting reversed bounds.
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    cg::Rect visible = bounds();
    // Zooms about the centre of the visible area, in content coordinates, so the middle of the
    // view stays still.
    applyZoomScale(scale, visible.center());
    if (animated)
        tellDidEndScrollingAnimationLater();
}

// Multiplies the zooming view's size by the ratio of new to old scale, keeping its origin, then
// takes the content size from that frame. A zero or negative scale, or no change, returns at once.
// Example: going from scale 1 to 2 turns a 320 x 480 view into 640 x 960.
void ScrollView::applyZoomScale(double scale, cg::Point anchor)
{
    auto view = zoomingView();
    if (!view || scale <= 0 || scale == m_zoomScale)
        return;
    auto self = sharedAs<ScrollView>();
    double ratio = scale / m_zoomScale;
    cg::Rect frame = view->frame();
    view->setFrame({ frame.origin, { frame.size.width * ratio, frame.size.height * ratio } });
    m_zoomScale = scale;
    // Set directly, not through setContentSize, so no layout or display is requested here; a
    // single layout request follows at the end.
    m_contentSize = view->frame().size;

    // The content point under the anchor stays under it.
    cg::Point onScreen { anchor.x - contentOffset().x, anchor.y - contentOffset().y };
    // Scales the anchor's position about the view's unchanged origin. Example: origin 0, offset y
    // 100 and anchor y 374 (274 on screen) with ratio 2 move the anchor to 748, so the offset
    // becomes 748 - 274 = 474 before clamping.
    cg::Point scaled { frame.origin.x + (anchor.x - frame.origin.x) * ratio, frame.origin.y + (anchor.y - frame.origin.y) * ratio };
    cg::Point offset = clampedContentOffset({ scaled.x - onScreen.x, scaled.y - onScreen.y });
    bool moved = offset != contentOffset();
    // isZooming reads true during the offset change and the delegate calls below, so a did-scroll
    // handler can tell zoom scrolls from others.
    m_zooming = true;
    setContentOffset(offset);
    // Did-scroll comes either from boundsDidChange when the offset moved or from the call below
    // when it did not, so the delegate gets exactly one per zoom.
    auto delegate = m_delegate.lock();
    if (delegate && !moved)
        delegate->scrollViewDidScroll(self); // the content changed under an unchanged offset
    if (delegate)
        delegate->scrollViewDidZoom(self);
    m_zooming = false;
    setNeedsLayout();
}

// Unlike setZoomScale, scales relative to the current scale and brackets the change with
// will-begin and did-end zooming. Did-end receives the clamped scale, and both calls come even
// when nothing changes. Example: current scale 1.5, pinch 2 and maximum 2 give a target of 2, not
// 3.
void ScrollView::pinch(double scale, cg::Point center)
{
    auto view = zoomingView();
    if (!view || scale <= 0)
        return;
    auto self = sharedAs<ScrollView>();
    auto delegate = m_delegate.lock();
    if (delegate)
        delegate->scrollViewWillBeginZoomingWithView(self, view);
    double target = std::clamp(m_zoomScale * scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    applyZoomScale(target, center);
    if (delegate)
        delegate->scrollViewDidEndZoomingWithViewAtScale(self, view, m_zoomScale);
}

// MARK: Layout and drawing

void ScrollView::drawAfterSubviews(cg::Context& context)
{
    // The indicators show only during a drag.
    if (!m_dragging)
        return;
    cg::Rect visible = bounds();
    cg::Color color = m_indicatorStyle == ScrollViewIndicatorStyleWhite ? cg::Color::white(1, 0.5) : cg::Color::white(0, 0.35);
    context.setFillColor(color);
    double contentWidth = m_contentSize.width + m_contentInset.left + m_contentInset.right;
    if (m_showsHorizontalScrollIndicator && contentWidth > visible.size.width) {
        // The length is the visible fraction of the content times the view's width, at least 12
        // points. Example: width 320 and content 1280 give a length of 80.
        double length = std::max(12.0, visible.size.width * visible.size.width / contentWidth);
        // Progress runs from 0 at the minimum offset to 1 at the resting maximum, and is clamped
        // so the bar stops at the ends while rubber-banding. Its position is added to visible.minX
        // so the bar stays within the bounds as they move.
        double progress = (visible.minX() + m_contentInset.left) / (contentWidth - visible.size.width);
        double x = visible.minX() + std::clamp(progress, 0.0, 1.0) * (visible.size.width - length);
        context.fillRoundedRect({ x, visible.maxY() - kIndicatorThickness - 1, length, kIndicatorThickness }, cg::CornerRadii(kIndicatorThickness / 2));
    }
    double contentHeight = m_contentSize.height + m_contentInset.top + m_contentInset.bottom;
    // The same rule applies on the vertical axis, with the bar along the right edge.
    if (m_showsVerticalScrollIndicator && contentHeight > visible.size.height) {
        double length = std::max(12.0, visible.size.height * visible.size.height / contentHeight);
        double progress = (visible.minY() + m_contentInset.top) / (contentHeight - visible.size.height);
        double y = visible.minY() + std::clamp(progress, 0.0, 1.0) * (visible.size.height - length);
        context.fillRoundedRect({ visible.maxX() - kIndicatorThickness - 1, y, kIndicatorThickness, length }, cg::CornerRadii(kIndicatorThickness / 2));
    }
}

}
