/*
 * Delivers microphone audio to a capture callback. open stores the format and the callback, then
 * opens SDL's capture device with this object as userdata. SDL's thread calls the static callback,
 * which turns byte counts into frames, forwards the samples and counts them.
 */
#include "platform/media/SystemAudioInput.h"

#include <fmt/format.h>

namespace av {

std::shared_ptr<SystemAudioInput> SystemAudioInput::create()
{
    return std::shared_ptr<SystemAudioInput>(new SystemAudioInput());
}

std::optional<ns::Error> SystemAudioInput::open(const AudioDeviceFormat& format, CaptureCallback capture)
{
    // Closed before the fields change, so SDL's thread never runs with a half-updated callback or
    // format.
    m_device.close();
    m_format = format;
    m_capture = std::move(capture);
    m_captured = 0;
    return m_device.open(true, format, &SystemAudioInput::callback, this);
}

void SystemAudioInput::callback(void* userdata, Uint8* stream, int length)
{
    auto* self = static_cast<SystemAudioInput*>(userdata);
    // Bytes to frames: 8192 bytes of stereo float are 8192 / (4 × 2) = 1024 frames.
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(float) * self->m_format.channels);
    self->m_capture(reinterpret_cast<const float*>(stream), frames);
    self->m_captured += static_cast<std::int64_t>(frames);
}

std::string SystemAudioInput::name() const
{
    return fmt::format("system ({})", sdl::driverName());
}

}
