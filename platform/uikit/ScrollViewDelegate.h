#pragma once

#include <memory>

#include "platform/graphics/Point.h"
#include "platform/uikit/Forward.h"

namespace ui {

// What a scroll view tells and asks its delegate; every method is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // On every change of the content offset: drags, zooms and programmatic changes alike.
    virtual void scrollViewDidScroll(const std::shared_ptr<ScrollView>& scrollView) { }
    virtual void scrollViewDidZoom(const std::shared_ptr<ScrollView>& scrollView) { }
    virtual void scrollViewWillBeginDragging(const std::shared_ptr<ScrollView>& scrollView) { }
    virtual void scrollViewWillEndDraggingWithVelocityTargetContentOffset(const std::shared_ptr<ScrollView>& scrollView,
        cg::Point velocity, cg::Point& targetContentOffset)
    {
    }
    virtual void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<ScrollView>& scrollView, bool decelerate) { }
    virtual void scrollViewWillBeginDecelerating(const std::shared_ptr<ScrollView>& scrollView) { }
    virtual void scrollViewDidEndDecelerating(const std::shared_ptr<ScrollView>& scrollView) { }
    virtual void scrollViewDidEndScrollingAnimation(const std::shared_ptr<ScrollView>& scrollView) { }
    // The view that zooming scales; none (the default) means the scroll view does not zoom.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(const std::shared_ptr<ScrollView>& scrollView) { return nullptr; }
    virtual void scrollViewWillBeginZoomingWithView(const std::shared_ptr<ScrollView>& scrollView, const std::shared_ptr<View>& view) { }
    virtual void scrollViewDidEndZoomingWithViewAtScale(const std::shared_ptr<ScrollView>& scrollView,
        const std::shared_ptr<View>& view, double scale)
    {
    }
    virtual bool scrollViewShouldScrollToTop(const std::shared_ptr<ScrollView>& scrollView) { return true; }
    virtual void scrollViewDidScrollToTop(const std::shared_ptr<ScrollView>& scrollView) { }
};

}
