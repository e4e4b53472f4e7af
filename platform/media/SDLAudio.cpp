/*
 * Wraps SDL2 audio in two parts: a process-wide, once-only start of the audio subsystem, and a
 * Device that opens the default output or capture device in 32-bit float and then pauses or
 * resumes it. Device::open goes through initAudio, so the subsystem starts on first use and its
 * outcome is reused afterwards. The mutex guards only the start-up state.
 */
#include "platform/media/SDLAudio.h"

#include <mutex>

#include <fmt/format.h>

#include "platform/media/AudioDevices.h"

namespace av::sdl {

namespace {

// The system's "hardware not running" status ('stop').
constexpr long kHardwareNotRunning = 0x73746f70;
// Frames per buffer that SDL is asked to hand each callback.
constexpr Uint16 kBufferFrames = 1024;

std::mutex g_lock;
bool g_tried = false; // guarded by g_lock
std::optional<ns::Error> g_failure; // guarded by g_lock

}

std::optional<ns::Error> initAudio()
{
    std::lock_guard guard(g_lock);
    // Only the first call tries; later calls return the stored outcome, so a failed start is not
    // retried.
    if (!g_tried) {
        g_tried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            g_failure = ns::Error::make(kOSStatusErrorDomain, kHardwareNotRunning, fmt::format("Audio could not start: {}", SDL_GetError()));
    }
    return g_failure;
}

std::string driverName()
{
    // Before the subsystem starts, SDL is not queried at all.
    const char* name = SDL_WasInit(SDL_INIT_AUDIO) ? SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "none";
}

std::optional<ns::Error> Device::open(bool capture, const AudioDeviceFormat& format, SDL_AudioCallback callback, void* userdata)
{
    // Reopening closes first, so a Device holds at most one device ID.
    close();
    if (auto failure = initAudio())
        return failure;
    SDL_AudioSpec wanted {};
    wanted.freq = format.sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kBufferFrames;
    wanted.callback = callback;
    wanted.userdata = userdata;
    SDL_AudioSpec obtained {};
    // nullptr picks the default device; with no allowed changes, SDL converts to the wanted spec.
    m_id = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &wanted, &obtained, 0);
    if (m_id == 0) {
        return ns::Error::make(kOSStatusErrorDomain, kHardwareNotRunning,
            fmt::format("The audio {} device could not be opened: {}", capture ? "input" : "output", SDL_GetError()));
    }
    return std::nullopt;
}

void Device::close()
{
    if (m_id == 0)
        return;
    SDL_CloseAudioDevice(m_id);
    m_id = 0;
    m_running = false;
}

void Device::setRunning(bool running)
{
    // A closed device, or one already in the asked state, is left alone, keeping m_running in step
    // with SDL.
    if (m_id == 0 || running == m_running)
        return;
    SDL_PauseAudioDevice(m_id, running ? 0 : 1);
    m_running = running;
}

}
