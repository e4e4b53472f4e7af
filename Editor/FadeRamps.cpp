/*
 * Works out the fades for a selected stretch of audio. Each fade's length is a share of the
 * selection, capped at a fixed number of seconds. The fade's ends become nanosecond times, and
 * those times form a Plan. audioMix lays that Plan on every track as volume ramps. The call path
 * is audioMix, then plan, then fadeInLength and fadeOutLength, then rampTime.
 */
#include "Editor/FadeRamps.h"

#include <cmath>

#include "platform/media/AssetTrack.h"
#include "platform/media/MutableAudioMix.h"
#include "platform/media/MutableAudioMixInputParameters.h"

namespace FadeRamps {

namespace {

constexpr float kFadeInShare = 0.16f;
constexpr double kFadeInCap = 5.0;
constexpr float kFadeOutShare = 0.18f;
constexpr double kFadeOutCap = 5.5;

// The share is a single-precision constant widened for the product; a length under the cap is
// kept in single precision, while the comparison uses the unrounded product.
double shareOf(double length, float share, double cap)
{
    // For a 40 s selection, the fade-in product is about 6.4, so the cap of 5 applies. The
    // fade-out product is about 7.2, so its cap of 5.5 applies. For a 10 s selection the fade-in
    // stays at about 1.6 s.
    double product = length * static_cast<double>(share);
    if (product > cap)
        return cap;
    return static_cast<double>(static_cast<float>(product));
}

}

double fadeInLength(double length) { return shareOf(length, kFadeInShare, kFadeInCap); }

double fadeOutLength(double length) { return shareOf(length, kFadeOutShare, kFadeOutCap); }

av::Time rampTime(double seconds)
{
    // Only a count that 64 bits hold is converted: a NaN or an out-of-range count would be
    // undefined behaviour.
    const double count = std::trunc(seconds * static_cast<double>(kTimescale));
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (std::isnan(count))
        return av::Time::invalid();
    if (count >= kLimit)
        return av::Time::positiveInfinity();
    // Exactly -2^63 still fits in 64 bits, so only counts below it fall to negative infinity. At
    // the top, 2^63 itself does not fit, which is why that test is >=.
    if (count < -kLimit)
        return av::Time::negativeInfinity();
    return av::Time::make(static_cast<std::int64_t>(count), kTimescale);
}

std::optional<Plan> plan(double start, double end, bool fadeIn, bool fadeOut)
{
    if (!fadeIn && !fadeOut)
        return std::nullopt;
    double length = end - start;
    Plan result;
    // With start 2 and end 12 (length 10), the fade-in runs from 2 to about 3.6. The fade-out runs
    // from about 10.2 to 12.
    if (fadeIn)
        result.fadeIn = av::TimeRange::fromTimeToTime(rampTime(start), rampTime(start + fadeInLength(length)));
    if (fadeOut)
        result.fadeOut = av::TimeRange::fromTimeToTime(rampTime(end - fadeOutLength(length)), rampTime(end));
    return result;
}

std::shared_ptr<av::AudioMix> audioMix(const std::vector<std::shared_ptr<av::AssetTrack>>& audioTracks,
    double start, double end, bool fadeIn, bool fadeOut)
{
    auto ramps = plan(start, end, fadeIn, fadeOut);
    if (!ramps)
        return nullptr;
    std::vector<std::shared_ptr<av::AudioMixInputParameters>> parameters;
    for (const auto& track : audioTracks) {
        auto input = av::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(track);
        if (ramps->fadeIn) {
            // Volume is set to 0 at time zero, so the audio before the fade-in range stays silent
            // until the ramp starts.
            input->setVolumeAtTime(0.0f, av::Time::make(0, 1));
            input->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f, *ramps->fadeIn);
        }
        if (ramps->fadeOut)
            input->setVolumeRampFromStartVolumeToEndVolumeTimeRange(1.0f, 0.0f, *ramps->fadeOut);
        // A missing track is given track ID 0.
        input->setTrackID(track ? track->trackID() : 0);
        parameters.push_back(std::move(input));
    }
    auto mix = av::MutableAudioMix::audioMix();
    mix->setInputParameters(std::move(parameters));
    return mix;
}

}
