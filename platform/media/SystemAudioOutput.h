#pragma once

#include <atomic>
#include <memory>

#include "platform/media/AudioOutput.h"
#include "platform/media/SDLAudio.h"

namespace av {

// The machine's own output, through SDL2 audio (with SDL_AUDIODRIVER=dummy or disk it runs
// without a sound server). SDL's audio thread calls the render callback; the device never waits
// for it. Thread of the owner: open, start, stop.
class SystemAudioOutput final : public AudioOutput {
public:
    static std::shared_ptr<SystemAudioOutput> create();
    ~SystemAudioOutput() override = default;

    std::optional<ns::Error> open(const AudioDeviceFormat& format, RenderCallback render) override;
    void start() override { m_device.setRunning(true); }
    void stop() override { m_device.setRunning(false); }
    bool isRunning() const override { return m_device.isRunning(); }
    std::int64_t framesConsumed() override { return m_consumed.load(); }
    std::string name() const override;

protected:
    SystemAudioOutput() = default;

private:
    static void callback(void* userdata, Uint8* stream, int length);

    AudioDeviceFormat m_format;
    RenderCallback m_render; // called on SDL's audio thread
    std::atomic<std::int64_t> m_consumed { 0 };
    sdl::Device m_device; // last: closed first, before what its callback uses
};

}
