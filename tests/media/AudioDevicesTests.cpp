/*
 * Checks that the null output and the file input move audio in step with the fixture's manual
 * clock, and that AudioDevices settles on, logs and reports a device choice. CountingSource feeds
 * the null output with samples equal to their frame index, so captured audio shows which frames
 * were taken and in what order. The tone helper writes fixture files under root() for the file
 * input and configuration tests. Device configuration and environment variables are process-wide,
 * so each test sets the configuration it depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/media/AudioDevices.h"
#include "platform/media/FileAudioInput.h"
#include "platform/media/NullAudioOutput.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

// Frames per second; the file input test uses 2 * kRate samples, one second of interleaved stereo.
constexpr int kRate = 44100;

// A source that counts: sample i of the stream is i (both channels), so a test reads back
// exactly which frames a device took and in what order. It can be told to run dry.
struct CountingSource {
    // Index of the next frame to write, and also the value written into it.
    std::int64_t next = 0;
    std::int64_t available = -1; // frames it has in all; -1 for no end
    // Frames asked for on each call, so a test can check how much a device takes per tick.
    std::vector<std::size_t> requests;
    // The patient flag of each call, in the same order as requests.
    std::vector<bool> patience;

    std::size_t render(float* out, std::size_t frames, bool patient)
    {
        requests.push_back(frames);
        patience.push_back(patient);
        std::size_t n = frames;
        // When bounded, n is what remains, clamped to [0, frames]: with available 1000, next 900
        // and frames 441, n is 100, and every later call returns 0.
        if (available >= 0)
            n = static_cast<std::size_t>(std::clamp<std::int64_t>(available - next, 0, static_cast<std::int64_t>(frames)));
        for (std::size_t i = 0; i < n; ++i) {
            // Interleaved stereo: frame i fills out[2i] and out[2i+1] with the same value.
            out[2 * i] = static_cast<float>(next);
            out[2 * i + 1] = static_cast<float>(next);
            ++next;
        }
        return n;
    }
};

class AudioDevicesTest : public MainLoopFixture {
protected:
    std::filesystem::path tone(const char* name, double seconds, double level, fixtures::AudioFormat format = fixtures::AudioFormat::WAV)
    {
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.duration = seconds;
        spec.level = level;
        // If writing fails, the failure is recorded but the path is still returned.
        const auto path = root() / name;
        EXPECT_TRUE(fixtures::makeTone(path, spec));
        return path;
    }
};

TEST_F(AudioDevicesTest, NullOutputConsumesInStepWithTheClock)
{
    CountingSource source;
    auto output = av::NullAudioOutput::create();
    ASSERT_FALSE(output->open({}, [&](float* out, std::size_t frames, bool patient) { return source.render(out, frames, patient); }));
    output->setCapturing(true);

    runFor(1.0); // not started: nothing taken
    EXPECT_EQ(output->framesConsumed(), 0);
    EXPECT_TRUE(source.requests.empty());

    output->start();
    runFor(3.4);
    // 3.4 × 44100 = 149940.
    EXPECT_EQ(output->framesConsumed(), 149940); // 3.4 s at 44.1 kHz, exactly
    // Taken as the clock moved, a tick at a time, not all at the end; and patiently, since the
    // clock is manual.
    EXPECT_GE(source.requests.size(), 300u);
    for (std::size_t size : source.requests)
        EXPECT_LE(size, 442u);
    for (bool patient : source.patience)
        EXPECT_TRUE(patient);

    // While stopped the count stays frozen; after restarting, 0.5 s adds 22050 frames.
    output->stop();
    runFor(1.0);
    EXPECT_EQ(output->framesConsumed(), 149940);
    output->start();
    runFor(0.5);
    EXPECT_EQ(output->framesConsumed(), 149940 + 22050);

    // What it played is the stream in order, with nothing lost or repeated.
    const auto captured = output->capturedSamples();
    ASSERT_EQ(captured.size(), 2u * (149940 + 22050));
    // Checks every 997th frame; the left sample of frame i must equal i.
    for (std::size_t i = 0; i < captured.size() / 2; i += 997)
        ASSERT_EQ(captured[2 * i], static_cast<float>(i)) << "frame " << i;
}

TEST_F(AudioDevicesTest, NullOutputCountsOnlyDeliveredFramesAndPlaysSilenceInGaps)
{
    CountingSource source;
    // The source runs dry after 1000 frames, well short of the 4410 that 0.1 s would take.
    source.available = 1000;
    auto output = av::NullAudioOutput::create();
    ASSERT_FALSE(output->open({}, [&](float* out, std::size_t frames, bool patient) { return source.render(out, frames, patient); }));
    output->setCapturing(true);
    output->start();
    runFor(0.1);
    // Only delivered frames are counted, while the capture still holds all 4410 frames, with zeros
    // after frame 999.
    EXPECT_EQ(output->framesConsumed(), 1000);
    const auto captured = output->capturedSamples();
    ASSERT_EQ(captured.size(), 2u * 4410);
    EXPECT_EQ(captured[2 * 999], 999.0f);
    for (std::size_t i = 1000; i < 4410; ++i)
        ASSERT_EQ(captured[2 * i], 0.0f);
}

TEST_F(AudioDevicesTest, FileInputServesTheFileInStepWithTheClockAndStartsOver)
{
    const auto file = tone("mic.wav", 1.0, 0.5);
    auto input = av::FileAudioInput::create(file);
    std::vector<float> captured;
    // The callback appends two floats per frame, so the capture is interleaved stereo.
    ASSERT_FALSE(input->open({}, [&](const float* samples, std::size_t frames) { captured.insert(captured.end(), samples, samples + 2 * frames); }));
    input->start();
    runFor(2.5);
    // 2.5 s × 44100 = 110250 frames, which is the one-second file served two and a half times.
    EXPECT_EQ(input->framesCaptured(), 110250);
    input->stop();
    runFor(1.0);
    EXPECT_EQ(input->framesCaptured(), 110250);
    ASSERT_EQ(captured.size(), 2u * 110250);

    // The one-second file repeats without a gap or a seam: every frame equals the one a second
    // later, and the tone is there throughout.
    for (std::size_t i = 0; i + 2 * kRate < captured.size(); ++i)
        ASSERT_NEAR(captured[i], captured[i + 2 * kRate], 1e-6) << "sample " << i;
    // The expected RMS of 0.5/√2 ≈ 0.354 is that of a sine peaking at the level 0.5.
    double sum = 0;
    for (float s : captured)
        sum += double(s) * s;
    EXPECT_NEAR(std::sqrt(sum / captured.size()), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioDevicesTest, FileInputRefusesAFileThatIsNotAudio)
{
    // A text file under a .wav name and a path never created must both fail to open, each with a
    // non-empty message.
    ASSERT_TRUE(fixtures::makeTextFile(root() / "notes.wav", "not a sound"));
    for (const auto& file : { root() / "notes.wav", root() / "missing.wav" }) {
        auto input = av::FileAudioInput::create(file);
        const auto error = input->open({}, [](const float*, std::size_t) {});
        ASSERT_TRUE(error) << file;
        EXPECT_FALSE(error->localizedDescription().empty());
    }
}

TEST_F(AudioDevicesTest, ConfigureFallsBackAndLogsTheChoice)
{
    const auto mic = tone("mic.m4a", 1.0, 0.5, fixtures::AudioFormat::M4A);
    ASSERT_TRUE(fixtures::makeZeroLengthFile(root() / "empty.wav"));

    using Devices = av::AudioDevices;
    // Each case gives the configuration asked for, the one configure settles on, and a substring
    // the log must contain; an input file that cannot open falls back to Input::None with an empty
    // path.
    const struct {
        Devices::Configuration wanted;
        Devices::Configuration settled;
        const char* logged;
    } cases[] = {
        { { Devices::Output::Null, Devices::Input::None, {} }, { Devices::Output::Null, Devices::Input::None, {} }, "output null, input none" },
        { { Devices::Output::Null, Devices::Input::File, mic }, { Devices::Output::Null, Devices::Input::File, mic }, "input file" },
        { { Devices::Output::Null, Devices::Input::File, root() / "empty.wav" }, { Devices::Output::Null, Devices::Input::None, {} }, "cannot serve as the input" },
        { { Devices::Output::Null, Devices::Input::File, root() / "gone.wav" }, { Devices::Output::Null, Devices::Input::None, {} }, "cannot serve as the input" },
    };
    for (const auto& c : cases) {
        // Cleared for each case so the log check only sees this configure call.
        logs().clear();
        EXPECT_EQ(Devices::configure(c.wanted), c.settled);
        EXPECT_EQ(Devices::configuration(), c.settled);
        // isInputAvailable must follow the settled input.
        EXPECT_EQ(Devices::isInputAvailable(), c.settled.input != Devices::Input::None);
        EXPECT_TRUE(logs().contains(c.logged)) << c.logged;
    }
}

TEST_F(AudioDevicesTest, EnvironmentChoosesTheDevices)
{
    const auto mic = tone("mic.wav", 0.5, 0.5);
    using Devices = av::AudioDevices;
    const struct {
        const char* audio;
        const char* micSetting;
        Devices::Output output;
        Devices::Input input;
    } cases[] = {
        { "null", "none", Devices::Output::Null, Devices::Input::None },
        { "null", nullptr, Devices::Output::Null, Devices::Input::File },
        { "bogus", "none", Devices::Output::Null, Devices::Input::None }, // under the test runner: null
    };
    // Set for every case; unlike the two variables below, it is not unset afterwards.
    setenv("CORVCHIME_TEST", "1", 1);
    for (const auto& c : cases) {
        setenv("CORVCHIME_AUDIO", c.audio, 1);
        // A null micSetting stands for the path of the tone file, which settles as Input::File.
        setenv("CORVCHIME_MIC", c.micSetting ? c.micSetting : mic.c_str(), 1);
        const auto settled = Devices::configureFromEnvironment();
        EXPECT_EQ(settled.output, c.output) << c.audio;
        EXPECT_EQ(settled.input, c.input) << (c.micSetting ? c.micSetting : "file");
    }
    // Removed so that later tests do not inherit the last case's choices.
    unsetenv("CORVCHIME_AUDIO");
    unsetenv("CORVCHIME_MIC");
}

TEST_F(AudioDevicesTest, OpenInputWithoutAnInputGivesAnError)
{
    // With Input::None there is no input device for openInput to open.
    av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None, {} });
    ns::Error error;
    // Opening must fail and fill in the error.
    EXPECT_FALSE(av::AudioDevices::openInput(
        {}, [](const float*, std::size_t) {}, &error));
    EXPECT_EQ(error.localizedDescription(), "Audio input hardware not available.");

    // The null output is always there.
    auto output = av::AudioDevices::openOutput({}, [](float*, std::size_t, bool) -> std::size_t { return 0; });
    ASSERT_TRUE(output);
    EXPECT_EQ(output->name(), "null");
}

}
