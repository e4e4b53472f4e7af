/*
 * Checks the editor's fade helpers: fadeInLength and fadeOutLength turn a selection length into
 * ramp lengths, rampTime turns seconds into a nanosecond time, plan places the ramps at the
 * selection's ends, and audioMix turns them into volume ramps on every audio track. The later
 * tests reuse the lengths the first one pins down, so changing a share or cap moves the expected
 * values at every stage.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Editor/FadeRamps.h"

namespace {

TEST(FadeRamps, LengthsFollowSharesAndCaps)
{
    // The fade-in is a 0.16 share of the length capped at 5 s, and the fade-out a 0.18 share
    // capped at 5.5 s. For example, 31.25 × 0.16 = 5 is where the fade-in reaches its cap, while
    // at 31 the fade-out is already capped because 31 × 0.18 = 5.58. Values are compared exactly.
    struct {
        double length;
        double fadeIn;
        double fadeOut;
    } cases[] = {
        { 1, 0.1599999964237213, 0.18000000715255737 },
        { 10, 1.5999999046325684, 1.8000000715255737 },
        { 20, 3.1999998092651367, 3.6000001430511475 },
        { 30, 4.799999713897705, 5.400000095367432 },
        { 31, 4.960000038146973, 5.5 },
        { 31.25, 5.0, 5.5 },
        { 40, 5.0, 5.5 },
        { 600, 5.0, 5.5 },
        { 0, 0.0, 0.0 },
    };
    for (auto& c : cases) {
        EXPECT_EQ(FadeRamps::fadeInLength(c.length), c.fadeIn) << c.length;
        EXPECT_EQ(FadeRamps::fadeOutLength(c.length), c.fadeOut) << c.length;
    }
}

TEST(FadeRamps, RampTimesAreTruncatedNanoseconds)
{
    // 12.3456789012 s becomes 12,345,678,901 ns: digits past the ninth decimal are dropped, not
    // rounded.
    auto t = FadeRamps::rampTime(12.3456789012);
    EXPECT_EQ(t.value, 12'345'678'901);
    EXPECT_EQ(t.timescale, 1'000'000'000);
}

TEST(FadeRamps, TimesThatAreNotNumbersOrDoNotFitGiveTimesThatAreNotNumbersEither)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(FadeRamps::rampTime(nan).isValid());
    EXPECT_TRUE(FadeRamps::rampTime(inf).isPositiveInfinity());
    EXPECT_TRUE(FadeRamps::rampTime(-inf).isNegativeInfinity());
    EXPECT_TRUE(FadeRamps::rampTime(1e12).isPositiveInfinity()) << "more nanoseconds than 64 bits hold";
    EXPECT_TRUE(FadeRamps::rampTime(-1e12).isNegativeInfinity());
    // plan still returns both ramps for a NaN selection, each carrying an invalid time.
    auto plan = FadeRamps::plan(nan, nan, true, true);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->fadeIn->isValid());
    EXPECT_FALSE(plan->fadeOut->isValid());
}

TEST(FadeRamps, PlanLaysRampsAtTheSelectionEnds)
{
    // A 30 s selection: the fade-in starts at 12.5 s and lasts fadeInLength(30); the fade-out
    // lasts fadeOutLength(30) and ends at 42.5 s.
    auto both = FadeRamps::plan(12.5, 42.5, true, true);
    ASSERT_TRUE(both);
    ASSERT_TRUE(both->fadeIn);
    ASSERT_TRUE(both->fadeOut);
    EXPECT_EQ(both->fadeIn->start.value, 12'500'000'000);
    EXPECT_EQ(both->fadeIn->end().value, FadeRamps::rampTime(12.5 + 4.799999713897705).value);
    EXPECT_EQ(both->fadeOut->start.value, FadeRamps::rampTime(42.5 - 5.400000095367432).value);
    EXPECT_EQ(both->fadeOut->end().value, 42'500'000'000);

    auto inOnly = FadeRamps::plan(0, 10, true, false);
    ASSERT_TRUE(inOnly);
    EXPECT_TRUE(inOnly->fadeIn);
    EXPECT_FALSE(inOnly->fadeOut);

    // With both toggles off there is no plan at all.
    EXPECT_FALSE(FadeRamps::plan(0, 10, false, false));

    // A zero-length selection still yields both ramps, each of zero duration.
    auto empty = FadeRamps::plan(7, 7, true, true);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->fadeIn->duration.value, 0);
    EXPECT_EQ(empty->fadeOut->duration.value, 0);
}

}

#include "platform/media/AssetTrack.h"
#include "platform/media/AudioMix.h"
#include "platform/media/AudioMixInputParameters.h"

namespace {

std::shared_ptr<av::AssetTrack> audioTrack(std::int32_t id)
{
    av::AssetTrack::Properties properties;
    properties.trackID = id;
    properties.mediaType = "soun";
    return av::AssetTrack::trackWithProperties({}, properties);
}

float volumeAt(const av::AudioMixInputParameters& input, double seconds)
{
    return input.volumeAtTime(av::Time::makeWithSeconds(seconds, 1'000'000'000));
}

TEST(FadeRamps, MixShapesEveryTrackTheSameWay)
{
    auto mix = FadeRamps::audioMix({ audioTrack(1), audioTrack(2) }, 10.0, 40.0, true, true);
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->inputParameters().size(), 2u);
    EXPECT_EQ(mix->inputParameters()[0]->trackID(), 1);
    EXPECT_EQ(mix->inputParameters()[1]->trackID(), 2);
    // Fade-in over 4.8 s from 10 s, fade-out over 5.4 s up to 40 s.
    for (auto& input : mix->inputParameters()) {
        EXPECT_FLOAT_EQ(volumeAt(*input, 0.0), 0.0f);
        EXPECT_FLOAT_EQ(volumeAt(*input, 9.9), 0.0f);
        // 12.4 s is halfway through the 4.8 s fade-in from 10 s, and 37.3 s is halfway through the
        // 5.4 s fade-out from 34.6 s.
        EXPECT_NEAR(volumeAt(*input, 12.4), 0.5f, 0.01f);
        EXPECT_FLOAT_EQ(volumeAt(*input, 20.0), 1.0f);
        // 34.5 s lies just before the fade-out begins at 40 − 5.4 = 34.6 s.
        EXPECT_FLOAT_EQ(volumeAt(*input, 34.5), 1.0f);
        EXPECT_NEAR(volumeAt(*input, 37.3), 0.5f, 0.01f);
        EXPECT_FLOAT_EQ(volumeAt(*input, 40.5), 0.0f);
    }
}

TEST(FadeRamps, FadeOutOnlyKeepsFullVolumeBeforeIt)
{
    auto mix = FadeRamps::audioMix({ audioTrack(1) }, 0.0, 10.0, false, true);
    ASSERT_TRUE(mix);
    auto& input = *mix->inputParameters().at(0);
    EXPECT_FLOAT_EQ(volumeAt(input, 0.0), 1.0f);
    // On a 10 s selection the fade-out lasts 1.8 s and starts at 8.2 s, so 8.1 s is still at full
    // volume.
    EXPECT_FLOAT_EQ(volumeAt(input, 8.1), 1.0f);
    EXPECT_FLOAT_EQ(volumeAt(input, 10.0), 0.0f);
}

TEST(FadeRamps, NoMixWhenBothTogglesAreOff)
{
    EXPECT_FALSE(FadeRamps::audioMix({ audioTrack(1) }, 0.0, 10.0, false, false));
}

}
