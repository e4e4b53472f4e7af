/*
 * Computes a track's volume over time from its ramp list, which is sorted by start.
 * indexOfChangeAt finds the change in effect with a linear scan. The per-sample walk starts from
 * that change and only moves forward, so a run of samples costs one search. The single-time
 * lookups are built on that walk.
 */
#include "platform/media/AudioMixInputParameters.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

// Adds only a constructor, which gives copy a concrete type that can set the protected fields.
class FrozenAudioMixInputParameters final : public AudioMixInputParameters {
public:
    FrozenAudioMixInputParameters(std::int32_t trackID, std::vector<VolumeRamp> ramps)
    {
        m_trackID = trackID;
        m_ramps = std::move(ramps);
    }
};

}

std::optional<std::size_t> AudioMixInputParameters::indexOfChangeAt(double seconds) const
{
    // Last change whose start is not after `seconds`.
    std::optional<std::size_t> found;
    // The scan stops at the first start later than `seconds`, which is correct only because the
    // ramps are sorted by start.
    for (std::size_t i = 0; i < m_ramps.size() && m_ramps[i].timeRange.start.seconds() <= seconds; ++i)
        found = i;
    return found;
}

float AudioMixInputParameters::volumeAtSeconds(double seconds) const
{
    float volume = 1.0f;
    volumesAtSeconds(seconds, 1.0, std::span(&volume, 1));
    return volume;
}

void AudioMixInputParameters::volumesAtSeconds(double start, double rate, std::span<float> volumes) const
{
    // A NaN start fills every slot with 1.0, the same as the volume before the first change.
    if (std::isnan(start)) {
        std::fill(volumes.begin(), volumes.end(), 1.0f);
        return;
    }
    auto index = indexOfChangeAt(start);
    // The change in effect, in seconds, and the one after it.
    double rampStart = 0.0;
    double rampLength = 0.0;
    std::size_t next = 0;
    double nextStart = 0.0;
    const auto enter = [&] {
        if (index) {
            rampStart = m_ramps[*index].timeRange.start.seconds();
            rampLength = m_ramps[*index].timeRange.duration.seconds();
        }
        next = index ? *index + 1 : 0;
        if (next < m_ramps.size())
            nextStart = m_ramps[next].timeRange.start.seconds();
    };
    enter();
    for (std::size_t n = 0; n < volumes.size(); ++n) {
        const double seconds = start + static_cast<double>(n) / rate;
        // This is a loop because, with widely spaced samples, one step can pass several starts,
        // and each later start takes over.
        while (next < m_ramps.size() && nextStart <= seconds) {
            index = next;
            enter();
        }
        if (!index) {
            volumes[n] = 1.0f;
            continue;
        }
        const VolumeRamp& ramp = m_ramps[*index];
        // A ramp of zero length, or a time at or past its end, holds endVolume.
        if (!(rampLength > 0.0) || seconds >= rampStart + rampLength) {
            volumes[n] = ramp.endVolume;
            continue;
        }
        // A ramp from 0.0 to 1.0 that starts at 2 s and lasts 4 s gives fraction 0.25 at 3 s, so
        // the volume is 0.25.
        const double fraction = (seconds - rampStart) / rampLength;
        volumes[n] = static_cast<float>(ramp.startVolume + (ramp.endVolume - ramp.startVolume) * fraction);
    }
}

float AudioMixInputParameters::volumeAtTime(const Time& time) const
{
    return volumeAtSeconds(time.seconds());
}

std::optional<VolumeRamp> AudioMixInputParameters::getVolumeRampForTime(const Time& time) const
{
    if (!time.isNumeric())
        return std::nullopt;
    const double seconds = time.seconds();
    const auto index = indexOfChangeAt(seconds);
    if (!index)
        return std::nullopt;
    const VolumeRamp& ramp = m_ramps[*index];
    if (ramp.timeRange.containsTime(time))
        return ramp;
    // Past the ramp's end, the end volume holds as a flat ramp until the next change starts.
    const Time heldFrom = ramp.timeRange.end();
    const Time heldUntil = *index + 1 < m_ramps.size() ? m_ramps[*index + 1].timeRange.start : Time::positiveInfinity();
    return VolumeRamp { ramp.endVolume, ramp.endVolume, TimeRange::fromTimeToTime(heldFrom, heldUntil) };
}

std::shared_ptr<AudioMixInputParameters> AudioMixInputParameters::copy() const
{
    return std::make_shared<FrozenAudioMixInputParameters>(m_trackID, m_ramps);
}

}
