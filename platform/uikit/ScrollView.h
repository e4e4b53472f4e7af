#pragma once

#include <memory>

#include "platform/graphics/EdgeInsets.h"
#include "platform/uikit/View.h"

namespace ui {

// A view that shows part of a larger content: the content offset is the bounds origin, so the
// subviews move as it changes. The offset may go past the content's edges (by the insets, and
// beyond while a drag pulls on a bouncing edge); the delegate (weak) hears of every change.
//
// Zooming scales the delegate's zooming view: its frame size becomes its unzoomed size times
// the zoom scale (kept within the minimum and maximum), and the content size follows it.
//
// Users scroll with a pan (the scroll view's own recogniser) or, from the test driver, with
// dragBy and pinch.
class ScrollView : public View {
public:
    static std::shared_ptr<ScrollView> init() { return initWithFrame({}); }
    static std::shared_ptr<ScrollView> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<ScrollView> initWithCoder(const Coder& coder);

    cg::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(cg::Point offset);
    // Animated: the offset changes at once; the end of the scrolling animation is told after 0.3 s.
    void setContentOffset(cg::Point offset, bool animated);
    cg::Size contentSize() const { return m_contentSize; }
    void setContentSize(cg::Size size);
    const cg::EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const cg::EdgeInsets& inset);
    const cg::EdgeInsets& scrollIndicatorInsets() const { return m_scrollIndicatorInsets; }
    void setScrollIndicatorInsets(const cg::EdgeInsets& insets) { m_scrollIndicatorInsets = insets; }

    // The offsets the content rests between (without a drag pulling it beyond).
    cg::Point minimumContentOffset() const;
    cg::Point maximumContentOffset() const;
    // The offset brought within the resting range.
    cg::Point clampedContentOffset(cg::Point offset) const;
    // Scrolls the least so that the rectangle (content coordinates) is visible.
    void scrollRectToVisible(const cg::Rect& rect, bool animated);

    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale);
    void setZoomScale(double scale, bool animated);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale);
    bool bouncesZoom() const { return m_bouncesZoom; }
    void setBouncesZoom(bool bounces) { m_bouncesZoom = bounces; }

    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool bounce) { m_alwaysBounceHorizontal = bounce; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalScrollIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalScrollIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalScrollIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalScrollIndicator = shows; }
    ScrollViewIndicatorStyle indicatorStyle() const { return m_indicatorStyle; }
    void setIndicatorStyle(ScrollViewIndicatorStyle style) { m_indicatorStyle = style; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool delays) { m_delaysContentTouches = delays; }

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return false; }
    bool isZooming() const { return m_zooming; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { m_delegate = delegate; }
    bool connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target) override;

    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return m_panGestureRecognizer; }

    // A user's drag by (dx, dy) points of finger movement, in `steps` equal moves: will-begin-
    // dragging, an offset change per step (against the finger), did-end-dragging, then the
    // offset settles back within its range when a bouncing edge was pulled.
    void dragBy(double dx, double dy, int steps = 10);
    // Drag steps for the pan recogniser and the driver: a drag begins, moves the content by a
    // finger movement, ends.
    void beginDragging();
    void dragStep(double dx, double dy);
    void endDragging();

    // A user's pinch: the zoom scale multiplied by `scale` (kept within its limits), about a
    // point in the scroll view's coordinates that stays under the fingers.
    void pinch(double scale, cg::Point center);

protected:
    ScrollView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;
    void boundsDidChange(const cg::Rect& oldBounds) override;
    void drawAfterSubviews(cg::Context& context) override;

private:
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    std::shared_ptr<View> zoomingView();
    void applyZoomScale(double scale, cg::Point anchor);
    void handlePan(const std::shared_ptr<PanGestureRecognizer>& recognizer);
    void tellDidEndScrollingAnimationLater();

    cg::Size m_contentSize;
    cg::EdgeInsets m_contentInset;
    cg::EdgeInsets m_scrollIndicatorInsets;
    double m_zoomScale = 1.0;
    double m_minimumZoomScale = 1.0;
    double m_maximumZoomScale = 1.0;
    bool m_bouncesZoom = true;
    bool m_bounces = true;
    bool m_alwaysBounceHorizontal = false;
    bool m_alwaysBounceVertical = false;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_scrollsToTop = true;
    bool m_showsHorizontalScrollIndicator = true;
    bool m_showsVerticalScrollIndicator = true;
    ScrollViewIndicatorStyle m_indicatorStyle = ScrollViewIndicatorStyleDefault;
    bool m_delaysContentTouches = true;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_zooming = false;
    cg::Point m_dragOffset; // the offset the finger asks for, before the rubber band
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::shared_ptr<PanGestureRecognizer> m_panGestureRecognizer;
    cg::Point m_lastPanTranslation;
};

}
