/*
 * Checks that a desktop::WindowRenderer keeps a pixel store of a window at a given scale that
 * matches the window's own snapshot, and that it redraws only what it was told to invalidate. The
 * fixture builds a white window with two red 100-point squares and runs one pass. Each test then
 * makes its own renderer, whose first update() draws everything. Later invalidate() and update()
 * pairs redraw only the pending area; update() returns that area, after which nothing is pending.
 */
#include <gtest/gtest.h>

#include "desktop/WindowRenderer.h"
#include "platform/graphics/Image.h"
#include "uikit/WindowFixture.h"

namespace {

const cg::Color kRed = cg::Color::rgba(1, 0, 0);
const cg::Color kBlue = cg::Color::rgba(0, 0, 1);
const cg::Color kGreen = cg::Color::rgba(0, 1, 0);

class WindowRendererTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->setBackgroundColor(cg::Color::whiteColor());
        left = ui::View::initWithFrame({ 20, 100, 100, 100 });
        left->setBackgroundColor(kRed);
        window->addSubview(left);
        right = ui::View::initWithFrame({ 200, 100, 100, 100 });
        right->setBackgroundColor(kRed);
        window->addSubview(right);
        window->makeKeyAndVisible();
        runPass();
    }

    // The store's pixel under a window point.
    static cg::Color colorAt(const desktop::WindowRenderer& renderer, cg::Point point)
    {
        auto image = renderer.image();
        // Window points are scaled to pixels and truncated toward zero. At scale 2 the point {70,
        // 150} reads pixel (140, 300), which lies inside the left view's 20-to-120 by 100-to-200
        // frame.
        return image->colorAtPixel(static_cast<int>(point.x * renderer.scale()), static_cast<int>(point.y * renderer.scale()));
    }

    std::shared_ptr<ui::View> left;
    std::shared_ptr<ui::View> right;
};

TEST_F(WindowRendererTest, TheFirstUpdateDrawsTheWholeWindowAsItsSnapshotShowsIt)
{
    desktop::WindowRenderer renderer(window, 2);
    EXPECT_EQ(renderer.update(), window->bounds());
    auto drawn = renderer.image();
    auto snapshot = window->snapshot(2);
    // The window is 320 by 568 points, so scale 2 gives 640 by 1136 pixels.
    ASSERT_EQ(drawn->pixelWidth(), 640);
    ASSERT_EQ(drawn->pixelHeight(), 1136);
    // Pixel for pixel, the store must match what the window draws of itself at the same scale.
    EXPECT_TRUE(std::equal(drawn->pixels().begin(), drawn->pixels().end(), snapshot->pixels().begin()));
    EXPECT_TRUE(renderer.update().isNull()) << "nothing is pending any more";
}

TEST_F(WindowRendererTest, AnUpdateRedrawsOnlyThePendingArea)
{
    desktop::WindowRenderer renderer(window, 2);
    (void)renderer.update();
    // Both views change, but the renderer only learns of the area that invalidate() is given.
    left->setBackgroundColor(kBlue);
    right->setBackgroundColor(kGreen);
    // Only the left view's change is handed over.
    renderer.invalidate(left->frame());
    EXPECT_EQ(renderer.update(), left->frame());
    EXPECT_EQ(colorAt(renderer, { 70, 150 }), kBlue);
    EXPECT_EQ(colorAt(renderer, { 250, 150 }), kRed) << "the right view was not drawn again";

    // takeDamage() hands over what the window collected from both colour changes, so the store
    // catches up and matches a fresh snapshot again.
    renderer.invalidate(window->takeDamage());
    (void)renderer.update();
    EXPECT_EQ(colorAt(renderer, { 250, 150 }), kGreen);
    auto snapshot = window->snapshot(2);
    auto drawn = renderer.image();
    EXPECT_TRUE(std::equal(drawn->pixels().begin(), drawn->pixels().end(), snapshot->pixels().begin()));
}

// A pending area and the area redrawn for it at a scale: widened to whole device pixels, kept
// within the window.
struct AreaCase {
    const char* name;
    double scale;
    // In window points.
    cg::Rect pending;
    // The expected result after widening to whole pixels and clipping to the window.
    cg::Rect redrawn;
};

void PrintTo(const AreaCase& c, std::ostream* os)
{
    *os << c.name;
}

// Reuses the two-view fixture and takes one AreaCase per instance.
class WindowRendererAreaTest : public WindowRendererTest, public ::testing::WithParamInterface<AreaCase> { };

TEST_P(WindowRendererAreaTest, ThePendingAreaIsWidenedToWholePixels)
{
    const auto& c = GetParam();
    desktop::WindowRenderer renderer(window, c.scale);
    (void)renderer.update();
    renderer.invalidate(c.pending);
    const cg::Rect redrawn = renderer.update();
    EXPECT_DOUBLE_EQ(redrawn.minX(), c.redrawn.minX());
    EXPECT_DOUBLE_EQ(redrawn.minY(), c.redrawn.minY());
    EXPECT_DOUBLE_EQ(redrawn.maxX(), c.redrawn.maxX());
    EXPECT_DOUBLE_EQ(redrawn.maxY(), c.redrawn.maxY());
}

// In FractionsAtTwo, 10.3 and 20.7 become pixels 20.6 and 41.4, floored to 20 and 41, that is 10
// and 20.5 points; the far edges 15.4 and 25.8 become 30.8 and 51.6, raised to 31 and 52, that is
// 15.5 and 26, so the area is 5.5 wide and high. In BeyondTheWindow, 300 to 400 by 550 to 650 is
// cut at the 320 by 568 window, leaving 20 by 18.
INSTANTIATE_TEST_SUITE_P(Cases, WindowRendererAreaTest,
    ::testing::Values(AreaCase { "WholePoints", 1, { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
        AreaCase { "FractionsAtOne", 1, { 10.3, 20.7, 5.1, 5.1 }, { 10, 20, 6, 6 } },
        AreaCase { "FractionsAtTwo", 2, { 10.3, 20.7, 5.1, 5.1 }, { 10, 20.5, 5.5, 5.5 } },
        AreaCase { "FractionsAtThree", 3, { 1.1, 1.1, 1, 1 }, { 1, 1, 4.0 / 3, 4.0 / 3 } },
        AreaCase { "BeyondTheWindow", 2, { 300, 550, 100, 100 }, { 300, 550, 20, 18 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowRendererTest, PendingAreasAddUpAndOutsideTheWindowNothingIsPending)
{
    desktop::WindowRenderer renderer(window, 1);
    (void)renderer.update();
    // x 500 lies past the 320-point width, so nothing of this area is kept.
    renderer.invalidate({ 500, 10, 10, 10 });
    EXPECT_TRUE(renderer.pending().isNull());
    renderer.invalidate({ 10, 10, 10, 10 });
    renderer.invalidate({ 50, 50, 10, 10 });
    // The two areas merge into their bounding rectangle, from 10 to 60 on each axis.
    EXPECT_EQ(renderer.update(), (cg::Rect { 10, 10, 50, 50 }));
}

TEST_F(WindowRendererTest, ANewScaleMakesANewStoreDrawnWhole)
{
    desktop::WindowRenderer renderer(window, 1);
    (void)renderer.update();
    // setScale replaces the store, so the whole window is pending again, and 320 by 568 points
    // become 960 by 1704 pixels.
    renderer.setScale(3);
    EXPECT_EQ(renderer.pending(), window->bounds());
    EXPECT_EQ(renderer.update(), window->bounds());
    auto drawn = renderer.image();
    EXPECT_EQ(drawn->pixelWidth(), 960);
    EXPECT_EQ(drawn->pixelHeight(), 1704);
    EXPECT_EQ(colorAt(renderer, { 70, 150 }), kRed);
}

}
