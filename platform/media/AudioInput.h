#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/media/AudioDeviceFormat.h"

namespace av {

// A device that records audio: the microphone. Once opened and started it hands every frame it
// captures to its capture callback, on a thread of its own (the system device) or on the main
// thread in step with ns::Clock (the file device). open, start and stop are for the thread that
// owns the device (the main thread for the file device).
class AudioInput {
public:
    using CaptureCallback = std::function<void(const float* interleaved, std::size_t frames)>;

    virtual ~AudioInput() = default;

    // Prepares the device to capture `format` into `capture`; an error when the device refuses.
    virtual std::optional<ns::Error> open(const AudioDeviceFormat& format, CaptureCallback capture) = 0;

    virtual void start() = 0;
    // Stops capturing. When stop returns, the capture callback is not running and is not called
    // again until the next start. A device in step with the clock first captures what has
    // fallen due up to the present.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // Frames handed to the capture callback since open. A device in step with the clock first
    // captures what has fallen due up to the present.
    virtual std::int64_t framesCaptured() = 0;

    // For the log: "file /path/to/tone.wav", "system (pulseaudio)".
    virtual std::string name() const = 0;

    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

protected:
    AudioInput() = default;
};

}
