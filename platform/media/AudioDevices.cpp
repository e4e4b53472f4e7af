/*
 * Decides which audio output and input the media layer uses and opens devices to match.
 * configure() probes each wanted choice and falls back when a device or file does not answer: a
 * silent system output becomes the null output, and an input that fails becomes no input. It then
 * logs the result and stores it under a lock. configuration() returns the stored choice or, on
 * first use, builds one from environment variables. openOutput() and openInput() create devices
 * from the current choice. An output always results, while a failed input gives null and an error.
 */
#include "platform/media/AudioDevices.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "platform/foundation/Log.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/FileAudioInput.h"
#include "platform/media/NullAudioOutput.h"
#include "platform/media/SDLAudio.h"
#include "platform/media/SystemAudioInput.h"
#include "platform/media/SystemAudioOutput.h"

namespace av {

namespace {

// The system's "no such hardware" status ('nope').
constexpr long kNoHardware = 0x6e6f7065;

std::mutex g_lock;
// Empty until the first configure(); every later configure() replaces it.
std::optional<AudioDevices::Configuration> g_configuration; // guarded by g_lock

// An unset variable and one set to the empty string both count as absent.
std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// Whether the default SDL device of that direction opens (and closes it again).
std::optional<ns::Error> probeSystemDevice(bool capture)
{
    // The device lives only for the probe and closes when it returns; the callback fills any
    // buffer it is asked for with silence.
    sdl::Device device;
    return device.open(
        capture, AudioDeviceFormat {}, [](void*, Uint8* stream, int length) {
            SDL_memset(stream, 0, static_cast<std::size_t>(length));
        },
        nullptr);
}

// A file can serve as input only if the decoder opens it and finds an audio track; the decoder is
// discarded right after.
std::optional<ns::Error> probeFile(const std::filesystem::path& file)
{
    AudioDecoderRequest request;
    request.source = file;
    AudioDecoder decoder(std::move(request));
    return decoder.open();
}

// Only a System output and a System or File input are probed. Null output and no input pass
// through unchanged.
AudioDevices::Configuration settle(const AudioDevices::Configuration& wanted)
{
    AudioDevices::Configuration settled = wanted;
    if (wanted.output == AudioDevices::Output::System) {
        if (auto error = probeSystemDevice(false)) {
            ns::logf("Audio devices: no system output answers ({}); using the null output", error->localizedDescription());
            settled.output = AudioDevices::Output::Null;
        }
    }
    if (wanted.input == AudioDevices::Input::System) {
        if (auto error = probeSystemDevice(true)) {
            ns::logf("Audio devices: no system input answers ({}); no audio input", error->localizedDescription());
            settled.input = AudioDevices::Input::None;
        }
    } else if (wanted.input == AudioDevices::Input::File) {
        if (auto error = probeFile(wanted.inputFile)) {
            ns::logf("Audio devices: {} cannot serve as the input ({}); no audio input", wanted.inputFile.string(), error->localizedDescription());
            settled.input = AudioDevices::Input::None;
        }
    }
    // The path is kept only when the settled input reads a file, so a downgraded input carries no
    // path.
    if (settled.input != AudioDevices::Input::File)
        settled.inputFile.clear();
    return settled;
}

}

AudioDevices::Configuration AudioDevices::configure(const Configuration& wanted)
{
    // Probing opens devices and files: done outside the lock.
    Configuration settled = settle(wanted);
    ns::logf("Audio devices: {}", describe(settled));
    // Concurrent configure() calls each probe on their own, and the last one to take the lock
    // decides the stored configuration.
    std::lock_guard guard(g_lock);
    g_configuration = settled;
    return settled;
}

AudioDevices::Configuration AudioDevices::configureFromEnvironment()
{
    // Under test the defaults are the null output and no input; the variables below can still
    // override either one.
    const bool underTest = environment("CORVCHIME_TEST").has_value();
    Configuration wanted;
    wanted.output = underTest ? Output::Null : Output::System;
    wanted.input = underTest ? Input::None : Input::System;

    if (auto audio = environment("CORVCHIME_AUDIO")) {
        if (*audio == "null")
            wanted.output = Output::Null;
        else if (*audio == "system")
            wanted.output = Output::System;
        else
            ns::logf("Audio devices: CORVCHIME_AUDIO={} is neither null nor system; using the {} output", *audio, describe(wanted.output));
    }
    // Any value other than none or system is taken as a path. For example, a value of take.wav
    // gives a File input on that path, which settle() then probes.
    if (auto mic = environment("CORVCHIME_MIC")) {
        if (*mic == "none") {
            wanted.input = Input::None;
        } else if (*mic == "system") {
            wanted.input = Input::System;
        } else {
            wanted.input = Input::File;
            wanted.inputFile = *mic;
        }
    }
    return configure(wanted);
}

AudioDevices::Configuration AudioDevices::configuration()
{
    {
        std::lock_guard guard(g_lock);
        if (g_configuration)
            return *g_configuration;
    }
    return configureFromEnvironment();
}

bool AudioDevices::isInputAvailable()
{
    return configuration().input != Input::None;
}

std::shared_ptr<AudioOutput> AudioDevices::openOutput(const AudioDeviceFormat& format, AudioOutput::RenderCallback render)
{
    if (configuration().output == Output::System) {
        auto output = SystemAudioOutput::create();
        auto error = output->open(format, render);
        if (!error)
            return output;
        // The render callback was copied into the system output, so it can still be moved into the
        // null one.
        ns::logf("Audio devices: the system output refused ({}); playing to the null output", error->localizedDescription());
    }
    auto output = NullAudioOutput::create();
    output->open(format, std::move(render));
    return output;
}

std::shared_ptr<AudioInput> AudioDevices::openInput(const AudioDeviceFormat& format, AudioInput::CaptureCallback capture, ns::Error* error)
{
    const Configuration current = configuration();
    std::shared_ptr<AudioInput> input;
    switch (current.input) {
    case Input::None:
        if (error)
            *error = ns::Error::make(kOSStatusErrorDomain, kNoHardware, "Audio input hardware not available.");
        return nullptr;
    case Input::File:
        input = FileAudioInput::create(current.inputFile);
        break;
    case Input::System:
        input = SystemAudioInput::create();
        break;
    }
    // On failure the device is dropped, and any error slot receives the device's own error.
    if (auto failure = input->open(format, std::move(capture))) {
        if (error)
            *error = *failure;
        return nullptr;
    }
    return input;
}

// Every output other than System is described as null.
std::string AudioDevices::describe(Output output)
{
    return output == Output::System ? "system" : "null";
}

std::string AudioDevices::describe(const Configuration& configuration)
{
    std::string input;
    switch (configuration.input) {
    case Input::None:
        input = "none";
        break;
    case Input::File:
        input = fmt::format("file {}", configuration.inputFile.string());
        break;
    case Input::System:
        input = "system";
        break;
    }
    return fmt::format("output {}, input {}", describe(configuration.output), input);
}

}
