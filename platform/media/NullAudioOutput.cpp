/*
 * An audio output with no device: after open, an AudioClockPacer runs at the format's sample rate
 * and calls play with frame counts, and play pulls that many frames from the render callback into
 * a scratch buffer that is dropped or, while capturing, kept. framesConsumed reports the frames
 * the callback delivered. start and stop do nothing until open has made the pacer.
 */
#include "platform/media/NullAudioOutput.h"

#include <algorithm>

#include "platform/foundation/Clock.h"

namespace av {

std::shared_ptr<NullAudioOutput> NullAudioOutput::create()
{
    return std::shared_ptr<NullAudioOutput>(new NullAudioOutput());
}

NullAudioOutput::NullAudioOutput() = default;

NullAudioOutput::~NullAudioOutput() = default;

std::optional<ns::Error> NullAudioOutput::open(const AudioDeviceFormat& format, RenderCallback render)
{
    // Stops any running pacer before the format and render callback it uses are replaced.
    stop();
    m_format = format;
    m_render = std::move(render);
    m_pacer = std::make_unique<AudioClockPacer>(format.sampleRate, [this](std::size_t frames) { play(frames); });
    m_consumed = 0;
    return std::nullopt;
}

void NullAudioOutput::start()
{
    if (m_pacer)
        m_pacer->start();
}

void NullAudioOutput::stop()
{
    if (m_pacer)
        m_pacer->stop();
}

bool NullAudioOutput::isRunning() const
{
    return m_pacer && m_pacer->isRunning();
}

std::int64_t NullAudioOutput::framesConsumed()
{
    // Brings the pacer up to the current time first, so the count includes frames due by now.
    if (m_pacer)
        m_pacer->catchUp();
    return m_consumed;
}

std::string NullAudioOutput::name() const
{
    return "null";
}

void NullAudioOutput::setCapturing(bool capturing)
{
    m_capturing = capturing;
}

std::vector<float> NullAudioOutput::capturedSamples() const
{
    std::lock_guard guard(m_captureLock);
    return m_captured;
}

void NullAudioOutput::play(std::size_t frames)
{
    m_buffer.resize(m_format.samples(frames));
    // The render callback may deliver fewer frames than asked; the rest of the buffer is filled
    // with silence and not counted.
    const std::size_t delivered = std::min(frames, m_render(m_buffer.data(), frames, ns::Clock::isManual()));
    std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_format.samples(delivered)), m_buffer.end(), 0.0f);
    m_consumed += static_cast<std::int64_t>(delivered);
    if (m_capturing) {
        std::lock_guard guard(m_captureLock);
        // Appends the whole buffer, padding included, under m_captureLock, which capturedSamples
        // also takes.
        m_captured.insert(m_captured.end(), m_buffer.begin(), m_buffer.end());
    }
}

}
