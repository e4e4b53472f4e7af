#pragma once

#include <optional>
#include <string>

#include <SDL.h>

#include "platform/foundation/Error.h"
#include "platform/media/AudioDeviceFormat.h"

namespace av::sdl {

// Brings up SDL's audio subsystem once per process (with the driver that SDL_AUDIODRIVER names,
// or SDL's own choice); an error when no driver starts. Thread-safe.
std::optional<ns::Error> initAudio();

// The name of the driver in use, or "none".
std::string driverName();

// One open SDL audio device, the default output or capture device, taking exactly the format it
// was opened with (SDL converts to and from the device's own) in 32-bit float. It starts paused.
// Closing waits for SDL's audio thread, so the callback never outlives the device.
class Device {
public:
    Device() = default;
    ~Device() { close(); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Zero and an error when the device does not answer.
    std::optional<ns::Error> open(bool capture, const AudioDeviceFormat& format, SDL_AudioCallback callback, void* userdata);
    void close();
    bool isOpen() const { return m_id != 0; }

    // Pausing takes the device's lock, which SDL's thread holds around the callback: once
    // paused, the callback is not running.
    void setRunning(bool running);
    bool isRunning() const { return m_running; }

private:
    SDL_AudioDeviceID m_id = 0;
    bool m_running = false;
};

}
