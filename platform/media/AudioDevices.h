#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/Error.h"
#include "platform/media/AudioInput.h"
#include "platform/media/AudioOutput.h"

namespace av {

// The domain of the errors that carry an audio service's status code (an OSStatus).
inline constexpr const char* kOSStatusErrorDomain = "NSOSStatusErrorDomain";

// Which audio devices the process plays and records with, chosen once at start-up and logged:
// the machine's own (SDL2 audio), a null output in step with the clock, a file served as the
// microphone, or no input at all. Players and recorders ask here for their devices. Thread-safe.
class AudioDevices {
public:
    enum class Output { Null,
        System };
    enum class Input { None,
        File,
        System };

    struct Configuration {
        Configuration(Output output = Output::Null, Input input = Input::None, std::filesystem::path inputFile = {})
            : output(output)
            , input(input)
            , inputFile(std::move(inputFile))
        {
        }

        Output output;
        Input input;
        std::filesystem::path inputFile; // host path, for Input::File

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    // Settles the devices and logs the choice. A system device that does not answer falls back
    // to the null output or to no input, and a file that is not audio to no input (each logged).
    // Returns the configuration in force.
    static Configuration configure(const Configuration& wanted);

    // configure() from the environment: CORVCHIME_AUDIO = null | system, CORVCHIME_MIC = a host
    // file | none | system. Unset, they mean system, except under the test runner
    // (CORVCHIME_TEST set), where they mean the null output and no input, so that no test plays
    // through the machine's speakers or records its room.
    static Configuration configureFromEnvironment();

    // The configuration in force; the first call without an earlier configure() configures from
    // the environment.
    static Configuration configuration();

    static bool isInputAvailable();

    // An output of the configured kind, opened for `format`. A system output that refuses gives
    // way to a null one (logged), so playback always has a device.
    static std::shared_ptr<AudioOutput> openOutput(const AudioDeviceFormat& format, AudioOutput::RenderCallback render);

    // An input of the configured kind, opened for `format`; none, with an error, when no input
    // is available or the device refuses.
    static std::shared_ptr<AudioInput> openInput(const AudioDeviceFormat& format, AudioInput::CaptureCallback capture, ns::Error* error);

    static std::string describe(Output output);
    static std::string describe(const Configuration& configuration);
};

}
