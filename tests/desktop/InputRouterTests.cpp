/*
 * Drives the input router by hand, in window points and with no display, over the shared input
 * scene. Touches are checked through the pad's event log, and wheel and zoom results through the
 * scroll views' content offsets and zoom scale. Each test gets a fresh scene and router from the
 * fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InputScene.h"
#include "desktop/InputRouter.h"

namespace {

class InputRouterTest : public InputSceneFixture {
protected:
    void SetUp() override
    {
        InputSceneFixture::SetUp();
        input = std::make_unique<desktop::InputRouter>(window);
    }

    std::unique_ptr<desktop::InputRouter> input;
};

TEST_F(InputRouterTest, PressDragAndReleaseAreOneTouch)
{
    input->pointerPressed({ 10, 30 });
    EXPECT_TRUE(input->isTouching());
    input->pointerMoved({ 50, 60 });
    // Out of the pad and out of the window: the touch stays the pad's.
    input->pointerMoved({ 400, -20 });
    input->pointerReleased({ 120, 80 });
    EXPECT_FALSE(input->isTouching());
    // A release at a new point is sent as a move to that point first, then as the end of the touch
    // there.
    EXPECT_EQ(scene->events, (std::vector<std::string> { "began 10,30", "moved 50,60", "moved 400,-20", "moved 120,80", "ended 120,80" }));
}

TEST_F(InputRouterTest, APressWhileTouchingEndsTheFirstTouchAndACancelEndsWithoutARelease)
{
    input->pointerPressed({ 10, 30 });
    input->pointerPressed({ 20, 40 });
    input->pointerCancelled();
    input->pointerMoved({ 30, 50 });
    input->pointerReleased({ 30, 50 });
    // The second press ends the first touch at its last point, 10,30, before its own touch begins.
    // After the cancel no touch is left, so the move and release at 30,50 log nothing.
    EXPECT_EQ(scene->events, (std::vector<std::string> { "began 10,30", "ended 10,30", "began 20,40", "cancelled 20,40" }));
}

// A turn of the wheel at a point, and where each scroll view's content then stands.
struct WheelCase {
    const char* name;
    cg::Point at;
    double dx, dy;
    // The expected return of scroll is true over a scroll view that moves along the wheel's axis,
    // even when it is held at its end as in UpAtTheTop. It is false over the panel, or sideways
    // over the list.
    bool scrolled;
    cg::Point listOffset, stripOffset;
};

void PrintTo(const WheelCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputRouterWheelTest : public InputRouterTest, public ::testing::WithParamInterface<WheelCase> { };

TEST_P(InputRouterWheelTest, TheWheelScrollsTheScrollViewUnderThePointer)
{
    const auto& c = GetParam();
    EXPECT_EQ(input->scroll(c.at, c.dx, c.dy), c.scrolled);
    EXPECT_EQ(scene->list->contentOffset(), c.listOffset);
    EXPECT_EQ(scene->strip->contentOffset(), c.stripOffset);
}

// The list covers window y 130 to 230 and shows 100 of its 1000 points of content, so it stops at
// 900. The strip covers y 240 to 300 and moves only in x.
INSTANTIATE_TEST_SUITE_P(Cases, InputRouterWheelTest,
    ::testing::Values(WheelCase { "DownOverTheList", { 160, 180 }, 0, 80, true, { 0, 80 }, { 0, 0 } },
        WheelCase { "UpAtTheTopStaysPut", { 160, 180 }, 0, -40, true, { 0, 0 }, { 0, 0 } },
        WheelCase { "PastTheEndStopsThere", { 160, 180 }, 0, 5000, true, { 0, 900 }, { 0, 0 } },
        WheelCase { "SidewaysOverTheListDoesNothing", { 160, 180 }, 40, 0, false, { 0, 0 }, { 0, 0 } },
        WheelCase { "VerticalWheelMovesTheStripSideways", { 160, 270 }, 0, 120, true, { 0, 0 }, { 120, 0 } },
        WheelCase { "SidewaysWheelMovesTheStrip", { 160, 270 }, 200, 0, true, { 0, 0 }, { 200, 0 } },
        WheelCase { "OverThePanelNothingScrolls", { 160, 500 }, 0, 40, false, { 0, 0 }, { 0, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputRouterTest, ScrollingReachesTheScrollViewFromTheViewUnderThePointer)
{
    // A pad inside the list: the wheel over it scrolls the list that holds it.
    auto inner = InputScene::TouchPad::make(scene->events, { 10, 10, 100, 40 });
    scene->list->addSubview(inner);
    // The inner pad sits at list point 10,10, which is window 10,140, so window point 50,160 falls
    // inside it.
    EXPECT_TRUE(input->scroll({ 50, 160 }, 0, 40));
    EXPECT_EQ(scene->list->contentOffset(), (cg::Point { 0, 40 }));
}

TEST_F(InputRouterTest, ZoomPinchesTheZoomableViewAboutThePointer)
{
    // Point 0,310 is the zoomable view's top-left corner. The list has no delegate to name a view
    // to zoom.
    EXPECT_FALSE(input->zoom({ 160, 180 }, 2)) << "the list does not zoom";
    EXPECT_TRUE(input->zoom({ 0, 310 }, 2));
    EXPECT_DOUBLE_EQ(scene->zoomable->zoomScale(), 2);
    // The point under the pointer stays there: the content's top-left corner.
    EXPECT_EQ(scene->zoomable->contentOffset(), (cg::Point { 0, 0 }));
    // A factor of 100 is held to the scene's maximum zoom scale of 4.
    EXPECT_TRUE(input->zoom({ 0, 310 }, 100));
    EXPECT_DOUBLE_EQ(scene->zoomable->zoomScale(), 4) << "kept within its limits";
}

}
