/*
 * Exercises the system audio output and input, AudioPlayer and AudioDevices::configure against
 * SDL's disk driver. SetUp selects the driver and its two files through environment variables
 * before any test body opens a device. The devices run on their own threads while tests poll with
 * runUntil. Each test then decodes the raw files as native floats and compares them sample by
 * sample with the signal sent or expected.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/media/AudioDevices.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/SystemAudioInput.h"
#include "platform/media/SystemAudioOutput.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// SDL's disk driver: an output that writes what it plays to a file and an input that reads what
// it captures from one, in real time, with no sound server.
class SystemAudioDevicesTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // The overwrite flag 1 replaces any value already in the environment.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", played().c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", heard().c_str(), 1);
    }

    std::filesystem::path played() const { return root() / "played.raw"; }
    std::filesystem::path heard() const { return root() / "heard.raw"; }

    static std::vector<float> floats(const ns::Bytes& bytes)
    {
        // Reinterprets raw bytes as native floats and drops any trailing partial float; memcpy
        // copies instead of reading the byte buffer through a float pointer.
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }
};

TEST_F(SystemAudioDevicesTest, OutputPlaysWhatItRendersThroughSDL)
{
    // A 441 Hz cosine on the left, its negation on the right, from an atomic frame counter.
    std::atomic<std::int64_t> next { 0 };
    auto output = av::SystemAudioOutput::create();
    // Writes interleaved stereo, left then right, and returns frames to report that every
    // requested frame was rendered.
    const auto error = output->open({}, [&](float* out, std::size_t frames, bool patient) {
        EXPECT_FALSE(patient);
        for (std::size_t i = 0; i < frames; ++i) {
            const float s = static_cast<float>(0.5 * std::cos(2 * kPi * 441.0 * static_cast<double>(next++) / 44100.0));
            out[2 * i] = s;
            out[2 * i + 1] = -s;
        }
        return frames;
    });
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(output->name(), "system (disk)");
    EXPECT_EQ(output->framesConsumed(), 0);

    output->start();
    // 8820 frames is 0.2 s at 44100 Hz.
    ASSERT_TRUE(runUntil([&] { return output->framesConsumed() >= 8820; }));
    output->stop();
    const auto consumed = output->framesConsumed();
    // Every frame the callback rendered must be counted as consumed.
    EXPECT_EQ(consumed, next.load());
    const auto before = next.load();
    runUntil([] { return false; }, 0.1);
    EXPECT_EQ(next.load(), before) << "a stopped output does not pull";
    output.reset(); // closes the device and its file

    // The device plays silence while paused, before and after: the rendered frames lie between,
    // complete and in order.
    const auto samples = floats(fixtures::readFile(played()));
    std::size_t first = 0;
    // The first rendered left sample is 0.5 * cos(0) = 0.5, never zero, so skipping zeros stops
    // exactly at frame 0 of the tone.
    while (first < samples.size() && samples[first] == 0.0f)
        ++first;
    // An even offset means the tone starts on a left-channel sample.
    ASSERT_EQ(first % 2, 0u);
    ASSERT_GE(samples.size(), first + 2 * static_cast<std::size_t>(consumed));
    for (std::size_t i = 0; i < static_cast<std::size_t>(consumed); ++i) {
        const double expected = 0.5 * std::cos(2 * kPi * 441.0 * static_cast<double>(i) / 44100.0);
        ASSERT_NEAR(samples[first + 2 * i], expected, 1e-6) << "frame " << i;
        ASSERT_NEAR(samples[first + 2 * i + 1], -expected, 1e-6) << "frame " << i;
    }
    // Everything after the rendered frames must be silence.
    for (std::size_t i = first + 2 * static_cast<std::size_t>(consumed); i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0.0f) << "sample " << i;
}

TEST_F(SystemAudioDevicesTest, InputCapturesWhatTheDeviceHears)
{
    std::vector<float> source(2 * 44100);
    // Fills 1 s of stereo with a sawtooth from 0 to 0.999 that repeats every 1000 samples, so a
    // dropped or reordered sample shows.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<float>(i % 1000) / 1000.0f;
    ns::Bytes bytes(source.size() * sizeof(float));
    std::memcpy(bytes.data(), source.data(), bytes.size());
    ASSERT_TRUE(fixtures::writeFile(heard(), bytes));

    // The callback runs on the device thread, so captured is guarded by lock, including while the
    // test reads it.
    std::mutex lock;
    std::vector<float> captured;
    auto input = av::SystemAudioInput::create();
    const auto error = input->open({}, [&](const float* samples, std::size_t frames) {
        std::lock_guard guard(lock);
        captured.insert(captured.end(), samples, samples + 2 * frames);
    });
    ASSERT_FALSE(error) << error->description();
    input->start();
    ASSERT_TRUE(runUntil([&] { return input->framesCaptured() >= 4096; }));
    input->stop();
    std::lock_guard guard(lock);
    // Every counted frame must have reached the callback, at two samples each.
    ASSERT_EQ(captured.size(), 2u * static_cast<std::size_t>(input->framesCaptured()));
    // Only the part that overlaps the source is compared.
    for (std::size_t i = 0; i < std::min(captured.size(), source.size()); ++i)
        ASSERT_EQ(captured[i], source[i]) << "sample " << i;
}

TEST_F(SystemAudioDevicesTest, AudioPlayerPlaysAFileThroughTheSystemOutput)
{
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::WAV;
    spec.duration = 0.3;
    ASSERT_TRUE(fixtures::makeTone(root() / "tone.wav", spec));
    av::AudioDevices::configure({ av::AudioDevices::Output::System, av::AudioDevices::Input::None, {} });

    struct Delegate : av::AudioPlayerDelegate {
        int finished = 0;
        // A success adds 1 and a failure 100, so a total of exactly 1 means one successful finish
        // and no failure.
        void audioPlayerDidFinishPlaying(av::AudioPlayer&, bool successfully) override { finished += successfully ? 1 : 100; }
    };
    auto delegate = std::make_shared<Delegate>();
    // The WAV was written to root()/tone.wav and is opened by the matching path from /.
    auto player = av::AudioPlayer::initWithContentsOfURL(ns::URL::fileURLWithPath("/tone.wav"));
    ASSERT_TRUE(player);
    player->setDelegate(delegate);
    ASSERT_TRUE(player->play());
    EXPECT_EQ(player->audioOutput()->name(), "system (disk)");
    // The device runs on real time, whatever the clock of the test.
    ASSERT_TRUE(runUntil([&] { return delegate->finished > 0; }));
    EXPECT_EQ(delegate->finished, 1);
    player.reset();

    // Everything the device played: silence, the whole tone, silence.
    const auto samples = floats(fixtures::readFile(played()));
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0.0f)
        ++first;
    std::size_t last = samples.size();
    // Trimming silence at both ends leaves the played tone.
    while (last > first && samples[last - 1] == 0.0f)
        --last;
    // Two samples per frame; 0.3 s is 13230 frames, with 2 frames of slack.
    EXPECT_NEAR(static_cast<double>(last - first) / 2, 0.3 * 44100, 2.0);
    double sum = 0;
    for (std::size_t i = first; i < last; ++i)
        sum += double(samples[i]) * samples[i];
    // The RMS of a sine of peak 0.5 is about 0.354.
    EXPECT_NEAR(std::sqrt(sum / double(last - first)), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(SystemAudioDevicesTest, ConfigureKeepsSystemDevicesThatAnswer)
{
    // Removing the input file leaves the disk driver's input unable to open.
    std::filesystem::remove(heard());
    using Devices = av::AudioDevices;
    // The disk driver's input needs its file: without it, no input answers.
    auto settled = Devices::configure({ Devices::Output::System, Devices::Input::System, {} });
    EXPECT_EQ(settled.output, Devices::Output::System);
    EXPECT_EQ(settled.input, Devices::Input::None);
    EXPECT_TRUE(logs().contains("no system input answers"));
    EXPECT_TRUE(logs().contains("Audio devices: output system, input none"));

    // 8192 zero bytes are 2048 floats, or 1024 stereo frames, for the input to read, so the next
    // configure keeps it.
    ASSERT_TRUE(fixtures::writeFile(heard(), ns::Bytes(8192, 0)));
    settled = Devices::configure({ Devices::Output::System, Devices::Input::System, {} });
    EXPECT_EQ(settled.input, Devices::Input::System);

    // openOutput opens the device that configure settled on, here the system one.
    auto output = Devices::openOutput({}, [](float*, std::size_t frames, bool) { return frames; });
    ASSERT_TRUE(output);
    EXPECT_EQ(output->name(), "system (disk)");
}

}
