#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Editor/StripScale.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The editor's strip as the tests see it: a 40 s item whose waveform picture is 1600 points wide
// at zoom 1, a strip 320 points wide with an inset of 12 points on each side, and thumbs that
// range from 12 to 308.
constexpr double kDuration = 40;
constexpr double kPictureWidth = 1600;
constexpr double kInset = 12;
constexpr double kLeftMost = kInset;
constexpr double kRightMost = 320 - kInset;
// The preview's tick.
constexpr double kTick = 0.1;

// Equal to well below what the labels show (a subtraction near 40 s loses the last digits), the
// same infinity, or both not numbers.
void expectSame(double actual, double expected, const std::string& what)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << " is " << actual;
    else if (std::isinf(expected))
        EXPECT_EQ(actual, expected) << what;
    else
        EXPECT_NEAR(actual, expected, 1e-9) << what;
}

// The strip at a zoom, scrolled to an offset, with its thumbs at x positions.
struct Placement {
    double zoom;
    double offset;
    double left;
    double right;

    StripScale scale() const { return StripScale::forDuration(kDuration, zoom * kPictureWidth); }
};

TEST(StripScale, SecondsPerPointAreTheDurationOverThePictureAtItsZoom)
{
    struct {
        const char* name;
        double duration;
        double pictureWidth;
        double secondsPerPoint;
    } cases[] = {
        { "zoom 1", kDuration, kPictureWidth, 0.025 },
        { "zoomed in five times", kDuration, 5 * kPictureWidth, 0.005 },
        { "zoomed out to the strip between its insets", kDuration, kRightMost - kLeftMost, 40.0 / 296 },
        { "no item", 0, kPictureWidth, 0 },
        { "duration not known yet", kNaN, kPictureWidth, kNaN },
        { "a picture of no width", kDuration, 0, kInfinity },
        { "nothing at all", 0, 0, kNaN },
    };
    for (const auto& c : cases)
        expectSame(StripScale::forDuration(c.duration, c.pictureWidth).secondsPerPoint(), c.secondsPerPoint, c.name);
}

TEST(StripScale, TheThumbsGiveTheSelectionAtEveryZoomAndOffset)
{
    struct {
        const char* name;
        Placement strip;
        double start;
        double end;
        double length;
    } cases[] = {
        { "the strip's start, thumbs at both ends", { 1, -kInset, kLeftMost, kRightMost }, 0, 7.4, 7.4 },
        { "right thumb in", { 1, -kInset, kLeftMost, 208 }, 0, 4.9, 4.9 },
        { "left thumb in", { 1, -kInset, 92, kRightMost }, 2, 7.4, 5.4 },
        { "scrolled by 200 points", { 1, 200 - kInset, kLeftMost, kRightMost }, 5, 12.4, 7.4 },
        { "scrolled to the picture's end", { 1, kPictureWidth - 320 + kInset, kLeftMost, kRightMost }, 32.6, 40, 7.4 },
        { "zoomed in five times about the middle", { 5, 580, kLeftMost, kRightMost }, 2.96, 4.44, 1.48 },
        { "zoomed in five times, at the end", { 5, 5 * kPictureWidth - 320 + kInset, kLeftMost, kRightMost }, 38.52, 40, 1.48 },
        { "zoomed out fully", { (kRightMost - kLeftMost) / kPictureWidth, -kInset, kLeftMost, kRightMost }, 0, 40, 40 },
        // Below a tenth of a second the start is the item's beginning; the length is taken after.
        { "start of 75 ms", { 1, -kInset, 15, kRightMost }, 0, 7.4, 7.4 },
        { "start of exactly a tenth", { 1, -kInset, 16, kRightMost }, 0.1, 7.4, 7.3 },
        { "pulled past the start", { 1, -40, kLeftMost, kRightMost }, 0, 6.7, 6.7 },
    };
    for (const auto& c : cases) {
        const auto selection = c.strip.scale().selection(c.strip.offset, c.strip.left, c.strip.right);
        expectSame(selection.start, c.start, std::string(c.name) + ": start");
        expectSame(selection.end, c.end, std::string(c.name) + ": end");
        expectSame(selection.length(), c.length, std::string(c.name) + ": length");
        EXPECT_TRUE(selection.isKnown()) << c.name;
    }
}

TEST(StripScale, TimesThatCannotBeKnownStayUnknown)
{
    struct {
        const char* name;
        double duration;
        double pictureWidth;
        double offset;
        double start;
        double end;
    } cases[] = {
        // Not a number stays below no clamp: the start is not drawn to zero.
        { "duration not known yet", kNaN, kPictureWidth, -kInset, kNaN, kNaN },
        { "duration not known yet, scrolled", kNaN, kPictureWidth, 40 - kInset, kNaN, kNaN },
        { "a picture of no width", kDuration, 0, -kInset, kNaN, kInfinity },
        { "a picture of no width, scrolled", kDuration, 0, 40 - kInset, kInfinity, kInfinity },
    };
    for (const auto& c : cases) {
        const auto selection = StripScale::forDuration(c.duration, c.pictureWidth).selection(c.offset, kLeftMost, kRightMost);
        expectSame(selection.start, c.start, std::string(c.name) + ": start");
        expectSame(selection.end, c.end, std::string(c.name) + ": end");
        EXPECT_FALSE(selection.isKnown()) << c.name;
    }

    const auto noItem = StripScale::forDuration(0, kPictureWidth).selection(-kInset, kLeftMost, kRightMost);
    EXPECT_EQ(noItem.start, 0);
    EXPECT_EQ(noItem.end, 0);
    EXPECT_TRUE(noItem.isKnown()) << "an empty selection is a known one";

    struct {
        double start;
        double end;
        bool known;
    } ends[] = {
        { 0, 7.4, true },
        { kNaN, 7.4, false },
        { 0, kNaN, false },
        { 0, kInfinity, false },
        { -kInfinity, 0, false },
    };
    for (const auto& e : ends)
        EXPECT_EQ((StripScale::Selection { e.start, e.end }.isKnown()), e.known) << e.start << " to " << e.end;
}

TEST(StripScale, TheProgressLineCrossesTheSelectionInItsTicks)
{
    struct {
        const char* name;
        Placement strip;
        double step;
    } cases[] = {
        // A tick is 0.1 s; at 25 ms a point that is 4 points, wherever the thumbs are.
        { "zoom 1", { 1, -kInset, kLeftMost, kRightMost }, 4 },
        { "zoom 1, thumbs in and scrolled", { 1, 300, 50, 200 }, 4 },
        { "zoomed in five times", { 5, 580, kLeftMost, kRightMost }, 20 },
        // The time between the thumbs is taken before the start's clamp: 293 points in 293
        // points' time, not in the 7.4 s that the labels show.
        { "start of 75 ms", { 1, -kInset, 15, kRightMost }, 4 },
        { "thumbs together", { 1, -kInset, 100, 100 }, kNaN },
    };
    for (const auto& c : cases)
        expectSame(c.strip.scale().progressStep(c.strip.offset, c.strip.left, c.strip.right, kTick), c.step, c.name);

    const double unknown = StripScale::forDuration(kNaN, kPictureWidth).progressStep(-kInset, kLeftMost, kRightMost, kTick);
    EXPECT_TRUE(std::isnan(unknown)) << "duration not known yet: " << unknown;
}

}
