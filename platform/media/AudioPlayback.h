#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioOutput.h"

namespace av {

// Plays one audio file through an audio output, for the player and the audio player. A worker
// thread decodes from the play position on (AudioDecoder: the chosen streams, each at its
// volume over the file's timeline, mixed and converted to the device format) into a ring buffer
// a little ahead of the device, which pulls from it on its own thread; the main thread never
// waits for decoding. The position follows the frames the device has consumed. Seeking, or
// changing the streams or their volumes, drops what is buffered and decodes again from the
// current position. Main thread only.
class AudioPlayback : public std::enable_shared_from_this<AudioPlayback> {
public:
    struct Source {
        std::filesystem::path file; // host path
        std::vector<AudioDecoderTrack> tracks; // none: every audio stream at full volume
        // Where playback ends, in seconds of the file's timeline: the media's own duration,
        // which leaves out an encoder's padding at the end. Not a positive number: unknown.
        double durationSeconds = std::numeric_limits<double>::infinity();
    };

    // Opens an output of the configured kind (AudioDevices). `onEnd` runs on the main thread
    // when the device has played the last frame (successfully: unless decoding failed on the
    // way); playback has stopped at the end by then.
    using EndCallback = std::function<void(bool successfully)>;
    static std::shared_ptr<AudioPlayback> create(Source source, EndCallback onEnd);
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    void play();
    void pause();
    bool isPlaying() const { return m_playing; }

    // Moves the play position (seconds of the file's timeline, from 0), to the exact frame.
    void seek(double seconds);
    // The play position, in frames of the device format from the file's time zero.
    std::int64_t currentFrame();
    double currentSeconds();
    int sampleRate() const;

    // New streams or volumes, heard from the current position on.
    void setTracks(std::vector<AudioDecoderTrack> tracks);

    // A gain over the whole output, 0 to 1.
    void setVolume(float volume);
    float volume() const;

    const std::shared_ptr<AudioOutput>& output() const { return m_output; }

    struct Shared;

protected:
    AudioPlayback(Source source, EndCallback onEnd);

private:
    // Stops the worker, empties the buffer and starts decoding from `frame`.
    void restartAt(std::int64_t frame);
    void stopWorker();
    void drained(std::uint64_t generation, bool successfully);

    Source m_source;
    EndCallback m_onEnd;
    std::shared_ptr<Shared> m_shared; // the buffer, shared with the device and the worker
    std::shared_ptr<AudioOutput> m_output;
    std::thread m_worker;
    bool m_playing = false;
    // The play position is m_anchorFrame plus the frames consumed since m_anchorConsumed.
    std::int64_t m_anchorFrame = 0;
    std::int64_t m_anchorConsumed = 0;
};

}
