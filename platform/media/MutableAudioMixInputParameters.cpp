/*
 * Builds audio mix input parameters: a track ID and a list of volume ramps kept sorted by start
 * time, with each setter funnelling through insert.
 */
#include "platform/media/MutableAudioMixInputParameters.h"

#include <algorithm>

#include "platform/media/AssetTrack.h"

namespace av {

namespace {

struct MakeShared : MutableAudioMixInputParameters { };

}

std::shared_ptr<MutableAudioMixInputParameters> MutableAudioMixInputParameters::audioMixInputParameters()
{
    return std::make_shared<MakeShared>();
}

std::shared_ptr<MutableAudioMixInputParameters> MutableAudioMixInputParameters::audioMixInputParametersWithTrack(
    const std::shared_ptr<AssetTrack>& track)
{
    auto parameters = audioMixInputParameters();
    if (track)
        parameters->setTrackID(track->trackID());
    return parameters;
}

// A point change is stored as a ramp of zero duration with equal start and end volume.
void MutableAudioMixInputParameters::setVolumeAtTime(float volume, const Time& time)
{
    if (!time.isNumeric())
        return;
    insert(VolumeRamp { volume, volume, TimeRange::make(time, Time::zero()) });
}

void MutableAudioMixInputParameters::setVolumeRampFromStartVolumeToEndVolumeTimeRange(
    float startVolume, float endVolume, const TimeRange& timeRange)
{
    if (!timeRange.isValid() || !timeRange.start.isNumeric() || !timeRange.duration.isNumeric())
        return;
    insert(VolumeRamp { startVolume, endVolume, timeRange });
}

// Keeps m_ramps sorted by start time; a ramp whose start equals an existing one's replaces it.
// With ramps at 0 s and 5 s, a new ramp at 2 s goes between them, and another at 5 s overwrites
// the old one.
void MutableAudioMixInputParameters::insert(VolumeRamp ramp)
{
    const auto startsBefore = [](const VolumeRamp& a, const VolumeRamp& b) { return a.timeRange.start < b.timeRange.start; };
    auto at = std::lower_bound(m_ramps.begin(), m_ramps.end(), ramp, startsBefore);
    if (at != m_ramps.end() && at->timeRange.start == ramp.timeRange.start)
        *at = ramp;
    else
        m_ramps.insert(at, ramp);
}

}
