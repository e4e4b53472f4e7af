/*
 * Checks the volume envelope that MutableAudioMixInputParameters builds from point settings and
 * linear ramps, and that MutableAudioMix looks up parameters by track and copies them. Times are
 * built at nanosecond resolution from seconds, and most tests share one envelope: silence from 0
 * s, a rise over 10–14.8 s, and a fall over 34.6–40 s. Volumes are read one time at a time, in
 * runs at a given rate, and as the ramp covering a time. Before the first setting the volume is
 * 1.0, and after the last one the final value holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "platform/media/MutableAudioMix.h"
#include "platform/media/MutableAudioMixInputParameters.h"

namespace {

using av::Time;
using av::TimeRange;

// Uses a 1e9 timescale, so 12.4 s becomes 12400000000/1000000000.
Time seconds(double s) { return Time::make(static_cast<std::int64_t>(s * 1e9), 1000000000); }

TimeRange fromTo(double start, double end) { return TimeRange::fromTimeToTime(seconds(start), seconds(end)); }

// A fade-in over [10, 14.8] s after silence from 0, and a fade-out over [34.6, 40] s: the ramps
// that an editor puts on a 30 s selection starting at 10 s.
std::shared_ptr<av::MutableAudioMixInputParameters> fadedParameters()
{
    auto parameters = av::MutableAudioMixInputParameters::audioMixInputParameters();
    parameters->setVolumeAtTime(0.0f, Time::make(0, 1));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f, fromTo(10.0, 14.8));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(1.0f, 0.0f, fromTo(34.6, 40.0));
    return parameters;
}

TEST(AudioMixInputParameters, VolumeFollowsSettingsAndRamps)
{
    const auto parameters = fadedParameters();
    // Each ramp is linear: at 12.4 s the rise is (12.4 − 10) / 4.8 = 0.5 of the way up. At 39.46 s
    // the fall is (39.46 − 34.6) / 5.4 = 0.9 of the way down, which leaves 0.1.
    const struct {
        double time;
        float volume;
    } cases[] = {
        { -1.0, 1.0f }, // before the first setting
        { 0.0, 0.0f },
        { 5.0, 0.0f }, // the set volume holds
        { 10.0, 0.0f }, // ramp start
        { 12.4, 0.5f }, // half way up
        { 14.8, 1.0f }, // ramp end
        { 20.0, 1.0f }, // held between the ramps
        { 34.6, 1.0f },
        { 37.3, 0.5f }, // half way down
        { 39.46, 0.1f },
        { 40.0, 0.0f },
        { 1000.0, 0.0f }, // the last value holds
    };
    for (const auto& c : cases) {
        // Both the Time and the seconds entry points must agree at every case.
        EXPECT_NEAR(parameters->volumeAtTime(seconds(c.time)), c.volume, 1e-5) << "at " << c.time << " s";
        EXPECT_NEAR(parameters->volumeAtSeconds(c.time), c.volume, 1e-5) << "at " << c.time << " s";
    }
}

// A run of volumes, as a decoder asks for them, is the volume at each of its times: from before
// the first setting, over both ramps and the held stretches, to after the last.
TEST(AudioMixInputParameters, RunsOfVolumesAreTheVolumesAtEachTime)
{
    const auto parameters = fadedParameters();
    const struct {
        double start;
        double rate;
        std::size_t count;
    } runs[] = { { -2.0, 10.0, 450 }, { 12.3, 1000.0, 4000 }, { 34.0, 44100.0, 300000 }, { 40.0, 100.0, 50 }, { 5.0, 0.5, 30 } };
    for (const auto& run : runs) {
        SCOPED_TRACE(fmt::format("from {} s at {} a second", run.start, run.rate));
        // Prefilling with −1 makes any slot that volumesAtSeconds leaves unwritten count as
        // differing.
        std::vector<float> volumes(run.count, -1.0f);
        parameters->volumesAtSeconds(run.start, run.rate, volumes);
        std::size_t differing = 0;
        for (std::size_t n = 0; n < run.count; ++n)
            differing += std::fabs(volumes[n] - parameters->volumeAtSeconds(run.start + static_cast<double>(n) / run.rate)) > 1e-6f;
        EXPECT_EQ(differing, 0u);
    }
    std::vector<float> volumes(3, -1.0f);
    // A NaN start fills the run with 1.0, the same volume given before any setting.
    parameters->volumesAtSeconds(std::numeric_limits<double>::quiet_NaN(), 100.0, volumes);
    EXPECT_EQ(volumes, std::vector<float>(3, 1.0f));
}

TEST(AudioMixInputParameters, WithoutSettingsFullVolumeAndNoRamp)
{
    const auto parameters = av::MutableAudioMixInputParameters::audioMixInputParameters();
    EXPECT_EQ(parameters->trackID(), 0);
    EXPECT_FLOAT_EQ(parameters->volumeAtTime(seconds(3.0)), 1.0f);
    // With no settings there is no ramp at all, not even a flat one.
    EXPECT_FALSE(parameters->getVolumeRampForTime(seconds(3.0)));
}

TEST(AudioMixInputParameters, RampForTimeGivesRampOrHeldStretch)
{
    const auto parameters = fadedParameters();
    const auto positiveInfinity = Time::positiveInfinity();

    EXPECT_FALSE(parameters->getVolumeRampForTime(seconds(-0.5)));
    // No ramp is given before the first setting or at an invalid time.
    EXPECT_FALSE(parameters->getVolumeRampForTime(Time::invalid()));

    const struct {
        double time;
        av::VolumeRamp expected;
    } cases[] = {
        { 5.0, { 0.0f, 0.0f, TimeRange::fromTimeToTime(Time::make(0, 1), seconds(10.0)) } },
        { 12.0, { 0.0f, 1.0f, fromTo(10.0, 14.8) } },
        { 20.0, { 1.0f, 1.0f, fromTo(14.8, 34.6) } },
        { 36.0, { 1.0f, 0.0f, fromTo(34.6, 40.0) } },
        { 45.0, { 0.0f, 0.0f, TimeRange::make(seconds(40.0), positiveInfinity) } },
    };
    for (const auto& c : cases) {
        const auto ramp = parameters->getVolumeRampForTime(seconds(c.time));
        ASSERT_TRUE(ramp) << "at " << c.time << " s";
        EXPECT_EQ(*ramp, c.expected) << "at " << c.time << " s: " << ramp->timeRange.description();
    }
}

TEST(AudioMixInputParameters, LaterStartWinsAndSameStartReplaces)
{
    auto parameters = av::MutableAudioMixInputParameters::audioMixInputParameters();
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f, fromTo(0.0, 10.0));
    parameters->setVolumeAtTime(0.25f, seconds(5.0));
    // Inside the 0–10 s ramp, 4 s is 0.4 of the way from 0 to 1, because the later setting at 5 s
    // does not apply before 5 s.
    EXPECT_NEAR(parameters->volumeAtSeconds(4.0), 0.4f, 1e-6); // inside the ramp
    EXPECT_FLOAT_EQ(parameters->volumeAtSeconds(7.0), 0.25f);

    // A second setting at the same 5 s replaces the first rather than adding a third entry, which
    // leaves the ramp plus one setting.
    parameters->setVolumeAtTime(0.75f, seconds(5.0));
    EXPECT_EQ(parameters->volumeRamps().size(), 2u);
    EXPECT_FLOAT_EQ(parameters->volumeAtSeconds(7.0), 0.75f);
}

TEST(AudioMixInputParameters, IgnoresTimesThatAreNotNumbers)
{
    auto parameters = av::MutableAudioMixInputParameters::audioMixInputParameters();
    // Invalid or infinite times, and ranges that are invalid, have a negative second value or are
    // infinite, are all dropped without effect.
    parameters->setVolumeAtTime(0.0f, Time::invalid());
    parameters->setVolumeAtTime(0.0f, Time::positiveInfinity());
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f, TimeRange::invalid());
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f, TimeRange::make(seconds(2.0), seconds(-1.0)));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(
        0.0f, 1.0f, TimeRange::make(seconds(2.0), Time::positiveInfinity()));
    EXPECT_TRUE(parameters->volumeRamps().empty());
    EXPECT_FLOAT_EQ(parameters->volumeAtSeconds(std::numeric_limits<double>::quiet_NaN()), 1.0f);
}

TEST(AudioMixInputParameters, ZeroLengthRampStepsToEndVolume)
{
    auto parameters = av::MutableAudioMixInputParameters::audioMixInputParameters();
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(1.0f, 0.0f, fromTo(3.0, 3.0));
    // A ramp from 3 s to 3 s acts as a step: it holds the start volume until 3 s and the end
    // volume from then on.
    EXPECT_FLOAT_EQ(parameters->volumeAtSeconds(2.999), 1.0f);
    EXPECT_FLOAT_EQ(parameters->volumeAtSeconds(3.0), 0.0f);
    EXPECT_FLOAT_EQ(parameters->volumeAtSeconds(4.0), 0.0f);
}

TEST(AudioMix, FindsParametersByTrackAndCopiesDeeply)
{
    auto first = fadedParameters();
    first->setTrackID(1);
    auto second = av::MutableAudioMixInputParameters::audioMixInputParameters();
    second->setTrackID(2);
    second->setVolumeAtTime(0.5f, Time::zero());

    auto mix = av::MutableAudioMix::audioMix();
    mix->setInputParameters({ first, second });
    // copy() must be deep, so later changes to the mix or to its parameter objects do not reach
    // frozen.
    const auto frozen = mix->copy();

    ASSERT_EQ(frozen->inputParameters().size(), 2u);
    // Track 2's setting of 0.5 at time zero holds through 8 s.
    EXPECT_EQ(frozen->inputParametersForTrackID(2)->volumeAtSeconds(8.0), 0.5f);
    EXPECT_EQ(frozen->inputParametersForTrackID(1)->volumeAtSeconds(12.4), mix->inputParametersForTrackID(1)->volumeAtSeconds(12.4));
    EXPECT_FALSE(frozen->inputParametersForTrackID(3));

    // Changes after the copy do not reach it.
    second->setVolumeAtTime(0.0f, seconds(1.0));
    mix->setInputParameters({});
    EXPECT_EQ(frozen->inputParametersForTrackID(2)->volumeAtSeconds(8.0), 0.5f);
    EXPECT_EQ(frozen->inputParameters().size(), 2u);
    EXPECT_FALSE(mix->inputParametersForTrackID(1));
}

}
