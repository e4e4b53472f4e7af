#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaError.h"

namespace av {

struct AudioExportRequest {
    // What to decode: the source (host path), its tracks and their volumes, the stretch of its
    // timeline, and the output's sample rate and channel count.
    AudioDecoderRequest audio;
    std::filesystem::path output; // host path; must not exist yet
    std::string muxer = "ipod"; // FFmpeg's muxer: "ipod" (M4A), "mov", "mp4"
    std::int64_t bitRate = 256000; // of the AAC-LC encoding
    int threads = 0; // encoders that may run at once; 0: one per core (see ParallelAACEncoder)
    // Copies the audio streams' packets as they are, each to a track of its own, instead of
    // decoding and encoding: volumes, rate, channels and bit rate do not apply.
    bool passthrough = false;
    std::vector<std::pair<std::string, std::string>> containerMetadata; // FFmpeg keys: "title", "artist"
    // The ID3 tag of the audio written, made once its length (in seconds) is known; written in
    // an ID32 box after the file's boxes when not empty.
    std::function<ns::Bytes(double writtenSeconds)> id3Tag;
    bool fastStart = false; // movie box ahead of the media data
};

// Encodes the stretch of a source that an AudioDecoder delivers (its audio tracks at their
// volumes, mixed down) as AAC-LC and writes the file with its metadata; or copies the stretch's
// packets. Streams from a seek to the stretch: memory does not grow with the source's length,
// and only the stretch (with the decoders' pre-roll) is decoded. The encoding runs on several
// threads, all ended before run() returns.
class AudioExporter {
public:
    // Whether the muxer can hold every audio stream of the source as it is (for a copy).
    static bool canCopyAudioStreams(const std::filesystem::path& source, const std::string& muxer);

    // How far a source may end before the stretch's end: the rounding of a duration to whole
    // points of the editor's strip or to whole frames of a decoder, not missing audio.
    static constexpr double kShortfallAllowed = 0.1;

    enum class Outcome { Completed,
        Failed,
        Cancelled };
    struct Result {
        Outcome outcome = Outcome::Completed;
        std::optional<ns::Error> error; // set when failed
        // Where the encoding passed from one encoder to the next (ParallelAACEncoder's seams), for
        // measuring the quality there; none for a copy.
        std::vector<std::int64_t> seams;
    };

    // Runs the whole export on the calling thread (an export's worker). `cancelled` is polled
    // between frames; `onProgress` receives the share done (0 to 1). A source that ends before
    // the stretch does (by more than kShortfallAllowed) fails the export. A failed or cancelled
    // export leaves no output file behind.
    static Result run(const AudioExportRequest& request, const std::atomic<bool>& cancelled,
        const std::function<void(float)>& onProgress = {});
};

}
