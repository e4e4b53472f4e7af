/*
 * Shows the input scene in the real desktop window under an X server and drives it with synthetic
 * clicks, drags, wheel turns and keys. Each check waits on a condition instead of asserting at
 * once, since input passes through the X server before it reaches the views. The desktop fixture
 * supplies the host, the X helper, the redraw log, screenshots and the count of close requests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DesktopFixture.h"
#include "InputScene.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/Screen.h"

namespace {

// The desktop window over a screen of the test's own, used through the X server.
class WindowHostTest : public DesktopFixture {
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        // After a skip or fatal failure in the base set-up, no scene is built, and gtest does not
        // run the test body.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The scene gets its own screen-sized window, which is then handed to show.
        auto shown = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
        scene = std::make_unique<InputScene>(shown);
        shown->makeKeyAndVisible();
        show(shown);
    }

    void TearDown() override
    {
        DesktopFixture::TearDown();
        scene.reset();
    }

    std::unique_ptr<InputScene> scene;
};

TEST_F(WindowHostTest, TheWindowIsThePhonesScreenInPointsAndShowsWhatTheViewTreeDraws)
{
    const double scale = host->renderer().scale();
    // The renderer draws at the canvas's scale factor, so the X window measures 320 by 568 points
    // times that scale, rounded.
    EXPECT_EQ(scale, gtk_widget_get_scale_factor(host->canvas()));
    const auto size = x->size(xWindow);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, std::lround(320 * scale));
    EXPECT_EQ(size->second, std::lround(568 * scale));
    EXPECT_FALSE(gtk_window_get_resizable(host->gtkWindow()));
    EXPECT_TRUE(waitUntilScreenShowsWindow()) << mismatchWithWindow();
}

TEST_F(WindowHostTest, OnlyWhatChangedIsDrawnAgain)
{
    ASSERT_TRUE(waitUntilScreenShowsWindow());
    // The panel's new color must bring a new, non-empty redraw rectangle equal to the panel's
    // frame, not to the whole window.
    const std::size_t framesBefore = redrawn.size();
    scene->panel->setBackgroundColor(cg::Color::rgba(0.8, 0.1, 0.1, 1));
    ASSERT_TRUE(waitFor([&] { return redrawn.size() > framesBefore && !redrawn.back().isNull(); }));
    EXPECT_EQ(redrawn.back(), scene->panel->frame());
    EXPECT_TRUE(waitUntilScreenShowsWindow()) << mismatchWithWindow();
    auto shot = screenshot();
    const double scale = host->renderer().scale();
    // Point 160,500 lies inside the panel, y 460 to 568, and is scaled to device pixels before
    // sampling.
    EXPECT_TRUE(closeTo(shot->colorAtPixel(static_cast<int>(160 * scale), static_cast<int>(500 * scale)), cg::Color::rgba(0.8, 0.1, 0.1)));
}

TEST_F(WindowHostTest, AMouseDragIsOneTouchAndAClickIsATap)
{
    drag({ 20, 40 }, { 140, 100 }, 6);
    ASSERT_TRUE(waitFor([&] { return !scene->events.empty() && scene->events.back().starts_with("ended"); }));
    ASSERT_GE(scene->events.size(), 3u);
    EXPECT_EQ(scene->events.front(), "began 20,40");
    // Every event between the first and the last is a move; how many moves there are is not
    // checked.
    for (std::size_t i = 1; i + 1 < scene->events.size(); ++i)
        EXPECT_TRUE(scene->events[i].starts_with("moved")) << scene->events[i];
    EXPECT_EQ(scene->events.back(), "ended 140,100");

    scene->events.clear();
    // 300,110 is inside the pad, y 20 to 120, so a click with no motion gives only began and ended
    // at that point.
    click({ 300, 110 });
    ASSERT_TRUE(waitFor([&] { return scene->events.size() >= 2; }));
    EXPECT_EQ(scene->events, (std::vector<std::string> { "began 300,110", "ended 300,110" }));
}

TEST_F(WindowHostTest, TheWheelScrollsWhatIsUnderThePointerAndCtrlZooms)
{
    const double notch = desktop::InputRouter::kPointsPerWheelNotch;
    wheel({ 160, 180 }, 3);
    ASSERT_TRUE(waitFor([&] { return scene->list->contentOffset().y == 3 * notch; })) << scene->list->contentOffset().y;
    wheel({ 160, 180 }, -1);
    ASSERT_TRUE(waitFor([&] { return scene->list->contentOffset().y == 2 * notch; })) << scene->list->contentOffset().y;

    // The strip moves only sideways: the wheel moves it so.
    wheel({ 160, 270 }, 2);
    ASSERT_TRUE(waitFor([&] { return scene->strip->contentOffset().x == 2 * notch; })) << scene->strip->contentOffset().x;
    EXPECT_EQ(scene->list->contentOffset().y, 2 * notch) << "the list stays where it was";

    // A Ctrl wheel at the zoomable view's top-left corner zooms instead of scrolling. Two notches
    // back give the per-notch factor squared, and one notch forward divides it out again.
    wheel({ 0, 310 }, -2, true);
    const double zoomed = std::pow(desktop::InputRouter::kZoomPerWheelNotch, 2);
    ASSERT_TRUE(waitFor([&] { return std::abs(scene->zoomable->zoomScale() - zoomed) < 1e-9; })) << scene->zoomable->zoomScale();
    wheel({ 0, 310 }, 1, true);
    ASSERT_TRUE(waitFor([&] { return std::abs(scene->zoomable->zoomScale() - zoomed / desktop::InputRouter::kZoomPerWheelNotch) < 1e-9; }));

    // Ctrl with the wheel over the list does not scroll it.
    wheel({ 160, 180 }, 2, true);
    wheel({ 160, 180 }, 1);
    // The list stood at 2 notches, so reaching exactly 3 after one plain notch shows the two Ctrl
    // notches did not scroll it.
    ASSERT_TRUE(waitFor([&] { return scene->list->contentOffset().y == 3 * notch; })) << scene->list->contentOffset().y;
}

TEST_F(WindowHostTest, TypedTextReachesTheEditingFieldThroughTheInputMethod)
{
    // Nothing is editing: the keys go nowhere.
    x->type("lost");
    click(scene->field);
    ASSERT_TRUE(waitFor([&] { return scene->field->isEditing(); }));
    // The field is still empty after the click, so the keys typed before it edited were dropped.
    EXPECT_EQ(scene->field->text(), "");

    x->type("Ring Tone 2!");
    ASSERT_TRUE(waitFor([&] { return scene->field->text() == "Ring Tone 2!"; })) << scene->field->text();
    x->pressKey("BackSpace");
    // Two Backspaces take off "2!" and leave the trailing space.
    x->pressKey("BackSpace");
    ASSERT_TRUE(waitFor([&] { return scene->field->text() == "Ring Tone "; })) << scene->field->text();
    x->type("X");
    x->pressKey("Return");
    ASSERT_TRUE(waitFor([&] { return !scene->events.empty() && scene->events.back().starts_with("return"); }));
    EXPECT_EQ(scene->events.back(), "return \"Ring Tone X\"");
    EXPECT_TRUE(waitUntilScreenShowsWindow()) << mismatchWithWindow();
}

TEST_F(WindowHostTest, ClosingTheWindowAsksTheApplicationAndTheHostTakesItDown)
{
    // A close request from the window manager only calls the application's callback. The window
    // stays mapped until the host is destroyed.
    x->requestClose(xWindow);
    ASSERT_TRUE(waitFor([&] { return closeRequests == 1; }));
    EXPECT_TRUE(x->isViewable(xWindow)) << "the window stays until its host goes";
    host.reset();
    EXPECT_TRUE(waitFor([&] { return !x->isViewable(xWindow); }));
}

}
