#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/AudioClockPacer.h"
#include "platform/media/AudioOutput.h"

namespace av {

// An output with no sound: it consumes frames in step with ns::Clock (see AudioClockPacer) and
// throws them away, or keeps them for a test to measure. Under a manual clock it is patient:
// it lets its source finish decoding rather than play a gap, so what it consumes depends on
// the clock alone. Main thread only.
class NullAudioOutput final : public AudioOutput {
public:
    static std::shared_ptr<NullAudioOutput> create();
    ~NullAudioOutput() override;

    std::optional<ns::Error> open(const AudioDeviceFormat& format, RenderCallback render) override;
    void start() override;
    void stop() override;
    bool isRunning() const override;
    std::int64_t framesConsumed() override;
    std::string name() const override;

    // Tests: while on, every frame the device plays is kept, the silence of gaps included.
    void setCapturing(bool capturing);
    // The kept frames, interleaved.
    std::vector<float> capturedSamples() const;
    const AudioDeviceFormat& format() const { return m_format; }

protected:
    NullAudioOutput();

private:
    void play(std::size_t frames);

    AudioDeviceFormat m_format;
    RenderCallback m_render;
    std::unique_ptr<AudioClockPacer> m_pacer; // made by open
    std::int64_t m_consumed = 0;
    std::vector<float> m_buffer;
    bool m_capturing = false;
    mutable std::mutex m_captureLock;
    std::vector<float> m_captured; // guarded by m_captureLock
};

}
