#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/AudioMixInputParameters.h"

namespace av {

// One audio stream of a source, mixed in at the volume its parameters give for each moment of
// the source's timeline (full volume without parameters).
struct AudioDecoderTrack {
    int streamIndex = -1;
    std::shared_ptr<const AudioMixInputParameters> volume;
};

struct AudioDecoderRequest {
    std::filesystem::path source; // host path
    std::vector<AudioDecoderTrack> tracks; // none: every audio stream at full volume
    // The stretch of the source's timeline to deliver; an infinite duration runs to the end.
    double startSeconds = 0.0;
    double durationSeconds = std::numeric_limits<double>::infinity();
    int sampleRate = 44100;
    int channels = 2;
};

// Decodes a stretch of a source's audio streams, converts them to planar float at one rate and
// channel count, applies each stream's volume over the source's timeline and mixes them down.
// Streams: seeks ahead of the start by the decoders' pre-roll, so the first sample delivered is
// the one at the start, exactly, and only what is asked for is decoded. One thread at a time.
class AudioDecoder {
public:
    explicit AudioDecoder(AudioDecoderRequest request);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the source and its decoders and seeks to the start. Errors in the media domain:
    // file format not recognised, no audio track, audio that cannot be decoded.
    std::optional<ns::Error> open();

    // Moves up to `maxFrames` mixed frames into `planes` (one array of at least `maxFrames` floats
    // per channel) and sets `frames` to their number: fewer than asked only at the end, where
    // it is 0. Must follow a successful open().
    std::optional<ns::Error> read(float* const* planes, int maxFrames, int& frames);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

}
