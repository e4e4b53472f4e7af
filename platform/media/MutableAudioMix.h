#pragma once

#include <memory>
#include <vector>

#include "platform/media/AudioMix.h"

namespace av {

// An audio mix that is built up: its list of input parameters is set as a whole. Main thread only.
class MutableAudioMix : public AudioMix {
public:
    static std::shared_ptr<MutableAudioMix> audioMix();

    void setInputParameters(std::vector<std::shared_ptr<AudioMixInputParameters>> inputParameters);

protected:
    MutableAudioMix() = default;
};

}
