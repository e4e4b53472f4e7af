#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/media/AudioDeviceFormat.h"

namespace av {

// A device that plays audio. Once opened and started it pulls frames from its render callback,
// on a thread of its own (the system device) or on the main thread in step with ns::Clock (the
// null device), and plays silence for whatever the callback does not deliver.
//
// The render callback fills `out` with up to `frames` interleaved frames and returns how many
// it wrote. `patient` is set by a device that runs in step with a manual clock: such a device
// has all the time it needs, so the callback should wait for frames that are still on their
// way rather than leave a gap; a real device never waits.
//
// open, start and stop are for the thread that owns the device (the main thread for the null
// device, whose pacing runs on the main run loop).
class AudioOutput {
public:
    using RenderCallback = std::function<std::size_t(float* out, std::size_t frames, bool patient)>;

    virtual ~AudioOutput() = default;

    // Prepares the device to play `format` from `render`; an error when the device refuses.
    virtual std::optional<ns::Error> open(const AudioDeviceFormat& format, RenderCallback render) = 0;

    virtual void start() = 0;
    // Stops pulling. When stop returns, the render callback is not running and is not called
    // again until the next start.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // Frames the render callback has delivered since open; the silence of gaps is not counted.
    // A device in step with the clock first plays what has fallen due up to the present.
    virtual std::int64_t framesConsumed() = 0;

    // For the log: "null", "system (pulseaudio)".
    virtual std::string name() const = 0;

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

protected:
    AudioOutput() = default;
};

}
