#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/media/AudioClockPacer.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioInput.h"

namespace av {

// An audio file served as the microphone, in step with ns::Clock (see AudioClockPacer): the file
// is decoded and converted to the device format as the clock moves, and starts over when it
// ends, so the input never runs dry, as a microphone would not. The capture callback runs on the
// main thread. Main thread only.
class FileAudioInput final : public AudioInput {
public:
    static std::shared_ptr<FileAudioInput> create(std::filesystem::path hostFile);
    ~FileAudioInput() override;

    // Fails when the file cannot be opened or holds no audio.
    std::optional<ns::Error> open(const AudioDeviceFormat& format, CaptureCallback capture) override;
    void start() override;
    void stop() override;
    bool isRunning() const override;
    std::int64_t framesCaptured() override;
    std::string name() const override;

    const std::filesystem::path& file() const { return m_file; }

protected:
    explicit FileAudioInput(std::filesystem::path hostFile);

private:
    void captureDue(std::size_t frames);
    std::optional<ns::Error> rewind();

    std::filesystem::path m_file;
    AudioDeviceFormat m_format;
    CaptureCallback m_capture;
    std::unique_ptr<AudioDecoder> m_decoder;
    std::unique_ptr<AudioClockPacer> m_pacer; // made by open
    std::int64_t m_captured = 0;
    std::vector<std::vector<float>> m_planes;
    std::vector<float> m_interleaved;
};

}
