#include "platform/media/AudioMixInputParameters.h"

#include <cmath>

namespace av {

namespace {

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
    for (std::size_t i = 0; i < m_ramps.size() && m_ramps[i].timeRange.start.seconds() <= seconds; ++i)
        found = i;
    return found;
}

float AudioMixInputParameters::volumeAtSeconds(double seconds) const
{
    if (std::isnan(seconds))
        return 1.0f;
    const auto index = indexOfChangeAt(seconds);
    if (!index)
        return 1.0f;
    const VolumeRamp& ramp = m_ramps[*index];
    const double start = ramp.timeRange.start.seconds();
    const double length = ramp.timeRange.duration.seconds();
    if (!(length > 0.0) || seconds >= start + length)
        return ramp.endVolume;
    const double fraction = (seconds - start) / length;
    return static_cast<float>(ramp.startVolume + (ramp.endVolume - ramp.startVolume) * fraction);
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
    const Time heldFrom = ramp.timeRange.end();
    const Time heldUntil = *index + 1 < m_ramps.size() ? m_ramps[*index + 1].timeRange.start : Time::positiveInfinity();
    return VolumeRamp { ramp.endVolume, ramp.endVolume, TimeRange::fromTimeToTime(heldFrom, heldUntil) };
}

std::shared_ptr<AudioMixInputParameters> AudioMixInputParameters::copy() const
{
    return std::make_shared<FrozenAudioMixInputParameters>(m_trackID, m_ramps);
}

}
