/*
 * Plays rendered audio through SDL's default output. open stores the format and the render
 * callback, then opens the device with this object as userdata. SDL's thread calls the static
 * callback, which asks the render callback for a buffer's worth of frames, pads any shortfall with
 * silence and counts what was delivered.
 */
#include "platform/media/SystemAudioOutput.h"

#include <algorithm>

#include <fmt/format.h>

namespace av {

std::shared_ptr<SystemAudioOutput> SystemAudioOutput::create()
{
    return std::shared_ptr<SystemAudioOutput>(new SystemAudioOutput());
}

std::optional<ns::Error> SystemAudioOutput::open(const AudioDeviceFormat& format, RenderCallback render)
{
    // Closed before the fields change, so SDL's thread never sees a half-updated callback.
    m_device.close();
    m_format = format;
    m_render = std::move(render);
    m_consumed = 0;
    return m_device.open(false, format, &SystemAudioOutput::callback, this);
}

void SystemAudioOutput::callback(void* userdata, Uint8* stream, int length)
{
    auto* self = static_cast<SystemAudioOutput*>(userdata);
    auto* out = reinterpret_cast<float*>(stream);
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(float) * self->m_format.channels);
    // Clamped, so a render callback that reports more frames than asked cannot push past the
    // buffer.
    const std::size_t delivered = std::min(frames, self->m_render(out, frames, false));
    // A short render is padded with silence: asked for 1024 and given 600, frames 600 to 1023 are
    // zeroed.
    std::fill(out + self->m_format.samples(delivered), out + self->m_format.samples(frames), 0.0f);
    self->m_consumed += static_cast<std::int64_t>(delivered);
}

std::string SystemAudioOutput::name() const
{
    return fmt::format("system ({})", sdl::driverName());
}

}
