/*
 * Tests how the AVPlayerStatus helpers read a player's duration, playing state and playback time.
 * Each test runs on the main-loop fixture with a null audio output and a 3 s WAV tone written
 * under the device root. The fixture's runUntil and runFor turn the main loop, so the player's
 * status and clock can move between checks.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Editor/AVPlayer+Status.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

class AVPlayerStatusTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // The null output lets playback advance on a clock without a sound device, which the time
        // check below relies on.
        av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None });
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::WAV;
        spec.duration = 3.0;
        // The tone is written under the fixture's root, so the device path "/tone.wav" opened
        // below resolves to this file.
        ASSERT_TRUE(fixtures::makeTone(root() / "tone.wav", spec));
    }

    std::shared_ptr<av::Player> playerOnTone()
    {
        return av::Player::playerWithURL(ns::URL::fileURLWithPath("/tone.wav"));
    }
};

TEST_F(AVPlayerStatusTest, WithoutACurrentItemTheDurationIsZero)
{
    auto player = av::Player::playerWithPlayerItem(nullptr);
    EXPECT_EQ(AVPlayerStatus::duration(*player), 0.0);
    EXPECT_FALSE(AVPlayerStatus::isPlaying(*player));
}

TEST_F(AVPlayerStatusTest, AnIndefiniteDurationIsNotANumberUntilTheItemIsReady)
{
    auto player = playerOnTone();
    // Before the player reports ReadyToPlay the duration is indefinite, and the helper gives NaN
    // rather than zero.
    EXPECT_TRUE(std::isnan(AVPlayerStatus::duration(*player)));

    ASSERT_TRUE(runUntil([&] { return player->status() == av::PlayerStatus::ReadyToPlay; }));
    EXPECT_DOUBLE_EQ(AVPlayerStatus::duration(*player), 3.0);
}

TEST_F(AVPlayerStatusTest, PlayingFollowsTheRateAndTheTimeFollowsTheClock)
{
    auto player = playerOnTone();
    ASSERT_TRUE(runUntil([&] { return player->status() == av::PlayerStatus::ReadyToPlay; }));

    // The seek goes to 1/2 s, so one second of play should end at 1.5 s, within one sample at 44.1
    // kHz.
    player->seekToTime(av::Time::make(1, 2));
    player->play();
    EXPECT_TRUE(AVPlayerStatus::isPlaying(*player));
    runFor(1.0);
    EXPECT_NEAR(AVPlayerStatus::currentPlaybackTime(*player), 1.5, 1.0 / 44100);

    player->pause();
    EXPECT_FALSE(AVPlayerStatus::isPlaying(*player));
}

}
