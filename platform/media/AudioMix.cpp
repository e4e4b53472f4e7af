/*
 * Looks up a mix's parameters by track and makes deep copies: copy asks each parameter set for its
 * own immutable copy and puts the new list in a local subclass that can set the protected member.
 */
#include "platform/media/AudioMix.h"

namespace av {

namespace {

struct MakeShared : AudioMix {
    explicit MakeShared(std::vector<std::shared_ptr<AudioMixInputParameters>> parameters)
    {
        m_inputParameters = std::move(parameters);
    }
};

}

std::shared_ptr<AudioMixInputParameters> AudioMix::inputParametersForTrackID(std::int32_t trackID) const
{
    for (const auto& parameters : m_inputParameters) {
        // Null entries are skipped, and when a track ID appears twice the earlier entry wins.
        if (parameters && parameters->trackID() == trackID)
            return parameters;
    }
    return nullptr;
}

std::shared_ptr<AudioMix> AudioMix::copy() const
{
    std::vector<std::shared_ptr<AudioMixInputParameters>> copies;
    copies.reserve(m_inputParameters.size());
    for (const auto& parameters : m_inputParameters) {
        if (parameters)
            copies.push_back(parameters->copy());
    }
    return std::make_shared<MakeShared>(std::move(copies));
}

}
