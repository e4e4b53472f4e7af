/*
 * Drives AudioPlayer on a one-second ringtone file through a main loop whose clock moves by the
 * amount given to runFor, with output going to a null device that can capture samples. A delegate
 * counts finish callbacks and records how each one arrived. The tests cover play to the end,
 * pause, stop, seeking, looping, volume, and files the player cannot open. The exact equalities on
 * currentTime rely on playback advancing by exactly the time run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/NullAudioOutput.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

constexpr double kFull = 0.5 / 1.4142135623730951; // RMS of a sine of peak 0.5

// Records the number of finish callbacks, the last success flag, whether every callback came on
// the main thread, and the player's position at the time of the call.
struct FinishDelegate : av::AudioPlayerDelegate {
    int finished = 0;
    bool successfully = false;
    bool onMainThread = true;
    double finishedAt = -1;
    void audioPlayerDidFinishPlaying(av::AudioPlayer& player, bool ok) override
    {
        ++finished;
        successfully = ok;
        // The AND makes a single off-main-thread callback stick as false.
        onMainThread = onMainThread && ns::isMainThread();
        finishedAt = player.currentTime();
    }
};

class AudioPlayerTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // Uses the null output with no input, so the player's output can be cast to
        // NullAudioOutput below.
        av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None, {} });
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::M4A;
        spec.duration = 1.0;
        // Writes to the host path under root(); the player opens the matching device path
        // "/Library/Ringtones/Me - Tone.m4r".
        ASSERT_TRUE(fixtures::makeTone(root() / "Library/Ringtones/Me - Tone.m4r", spec));
    }

    std::shared_ptr<av::AudioPlayer> makePlayer()
    {
        ns::Error error;
        auto player = av::AudioPlayer::initWithContentsOfURL(ns::URL::fileURLWithPath("/Library/Ringtones/Me - Tone.m4r"), &error);
        EXPECT_TRUE(player) << error.description();
        if (player)
            player->setDelegate(delegate);
        return player;
    }

    std::shared_ptr<FinishDelegate> delegate = std::make_shared<FinishDelegate>();
};

TEST_F(AudioPlayerTest, PlaysTheFileAndTellsItsDelegateAtTheEnd)
{
    auto player = makePlayer();
    EXPECT_DOUBLE_EQ(player->duration(), 1.0);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    auto output = std::dynamic_pointer_cast<av::NullAudioOutput>(player->audioOutput());
    ASSERT_TRUE(output);
    // Capturing begins after play() here, so the window measured below starts at 0.05 s rather
    // than at 0.
    output->setCapturing(true);

    runFor(0.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
    EXPECT_EQ(delegate->finished, 0);
    // After 1.5 s in total, the one-second file has ended and the delegate has been told exactly
    // once.
    runFor(1.0);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_TRUE(delegate->successfully);
    EXPECT_TRUE(delegate->onMainThread);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0); // back at the start
    EXPECT_EQ(delegate->finishedAt, 0.0);

    // Reads the captured samples as 44100 Hz stereo.
    const fixtures::DecodedAudio captured { 44100, 2, output->capturedSamples() };
    EXPECT_NEAR(captured.rms(0.05, 0.9), kFull, 0.02);
    EXPECT_LT(captured.rms(1.01, 0.4), 1e-4); // nothing after the end

    // Again from the start.
    ASSERT_TRUE(player->play());
    runFor(1.5);
    EXPECT_EQ(delegate->finished, 2);
}

TEST_F(AudioPlayerTest, PauseHoldsThePositionAndStopKeepsIt)
{
    auto player = makePlayer();
    player->play();
    runFor(0.25);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    // While paused, 2 s pass without the position moving or the end being reached.
    runFor(2.0);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.25);
    EXPECT_EQ(delegate->finished, 0);

    player->play();
    runFor(0.25);
    player->stop();
    // stop() drops the output but keeps the position, here 0.25 + 0.25 = 0.5 s.
    EXPECT_FALSE(player->audioOutput());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
    player->setCurrentTime(0.75);
    player->play();
    runFor(0.1);
    // A seek to 0.75 s followed by 0.1 s of play gives 0.85 s, and 0.5 s more runs past the end at
    // 1.0 s.
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.85);
    runFor(0.5);
    EXPECT_EQ(delegate->finished, 1);
}

TEST_F(AudioPlayerTest, LoopsAndPlaysAtItsVolume)
{
    auto player = makePlayer();
    // One extra loop means two rounds, 2 s in all, so at 1.5 s playback is 0.5 s into the second
    // round and finishes by 2.5 s.
    player->setNumberOfLoops(1);
    player->setVolume(0.5f);
    // prepareToPlay creates the output before play, so capturing covers the whole of both rounds.
    player->prepareToPlay();
    auto output = std::dynamic_pointer_cast<av::NullAudioOutput>(player->audioOutput());
    ASSERT_TRUE(output);
    output->setCapturing(true);
    player->play();
    runFor(1.5);
    EXPECT_EQ(delegate->finished, 0);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5); // in its second round
    runFor(1.0);
    EXPECT_EQ(delegate->finished, 1);
    const fixtures::DecodedAudio captured { 44100, 2, output->capturedSamples() };
    // A volume of 0.5 halves the RMS in both the first round and the repeat.
    EXPECT_NEAR(captured.rms(0.05, 0.9), 0.5 * kFull, 0.01);
    EXPECT_NEAR(captured.rms(1.05, 0.9), 0.5 * kFull, 0.01);
}

TEST_F(AudioPlayerTest, FilesItCannotOpenGiveNoPlayerAndAnError)
{
    ASSERT_TRUE(fixtures::makeTextFile(root() / "Library/Ringtones/notes.m4r", "not a sound"));
    ASSERT_TRUE(fixtures::makeZeroLengthFile(root() / "Library/Ringtones/empty.m4r"));
    const struct {
        const char* path;
        long code;
    } cases[] = {
        { "/Library/Ringtones/missing.m4r", -43 },
        { "/Library/Ringtones/notes.m4r", 0x7479703F },
        { "/Library/Ringtones/empty.m4r", 0x7479703F },
    };
    for (const auto& c : cases) {
        ns::Error error;
        EXPECT_FALSE(av::AudioPlayer::initWithContentsOfURL(ns::URL::fileURLWithPath(c.path), &error)) << c.path;
        EXPECT_EQ(error.domain, "NSOSStatusErrorDomain") << c.path;
        EXPECT_EQ(error.code, c.code) << c.path;
        EXPECT_FALSE(error.localizedDescription().empty());
    }
}

}
