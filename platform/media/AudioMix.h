#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/AudioMixInputParameters.h"

namespace av {

// How the audio tracks of an item are mixed: one set of input parameters per track that is not
// played at full volume throughout. An immutable value once made; see MutableAudioMix.
class AudioMix {
public:
    virtual ~AudioMix() = default;

    const std::vector<std::shared_ptr<AudioMixInputParameters>>& inputParameters() const { return m_inputParameters; }

    // The first parameters for `trackID`, or null when the mix leaves that track alone.
    std::shared_ptr<AudioMixInputParameters> inputParametersForTrackID(std::int32_t trackID) const;

    // An immutable deep copy: later changes to the mix or its parameters do not reach it.
    std::shared_ptr<AudioMix> copy() const;

protected:
    AudioMix() = default;

    std::vector<std::shared_ptr<AudioMixInputParameters>> m_inputParameters;
};

}
