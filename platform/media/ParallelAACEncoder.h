#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"

struct AVCodecParameters;
struct AVPacket;

namespace av {

// Encodes audio as AAC-LC on several threads at the quality of one encoder running through it.
// The audio is cut into segments at frame boundaries, each encoded by an encoder of its own
// that starts a few frames ahead of its segment (so that its psychoacoustic model, its window
// decisions and its rate control have settled when the segment begins) and runs a few frames
// past its end. Two neighbours are joined at a frame where both encoders chose the same long
// window for the frame before it, so that the transform's overlap cancels across the seam as it
// does inside one encoding. The samples come from one source read in order on the calling
// thread: every encoder sees exactly the samples that a single encoder would.
//
// Memory holds a few segments of samples and packets, whatever the audio's length.
class ParallelAACEncoder {
public:
    static constexpr int kMaxThreads = 8;

    struct Settings {
        int sampleRate = 44100;
        int channels = 2;
        std::int64_t bitRate = 256000;
        bool globalHeader = false; // the container keeps the codec's configuration in its header
        // The audio's length in frames when it is known: the work is then spread evenly.
        std::optional<std::int64_t> expectedFrames;
        // Encoders that may run at once; 0: one per core, at most kMaxThreads.
        int threads = 0;
    };

    // Moves up to `maxFrames` frames of planar float samples into `planes` (one array per
    // channel) and sets `frames` to their number: fewer than asked only at the end.
    using Source = std::function<std::optional<ns::Error>(float* const* planes, int maxFrames, int& frames)>;
    // Takes the next packet, its timestamps in samples from the audio's start (the first one
    // starts ahead of zero by the encoder's priming) and its duration set; it may take the
    // packet's data.
    using Sink = std::function<std::optional<ns::Error>(AVPacket& packet)>;

    struct Result {
        std::optional<ns::Error> error; // set when the encoding failed or was cancelled
        std::int64_t frames = 0; // frames of audio read from the source and encoded
        // The packets at which each encoder after the first takes over, in order. Packet k
        // decodes to the samples [(k - 1) * 1024, k * 1024): the overlap of two encoders' blocks
        // is heard in packet k's samples.
        std::vector<std::int64_t> seams;
    };

    // The codec parameters of the encoding (with the configuration that the container keeps).
    static std::optional<ns::Error> codecParameters(const Settings& settings, AVCodecParameters& parameters);

    // Reads the source to its end and encodes it. `sink`, `source` and `onProgress` (the share
    // done, when the length is expected) are called on the calling thread only; `cancelled` is
    // polled between steps. Every thread that it starts has ended when it returns.
    static Result run(const Settings& settings, const Source& source, const Sink& sink, const std::atomic<bool>& cancelled,
        const std::function<void(float)>& onProgress);
};

}
