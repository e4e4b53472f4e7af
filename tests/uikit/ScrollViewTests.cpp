/*
 * Tests a scroll view's offset, zoom, pinch and drag behaviour on a fixture: a 320 x 100 scroll
 * view over a 1600 x 100 picture with 20-point insets at the sides. A recording delegate appends a
 * line to the fixture's events for each scroll, zoom and drag callback. It also hands back a
 * chosen zooming view, so each test can compare the exact sequence of callbacks with what it
 * expects. The last test drives touches through the window and checks that the main run loop is in
 * tracking mode during a drag and back in the default mode after it.
 */
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::ScrollView;

// Offsets and scales are formatted through fmt, so the expected strings depend on how those types
// print, as in "scroll {500, 0}" or "zoom 2".
class RecordingDelegate : public ui::ScrollViewDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void scrollViewDidScroll(const std::shared_ptr<ScrollView>& view) override
    {
        m_log.push_back(fmt::format("scroll {}", view->contentOffset()));
    }
    void scrollViewDidZoom(const std::shared_ptr<ScrollView>& view) override { m_log.push_back(fmt::format("zoom {}", view->zoomScale())); }
    void scrollViewWillBeginDragging(const std::shared_ptr<ScrollView>&) override { m_log.push_back("begin dragging"); }
    void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<ScrollView>&, bool) override { m_log.push_back("end dragging"); }
    // Returning the zoomingView field lets a test switch zooming off by clearing it. With null the
    // scroll view leaves the scale as it was, which the zoom test checks.
    std::shared_ptr<ui::View> viewForZoomingInScrollView(const std::shared_ptr<ScrollView>&) override { return zoomingView; }

    std::shared_ptr<ui::View> zoomingView;

private:
    std::vector<std::string>& m_log;
};

class ScrollViewTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A strip like the editor's: 320 wide, a 1600 x 100 picture, 20-point insets at the sides.
        scrollView = ScrollView::initWithFrame({ 0, 100, 320, 100 });
        picture = ui::ImageView::initWithFrame({ 0, 0, 1600, 100 });
        scrollView->addSubview(picture);
        scrollView->setContentSize({ 1600, 100 });
        scrollView->setContentInset({ 0, 20, 0, 20 });
        // A minimum of 280 / 1600 = 0.175 lets the 1600-point picture shrink to 280 points, which
        // is the 320-point width less both 20-point insets.
        scrollView->setMinimumZoomScale(280.0 / 1600);
        scrollView->setMaximumZoomScale(5.0);
        // Kept as a member so that tests can change zoomingView after setup.
        delegate = std::make_shared<RecordingDelegate>(events);
        delegate->zoomingView = picture;
        scrollView->setDelegate(delegate);
        window->addSubview(scrollView);
    }

    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<ui::ImageView> picture;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(ScrollViewTest, EveryProgrammaticChangeOfTheOffsetIsToldAndMovesTheContent)
{
    scrollView->setContentOffset({ -20, 0 });
    scrollView->setContentOffset({ -20, 0 });
    // The repeated -20 produces no event. The animated move to 500 is expected to report and to
    // move the bounds before the call returns.
    scrollView->setContentOffset({ 500, 0 }, true);
    EXPECT_EQ(events, (std::vector<std::string> { "scroll {-20, 0}", "scroll {500, 0}" })) << "an unchanged offset is no change";
    EXPECT_EQ(scrollView->bounds().origin, (cg::Point { 500, 0 }));
    // With offset 500, content x 510 sits 10 points from the scroll view's left edge. The scroll
    // view's frame starts at y 100, so the window point is (10, 100).
    EXPECT_EQ(picture->convertPointToView({ 510, 0 }, nullptr), (cg::Point { 10, 100 })) << "the content moves with the offset";
}

TEST_F(ScrollViewTest, ZoomingSetsTheZoomingViewsFrameToItsUnzoomedSizeTimesTheScale)
{
    // Scale 2 doubles the picture's unzoomed 1600 x 100 to 3200 x 200, and the content size
    // follows the zooming view's frame.
    scrollView->setZoomScale(2.0);
    EXPECT_EQ(picture->frame().size, (cg::Size { 3200, 200 }));
    EXPECT_EQ(scrollView->contentSize(), (cg::Size { 3200, 200 }));
    EXPECT_DOUBLE_EQ(scrollView->zoomScale(), 2.0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "zoom 2");
    EXPECT_TRUE(events.front().starts_with("scroll ")) << "zooming reports a scroll too";

    events.clear();
    // 0.01 is below the minimum and is clamped to 0.175, giving a width of 1600 x 0.175 = 280. The
    // later 9 is clamped to 5, giving 8000.
    scrollView->setZoomScale(0.01);
    EXPECT_DOUBLE_EQ(scrollView->zoomScale(), 280.0 / 1600) << "kept within the minimum";
    EXPECT_NEAR(picture->frame().size.width, 280, 1e-9);
    scrollView->setZoomScale(9);
    EXPECT_DOUBLE_EQ(scrollView->zoomScale(), 5.0);
    EXPECT_NEAR(picture->frame().size.width, 8000, 1e-9);

    // Without a zooming view there is nothing to zoom.
    delegate->zoomingView = nullptr;
    scrollView->setZoomScale(1.0);
    EXPECT_DOUBLE_EQ(scrollView->zoomScale(), 5.0);
}

TEST_F(ScrollViewTest, APinchKeepsTheContentUnderTheFingers)
{
    scrollView->setContentOffset({ 100, 0 });
    cg::Point center { 260, 50 }; // in the scroll view's coordinates: content x 260, 160 from its left edge
    // Doubling about content x 260 carries that point to x 520. To keep it 160 points from the
    // left edge, the offset becomes 520 - 160 = 360. Halving about the same screen spot then
    // restores offset 100.
    scrollView->pinch(2.0, center);
    EXPECT_DOUBLE_EQ(scrollView->zoomScale(), 2.0);
    EXPECT_DOUBLE_EQ(scrollView->contentOffset().x, 520 - 160);
    scrollView->pinch(0.5, { scrollView->contentOffset().x + 160, 50 });
    EXPECT_DOUBLE_EQ(scrollView->zoomScale(), 1.0);
    EXPECT_DOUBLE_EQ(scrollView->contentOffset().x, 100);
}

TEST_F(ScrollViewTest, ADragMovesTheOffsetAgainstTheFingerPullsPastTheEdgeAndSpringsBack)
{
    scrollView->setContentOffset({ -20, 0 });
    events.clear();
    // Taken in two steps of 50, the offset goes from -20 to 30 and then to 80. Only the horizontal
    // part moves it.
    scrollView->dragBy(-100, 30, 2); // left by 100: the content follows the finger; vertical is not scrollable
    EXPECT_EQ(events, (std::vector<std::string> { "begin dragging", "scroll {30, 0}", "scroll {80, 0}", "end dragging" }));
    EXPECT_EQ(scrollView->contentOffset(), (cg::Point { 80, 0 }));

    events.clear();
    scrollView->dragBy(140, 0, 1); // 100 to the edge at -20, then 40 more at half rate
    // Past the edge the extra 40 points count half, so the offset reaches -20 - 20 = -40. After
    // end dragging it springs back to -20.
    EXPECT_EQ(events, (std::vector<std::string> { "begin dragging", "scroll {-40, 0}", "end dragging", "scroll {-20, 0}" }));

    // With bouncing off, the drag is stopped at -20, where the offset already is, so no scroll
    // event repeats it.
    scrollView->setBounces(false);
    events.clear();
    scrollView->dragBy(50, 0, 1);
    EXPECT_TRUE(std::find(events.begin(), events.end(), "scroll {-20, 0}") == events.end()) << "stopped at the edge: no change";
    EXPECT_EQ(scrollView->contentOffset(), (cg::Point { -20, 0 }));
}

TEST_F(ScrollViewTest, AFingerDraggingOverTheScrollViewScrollsItInTrackingMode)
{
    scrollView->setContentOffset({ 0, 0 });
    events.clear();
    // The mode is read while the finger is still down, because endTouch returns the run loop to
    // the default mode.
    ns::RunLoopMode modeWhileDragging = ns::RunLoopMode::Default;
    // y 150 lies within the scroll view's frame (y 100 to 200). The finger travels 50 points left
    // in total, from 200 to 150, which gives offset 50.
    int touch = window->beginTouch({ 200, 150 });
    window->moveTouch(touch, { 190, 150 });
    window->moveTouch(touch, { 150, 150 });
    modeWhileDragging = ns::RunLoop::main().currentMode();
    window->endTouch(touch);
    EXPECT_EQ(modeWhileDragging, ns::RunLoopMode::Tracking);
    EXPECT_EQ(ns::RunLoop::main().currentMode(), ns::RunLoopMode::Default);
    EXPECT_EQ(scrollView->contentOffset(), (cg::Point { 50, 0 }));
    EXPECT_EQ(events.front(), "begin dragging");
    EXPECT_EQ(events.back(), "end dragging");
}

}
