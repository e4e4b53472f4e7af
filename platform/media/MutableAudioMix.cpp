/*
 * Creates mutable audio mixes and replaces their input parameter list as a whole.
 */
#include "platform/media/MutableAudioMix.h"

namespace av {

namespace {

// A derived type whose constructor is public lets make_shared reach the protected one.
struct MakeShared : MutableAudioMix { };

}

std::shared_ptr<MutableAudioMix> MutableAudioMix::audioMix()
{
    return std::make_shared<MakeShared>();
}

void MutableAudioMix::setInputParameters(std::vector<std::shared_ptr<AudioMixInputParameters>> inputParameters)
{
    m_inputParameters = std::move(inputParameters);
}

}
