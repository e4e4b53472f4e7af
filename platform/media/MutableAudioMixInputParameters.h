#pragma once

#include <memory>

#include "platform/media/AudioMixInputParameters.h"

namespace av {

class AssetTrack;

// Input parameters that are built up: made for a track, then given volume settings and ramps.
// Main thread only; a mix, player item or export keeps a copy.
class MutableAudioMixInputParameters : public AudioMixInputParameters {
public:
    // Parameters for `track` (its track ID; 0 when the track is null).
    static std::shared_ptr<MutableAudioMixInputParameters> audioMixInputParametersWithTrack(
        const std::shared_ptr<AssetTrack>& track);
    // Parameters for no track yet (track ID 0).
    static std::shared_ptr<MutableAudioMixInputParameters> audioMixInputParameters();

    void setTrackID(std::int32_t trackID) { m_trackID = trackID; }

    // From `time` on the volume is `volume`, until the next change. A time that is not a number
    // is ignored.
    void setVolumeAtTime(float volume, const Time& time);

    // Over `timeRange` the volume goes linearly from `startVolume` to `endVolume`, then holds
    // `endVolume` until the next change. An invalid or non-numeric range is ignored. A change that
    // starts at the same time as an earlier one replaces it.
    void setVolumeRampFromStartVolumeToEndVolumeTimeRange(float startVolume, float endVolume, const TimeRange& timeRange);

protected:
    MutableAudioMixInputParameters() = default;

private:
    void insert(VolumeRamp ramp);
};

}
