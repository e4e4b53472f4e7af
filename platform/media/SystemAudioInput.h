#pragma once

#include <atomic>
#include <memory>

#include "platform/media/AudioInput.h"
#include "platform/media/SDLAudio.h"

namespace av {

// The machine's own microphone, through SDL2 audio capture. SDL's audio thread calls the capture
// callback. Thread of the owner: open, start, stop.
class SystemAudioInput final : public AudioInput {
public:
    static std::shared_ptr<SystemAudioInput> create();
    ~SystemAudioInput() override = default;

    std::optional<ns::Error> open(const AudioDeviceFormat& format, CaptureCallback capture) override;
    void start() override { m_device.setRunning(true); }
    void stop() override { m_device.setRunning(false); }
    bool isRunning() const override { return m_device.isRunning(); }
    std::int64_t framesCaptured() override { return m_captured.load(); }
    std::string name() const override;

protected:
    SystemAudioInput() = default;

private:
    static void callback(void* userdata, Uint8* stream, int length);

    AudioDeviceFormat m_format;
    CaptureCallback m_capture; // called on SDL's audio thread
    std::atomic<std::int64_t> m_captured { 0 };
    sdl::Device m_device; // last: closed first, before what its callback uses
};

}
