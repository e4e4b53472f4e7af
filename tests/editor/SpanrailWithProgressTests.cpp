/*
 * Exercises SpanrailWithProgress, a two-thumb range control on a scale with a progress bar,
 * through its value setters, layout passes, hit testing and dragging. Setting one thumb's value
 * clamps it to the scale and, once a minimum range is set, moves or holds the other thumb in the
 * same call. Values become drawn positions only in a layout pass, which floors them to whole
 * points and publishes both positions to key-value observers. Each test gets a fresh control whose
 * usable width is 200 points, so one scale unit is two points in every expected position. The
 * display mode decides which of the thumbs, range bar and progress bar show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/ImageView.h"
#include "support/MainLoopFixture.h"

namespace {

// Records every published thumb position, in order.
class PositionLog : public ns::Object {
public:
    static std::shared_ptr<PositionLog> make() { return std::shared_ptr<PositionLog>(new PositionLog()); }
    void observeValueForKeyPath(const std::string& keyPath, ns::Object*, const ns::KeyValueChange&, void*) override
    {
        // Only the key path is kept; the order of entries is what the publishing test checks.
        keys.push_back(keyPath);
    }
    std::vector<std::string> keys;
};

class SpanrailTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // The frame is the usable width plus one thumb width, so thumb centres travel exactly 200
        // points.
        thumb = cg::Image::imageNamed("sliderButton")->size().width;
        // The usable width is 200 points: one scale unit is two points.
        control = SpanrailWithProgress::initWithFrame({ 10, 20, 200 + thumb, 60 });
    }

    double thumb = 0;
    std::shared_ptr<SpanrailWithProgress> control;
};

TEST_F(SpanrailTest, StartsAtTheEndsOfTheDefaultScale)
{
    EXPECT_EQ(control->minValue(), 0.0);
    EXPECT_EQ(control->maxValue(), 100.0);
    EXPECT_EQ(control->leftValue(), 0.0);
    EXPECT_EQ(control->rightValue(), 100.0);
    // Thumb centres run from half a thumb to half a thumb plus 200, at half the 60-point frame
    // height.
    EXPECT_EQ(control->leftMostPosition(), (cg::Point { thumb / 2, 30 }));
    EXPECT_EQ(control->rightMostPosition(), (cg::Point { thumb / 2 + 200, 30 }));
    EXPECT_EQ(control->leftThumb()->frame().size, (cg::Size { thumb + 12, 2 * thumb }));
    // The right thumb lies above the left one.
    auto& views = control->subviews();
    EXPECT_EQ(views.back(), control->rightThumb());
    // Creating the control logs both thumbs.
    EXPECT_TRUE(logs().contains("leftThumb: "));
    EXPECT_TRUE(logs().contains("rightThumb: "));
}

TEST_F(SpanrailTest, LeftThumbPushesTheRightOneAndThenStopsShort)
{
    // With a minimum range of 10, moving the left thumb to 45 pushes the right one from 50 to 55.
    // At 95 the right one would pass 100, so it stops at 100 and the left is held 10 below it at
    // 90. Any further move right leaves both where they are.
    control->setMinRange(10);
    control->setRightValue(50);
    EXPECT_EQ(control->rightValue(), 50.0);

    control->setLeftValue(45);
    EXPECT_EQ(control->leftValue(), 45.0);
    EXPECT_EQ(control->rightValue(), 55.0);

    control->setLeftValue(95);
    EXPECT_EQ(control->rightValue(), 100.0);
    EXPECT_EQ(control->leftValue(), 90.0);

    control->setLeftValue(99);
    EXPECT_EQ(control->leftValue(), 90.0);
    EXPECT_EQ(control->rightValue(), 100.0);
}

TEST_F(SpanrailTest, RightThumbPushesTheLeftOneDownToTheStart)
{
    control->setMinRange(10);
    control->setLeftValue(50);
    control->setRightValue(55);
    EXPECT_EQ(control->leftValue(), 45.0);
    EXPECT_EQ(control->rightValue(), 55.0);

    // A right value of 3 would push the left thumb to −7; the left stops at 0 and the right is
    // held at 10. A value below the scale then changes nothing.
    control->setRightValue(3);
    EXPECT_EQ(control->leftValue(), 0.0);
    EXPECT_EQ(control->rightValue(), 10.0);

    control->setRightValue(-20);
    EXPECT_EQ(control->rightValue(), 10.0);
}

TEST_F(SpanrailTest, OneFastStepPastTheEndLeavesExactlyTheMinimumRange)
{
    control->setMinRange(10);
    control->setRightValue(50);
    // A single jump from 0 to 150 ends in the same state as stepping there: right at 100, left at
    // 90.
    control->setLeftValue(150);
    EXPECT_EQ(control->rightValue(), 100.0);
    EXPECT_EQ(control->leftValue(), 90.0);
}

// Thumbs that stand closer than a minimum range set after them: a thumb that moves pushes the
// other one (or stops short of it at the end of the scale) in one step.
struct CloseThumbsCase {
    const char* name;
    double left, right; // where the thumbs stand before the minimum range of 10 is set
    bool moveLeft;
    double to;
    double expectedLeft, expectedRight;
};

class CloseThumbsTest : public SpanrailTest, public ::testing::WithParamInterface<CloseThumbsCase> { };

TEST_P(CloseThumbsTest, AThumbMovedWithinTheMinimumRangeSettlesInOneStep)
{
    const auto& c = GetParam();
    // The thumbs start 5 apart, closer than the range of 10 that is set only afterwards.
    control->setLeftValue(c.left);
    control->setRightValue(c.right);
    ASSERT_EQ(control->leftValue(), c.left);
    ASSERT_EQ(control->rightValue(), c.right);
    control->setMinRange(10);
    if (c.moveLeft)
        control->setLeftValue(c.to);
    else
        control->setRightValue(c.to);
    EXPECT_EQ(control->leftValue(), c.expectedLeft);
    EXPECT_EQ(control->rightValue(), c.expectedRight);
}

// In LeftStopsShortOfARightThumbAtTheEnd the left thumb asked for 96 ends at 90, below where it
// stood, because the right one is already at 100. Likewise the right thumb asked for 4 ends at 10.
INSTANTIATE_TEST_SUITE_P(Spanrail, CloseThumbsTest,
    ::testing::Values(CloseThumbsCase { "LeftBackPushesRight", 50, 55, true, 48, 48, 58 },
        CloseThumbsCase { "LeftOnPushesRight", 50, 55, true, 52, 52, 62 },
        CloseThumbsCase { "RightBackPushesLeft", 50, 55, false, 57, 47, 57 },
        CloseThumbsCase { "LeftStopsShortOfARightThumbAtTheEnd", 95, 100, true, 96, 90, 100 },
        CloseThumbsCase { "RightStopsShortOfALeftThumbAtTheStart", 0, 5, false, 4, 0, 10 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpanrailTest, AMinimumRangeWiderThanTheScaleKeepsTheThumbsOnIt)
{
    // A range of 150 cannot fit on a 100-unit scale, so after each move the thumbs stay at the two
    // ends.
    control->setMinRange(150);
    control->setLeftValue(10);
    EXPECT_EQ(control->leftValue(), 0.0);
    EXPECT_EQ(control->rightValue(), 100.0);
    control->setRightValue(90);
    EXPECT_EQ(control->leftValue(), 0.0);
    EXPECT_EQ(control->rightValue(), 100.0);
}

TEST_F(SpanrailTest, TheProgressValueStaysBetweenTheScaleEndsEvenWhenTheyAreReversed)
{
    // With the ends reversed, the value is still held between 20 and 80: 10 becomes 20 and 90
    // becomes 80.
    control->setMinValue(80);
    control->setMaxValue(20);
    for (auto [value, expected] : { std::pair { 50.0, 50.0 }, { 10.0, 20.0 }, { 90.0, 80.0 } }) {
        control->setCurrentProgressValue(value);
        EXPECT_EQ(control->currentProgressValue(), expected) << value;
    }
}

TEST_F(SpanrailTest, ThumbsStopAtTheScaleEndsAndMaxRangeLimitsNothing)
{
    control->setMinRange(10);
    // The thumbs end 100 apart although the maximum range is 40.
    control->setMaxRange(40);
    control->setLeftValue(-30);
    control->setRightValue(130);
    EXPECT_EQ(control->leftValue(), 0.0);
    EXPECT_EQ(control->rightValue(), 100.0);
}

TEST_F(SpanrailTest, PositionsAreWholePointsPublishedLeftBeforeRightOnEveryPass)
{
    auto observer = PositionLog::make();
    control->addObserver(observer, "leftThumbPosition");
    control->addObserver(observer, "rightThumbPosition");

    // 61.95 units are 123.9 points: drawn and published at 123 points plus half a thumb.
    control->setLeftValue(61.95);
    control->layoutIfNeeded();
    EXPECT_EQ(control->leftThumbPosition(), (cg::Point { thumb / 2 + 123, 30 }));
    EXPECT_EQ(control->rightThumbPosition(), (cg::Point { thumb / 2 + 200, 30 }));
    EXPECT_EQ(observer->keys, (std::vector<std::string> { "leftThumbPosition", "rightThumbPosition" }));

    // A pass in which nothing moved publishes both again.
    control->setNeedsLayout();
    control->layoutIfNeeded();
    EXPECT_EQ(observer->keys.size(), 4u);
    EXPECT_EQ(observer->keys[2], "leftThumbPosition");

    control->removeObserver(observer.get(), "leftThumbPosition");
    control->removeObserver(observer.get(), "rightThumbPosition");
}

TEST_F(SpanrailTest, ValuesThatAreNotNumbersDrawAtOffsetZero)
{
    // With a NaN scale end, both thumbs are drawn at offset zero, half a thumb from the edge.
    control->setMaxValue(std::numeric_limits<double>::quiet_NaN());
    control->layoutIfNeeded();
    EXPECT_EQ(control->leftThumbPosition().x, thumb / 2);
    EXPECT_EQ(control->rightThumbPosition().x, thumb / 2);
}

TEST_F(SpanrailTest, DisplayModesShowAndHideTheParts)
{
    auto range = ui::ImageView::initWithFrame({});
    auto progress = ui::ImageView::initWithFrame({});
    control->setRangeImage(range);
    control->setProgressImage(progress);

    // Mode 0 shows only the progress bar and gives its image a left cap of 5 and a top cap of 4.
    // Mode 1 shows the thumbs and range, and mode 7 shows the thumbs but not the progress.
    control->setDisplayMode(0);
    EXPECT_FALSE(control->showThumbs());
    EXPECT_FALSE(control->showRange());
    EXPECT_TRUE(control->showProgress());
    ASSERT_TRUE(progress->image());
    EXPECT_EQ(progress->image()->leftCapWidth(), 5);
    EXPECT_EQ(progress->image()->topCapHeight(), 4);

    control->setDisplayMode(1);
    EXPECT_TRUE(control->showThumbs());
    EXPECT_TRUE(control->showRange());
    EXPECT_FALSE(control->showProgress());

    control->setDisplayMode(7);
    EXPECT_TRUE(control->showThumbs());
    EXPECT_FALSE(control->showProgress());
}

TEST_F(SpanrailTest, LaysTheBarsOutBetweenTheThumbs)
{
    auto track = ui::ImageView::initWithFrame({});
    auto range = ui::ImageView::initWithFrame({});
    auto progress = ui::ImageView::initWithFrame({});
    control->setSlider(track);
    control->setRangeImage(range);
    control->setProgressImage(progress);
    // With thumbs at 10 and 60 units and progress at 35, the range bar runs 100 points from the
    // 20-point mark. The progress bar starts at the left thumb and ends at the 70-point mark, so
    // it is 50 wide. The track spans all 200 points.
    control->setDisplayMode(2);
    control->setLeftValue(10);
    control->setRightValue(60);
    control->setCurrentProgressValue(35);
    control->layoutIfNeeded();
    double half = thumb / 2;
    EXPECT_EQ(track->frame(), (cg::Rect { half, 25, 200, 30 }));
    EXPECT_EQ(range->frame(), (cg::Rect { half + 20, 25, 100, 30 }));
    EXPECT_EQ(progress->frame(), (cg::Rect { half + 20, 25, 50, 30 }));
}

TEST_F(SpanrailTest, RightThumbTakesTheTouchWhereTheThumbsOverlap)
{
    // At 98 units the left thumb sits 4 points short of the right one, so their frames overlap at
    // the left thumb's centre. The right thumb lies above it and wins the hit test.
    control->setLeftValue(98);
    control->layoutIfNeeded();
    auto hit = control->hitTest(control->leftThumbPosition(), nullptr);
    EXPECT_EQ(hit, control->rightThumb());
}

}

#include "platform/testing/Driver.h"
#include "platform/uikit/Window.h"

namespace {

TEST_F(SpanrailTest, DraggingAThumbMovesItPointForPointAndSendsValueChanged)
{
    auto window = ui::Window::initWithFrame({ 0, 0, 320, 568 });
    window->addSubview(control);
    window->makeKeyAndVisible();
    control->setMinRange(10);
    control->layoutIfNeeded();
    int changes = 0;
    // Counts value-changed actions; the drag must send at least one.
    control->addAction([&](const std::shared_ptr<ns::Object>&) { ++changes; }, ui::ControlEventValueChanged);

    testing::Driver driver(window);
    // 200 usable points span 100 units: a 60-point drag moves the left thumb 30 units.
    ASSERT_TRUE(driver.dragThumb(control->leftThumb(), 60, 6));
    EXPECT_NEAR(control->leftValue(), 30.0, 0.5);
    EXPECT_GT(changes, 0);
    // The drawn position is the value times two points, floored, plus half a thumb.
    EXPECT_EQ(control->leftThumbPosition().x, thumb / 2 + std::floor(control->leftValue() * 2));

    // Dragging the right thumb far to the left pushes the left one down to the start.
    ASSERT_TRUE(driver.dragThumb(control->rightThumb(), -400, 8));
    // As with setRightValue, the left thumb stops at 0 and the right one is held at the minimum
    // range of 10.
    EXPECT_EQ(control->leftValue(), 0.0);
    EXPECT_EQ(control->rightValue(), 10.0);
}

}
