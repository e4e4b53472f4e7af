#include "platform/media/FileAudioInput.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/foundation/Log.h"

namespace av {

std::shared_ptr<FileAudioInput> FileAudioInput::create(std::filesystem::path hostFile)
{
    return std::shared_ptr<FileAudioInput>(new FileAudioInput(std::move(hostFile)));
}

FileAudioInput::FileAudioInput(std::filesystem::path hostFile)
    : m_file(std::move(hostFile))
{
}

FileAudioInput::~FileAudioInput() = default;

std::optional<ns::Error> FileAudioInput::open(const AudioDeviceFormat& format, CaptureCallback capture)
{
    stop();
    m_format = format;
    m_capture = std::move(capture);
    m_captured = 0;
    m_planes.assign(format.channels, {});
    if (auto error = rewind())
        return error;
    m_pacer = std::make_unique<AudioClockPacer>(format.sampleRate, [this](std::size_t frames) { captureDue(frames); });
    return std::nullopt;
}

std::optional<ns::Error> FileAudioInput::rewind()
{
    AudioDecoderRequest request;
    request.source = m_file;
    request.sampleRate = m_format.sampleRate;
    request.channels = m_format.channels;
    auto decoder = std::make_unique<AudioDecoder>(std::move(request));
    if (auto error = decoder->open()) {
        m_decoder.reset();
        return error;
    }
    m_decoder = std::move(decoder);
    return std::nullopt;
}

void FileAudioInput::start()
{
    if (m_pacer)
        m_pacer->start();
}

void FileAudioInput::stop()
{
    if (m_pacer)
        m_pacer->stop();
}

bool FileAudioInput::isRunning() const
{
    return m_pacer && m_pacer->isRunning();
}

std::int64_t FileAudioInput::framesCaptured()
{
    if (m_pacer)
        m_pacer->catchUp();
    return m_captured;
}

std::string FileAudioInput::name() const
{
    return fmt::format("file {}", m_file.string());
}

void FileAudioInput::captureDue(std::size_t frames)
{
    const int count = static_cast<int>(frames);
    for (auto& plane : m_planes)
        plane.assign(frames, 0.0f);
    std::vector<float*> planes;
    for (auto& plane : m_planes)
        planes.push_back(plane.data());

    // Fills the piece, starting the file over at its end. A file that gives nothing even from
    // its start (or cannot be read any more) leaves the rest of the piece silent.
    int filled = 0;
    bool rewound = false;
    while (filled < count && m_decoder) {
        int got = 0;
        if (auto error = m_decoder->read(planes.data(), count - filled, got)) {
            ns::logf("Audio input: {} could not be read: {}", m_file.string(), error->localizedDescription());
            m_decoder.reset();
            break;
        }
        filled += got;
        for (auto*& plane : planes)
            plane += got;
        if (got > 0) {
            rewound = false;
            continue;
        }
        if (rewound || rewind())
            break;
        rewound = true;
    }

    m_interleaved.resize(m_format.samples(frames));
    for (std::size_t n = 0; n < frames; ++n) {
        for (std::size_t c = 0; c < m_planes.size(); ++c)
            m_interleaved[n * m_planes.size() + c] = m_planes[c][n];
    }
    m_capture(m_interleaved.data(), frames);
    m_captured += static_cast<std::int64_t>(frames);
}

}
