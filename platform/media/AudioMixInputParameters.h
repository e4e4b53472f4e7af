#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/Time.h"

namespace av {

// One volume change of a track: a linear ramp from startVolume to endVolume over timeRange. A
// volume set at a single time is a ramp of zero duration whose volumes are equal.
struct VolumeRamp {
    float startVolume = 1.0f;
    float endVolume = 1.0f;
    TimeRange timeRange = TimeRange::zero();

    friend bool operator==(const VolumeRamp&, const VolumeRamp&) = default;
};

// How one track of an asset is mixed: its volume over time, in the asset's own timeline.
// Before the first change the volume is 1.0; inside a ramp it is interpolated linearly; after a
// change the last volume holds until the next one. Where two changes overlap, the one that starts
// later takes over from its start. An immutable value once made; see MutableAudioMixInputParameters.
class AudioMixInputParameters {
public:
    virtual ~AudioMixInputParameters() = default;

    // The persistent ID of the track these parameters apply to; 0 (invalid) when not set.
    std::int32_t trackID() const { return m_trackID; }

    // The volume at `time` (1.0 for a time that is not a number).
    float volumeAtTime(const Time& time) const;
    // The same, for a time in seconds.
    float volumeAtSeconds(double seconds) const;
    // The volumes at `start + n / rate` seconds (rate > 0) for every n below the span's size:
    // what a decoder asks for a run of samples, with one search for the change in effect.
    void volumesAtSeconds(double start, double rate, std::span<float> volumes) const;

    // The ramp in effect at `time`: the ramp that contains it, or, between changes, the held
    // volume as a flat ramp from the end of the last change to the start of the next one (or to
    // positive infinity). None before the first change or for a time that is not a number.
    std::optional<VolumeRamp> getVolumeRampForTime(const Time& time) const;

    // The changes in the order of their start times.
    const std::vector<VolumeRamp>& volumeRamps() const { return m_ramps; }

    // An immutable copy: what a mix, a player item or an export keeps.
    std::shared_ptr<AudioMixInputParameters> copy() const;

protected:
    AudioMixInputParameters() = default;

    // Index of the change in effect at `seconds`, or none before the first.
    std::optional<std::size_t> indexOfChangeAt(double seconds) const;

    std::int32_t m_trackID = 0;
    std::vector<VolumeRamp> m_ramps; // sorted by start time, starts unique
};

}
