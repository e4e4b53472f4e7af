#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/Error.h"

namespace av {

// Writes a recording as AAC-LC in an MPEG-4 audio file, without metadata items, encoding on a
// worker thread of its own. While it records, the file is a fragmented MPEG-4 file, written out
// a fragment per second: a process that dies mid-recording leaves a file that plays up to its
// last second. finish() rewrites it as a plain MPEG-4 audio file whose edit list gives the exact
// number of frames recorded (the encoder's priming and padding trimmed).
class AudioRecorderEncoder {
public:
    struct Settings {
        int sampleRate = 44100;
        int channels = 2;
        std::int64_t bitRate = 128000;
    };

    AudioRecorderEncoder() = default;
    ~AudioRecorderEncoder();
    AudioRecorderEncoder(const AudioRecorderEncoder&) = delete;
    AudioRecorderEncoder& operator=(const AudioRecorderEncoder&) = delete;

    // Creates the file (replacing one that is there) and starts the worker.
    std::optional<ns::Error> open(const std::filesystem::path& hostFile, const Settings& settings);
    bool isOpen() const { return m_worker.joinable(); }

    // Queues interleaved frames for encoding. Any thread; never waits for the encoder.
    void append(const float* interleaved, std::size_t frames);

    // Encodes what is queued, ends the file and rewrites it as a plain MPEG-4 file. Waits for the
    // worker, which has at most what the input delivered since it last ran to encode.
    std::optional<ns::Error> finish();

    struct Worker;

private:
    std::filesystem::path m_file;
    Settings m_settings;
    std::thread m_worker;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<float> m_queue; // guarded by m_lock: interleaved frames not yet taken by the worker
    bool m_ending = false; // guarded by m_lock
    std::optional<ns::Error> m_failure; // guarded by m_lock: what stopped the worker
    std::int64_t m_framesQueued = 0; // guarded by m_lock
};

}
