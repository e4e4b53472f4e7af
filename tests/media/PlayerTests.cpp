/*
 * Drives av::Player on a fixture main loop, with audio sent to a null output and runFor advancing
 * playback by exactly the time asked. Each test writes a 440 Hz tone file, builds a player or item
 * from it and waits for loading. It then checks status, duration, current time, rate and key-value
 * notifications. A Recorder notes the order of four observed key paths and whether any arrived off
 * the main thread; observe and stopObserving must be paired on the same player. Further tests
 * cover failing media, audio mixes over the item's timeline, item replacement and release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/MutableAudioMix.h"
#include "platform/media/MutableAudioMixInputParameters.h"
#include "platform/media/NullAudioOutput.h"
#include "platform/media/Player.h"
#include "platform/media/URLAsset.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

constexpr double kFull = 0.5 / 1.4142135623730951; // RMS of a sine of peak 0.5

// Records what it is told, and on which thread.
class Recorder : public ns::Object {
public:
    static std::shared_ptr<Recorder> make() { return std::shared_ptr<Recorder>(new Recorder()); }
    // Appends each key path in arrival order, so tests can assert both counts and sequence.
    void observeValueForKeyPath(const std::string& keyPath, ns::Object*, const ns::KeyValueChange&, void*) override
    {
        heard.push_back(keyPath);
        if (!ns::isMainThread())
            offMainThread = true;
    }
    std::size_t count(const std::string& keyPath) const { return std::count(heard.begin(), heard.end(), keyPath); }
    std::vector<std::string> heard;
    bool offMainThread = false;
};

av::Time seconds(double s) { return av::Time::make(static_cast<std::int64_t>(s * 1e9), 1000000000); }

class PlayerTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // Selects the null output and no input before each test, so players created afterwards
        // render without a sound device.
        av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None, {} });
    }

    // A 440 Hz tone of peak 0.5 at /var/mobile/Downloads/<name>.
    ns::URL tone(const std::string& name, double duration, fixtures::AudioFormat format = fixtures::AudioFormat::M4A)
    {
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.duration = duration;
        // The file is written below root(), while the returned URL names the same path from /; the
        // tests rely on the player resolving it inside root().
        EXPECT_TRUE(fixtures::makeTone(root() / "var/mobile/Downloads" / name, spec));
        return ns::URL::fileURLWithPath("/var/mobile/Downloads/" + name);
    }

    bool waitUntilLoaded(const av::Player& player)
    {
        // Returns runUntil's result, which is false if the status is still Unknown when it gives
        // up.
        return runUntil([&] { return player.status() != av::PlayerStatus::Unknown; });
    }

    void observe(const std::shared_ptr<av::Player>& player)
    {
        // This list must match the one in stopObserving, so every observer added is removed.
        for (const char* keyPath : { "status", "rate", "currentItem", "currentItem.duration" })
            player->addObserver(observer, keyPath);
    }
    void stopObserving(const std::shared_ptr<av::Player>& player)
    {
        for (const char* keyPath : { "status", "rate", "currentItem", "currentItem.duration" })
            player->removeObserver(observer.get(), keyPath);
    }

    std::shared_ptr<Recorder> observer = Recorder::make();
};

TEST_F(PlayerTest, LoadsPlaysInStepWithTheClockAndStopsAtTheEnd)
{
    auto player = av::Player::playerWithURL(tone("tone.m4a", 2.0));
    observe(player);
    EXPECT_EQ(player->status(), av::PlayerStatus::Unknown);
    ASSERT_TRUE(player->currentItem());
    // Before loading, the duration is the indefinite time, with value and timescale both zero.
    const av::Time unknown = player->currentItem()->duration();
    EXPECT_TRUE(unknown.isIndefinite());
    EXPECT_EQ(unknown.value, 0);
    EXPECT_EQ(unknown.timescale, 0);

    ASSERT_TRUE(waitUntilLoaded(*player));
    EXPECT_EQ(player->status(), av::PlayerStatus::ReadyToPlay);
    EXPECT_EQ(player->currentItem()->status(), av::PlayerItemStatus::ReadyToPlay);
    EXPECT_DOUBLE_EQ(player->currentItem()->duration().seconds(), 2.0);
    // The duration is known by the time the status says ready, and both are told on the main thread.
    EXPECT_EQ(observer->heard, (std::vector<std::string> { "currentItem.duration", "status" }));
    EXPECT_FALSE(observer->offMainThread);

    int ends = 0;
    // Counts end-of-item notifications; the token is removed before the test ends, so the
    // closure's reference to ends does not outlive it.
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(av::AVPlayerItemDidPlayToEndTimeNotification, nullptr,
        [&](const ns::Notification&) { ++ends; });

    player->play();
    EXPECT_EQ(player->rate(), 1.0f);
    EXPECT_EQ(observer->count("rate"), 1u);
    // 1.5 s of loop time moves the current time by exactly 1.5 s, so playback follows the fixture
    // clock.
    runFor(1.5);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 1.5);
    EXPECT_EQ(player->rate(), 1.0f);

    // One more second passes the 2 s end: the rate drops to 0 with a second rate notification, the
    // time stops at the duration and the end notification fires once.
    runFor(1.0);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(observer->count("rate"), 2u);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 2.0);
    EXPECT_EQ(ends, 1);
    ns::NotificationCenter::defaultCenter().removeObserver(token.get());

    // Back to a point and on again.
    player->seekToTime(seconds(0.5));
    player->play();
    runFor(0.25);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 0.75);
    player->pause();
    // While paused, a further second leaves the time unchanged.
    runFor(1.0);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 0.75);
    EXPECT_FALSE(observer->offMainThread);
    stopObserving(player);
}

TEST_F(PlayerTest, PlayingBeforeTheItemIsReadyStartsOnceItIs)
{
    auto player = av::Player::playerWithURL(tone("tone.m4a", 2.0));
    // Seeking and playing before the item is ready are both honoured: the rate reads 1 at once and
    // the time holds the seek target.
    player->seekToTime(seconds(1.0));
    player->play();
    EXPECT_EQ(player->rate(), 1.0f);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 1.0);
    ASSERT_TRUE(waitUntilLoaded(*player));
    // Only the half second run after loading advances the time, from 1.0 to 1.5.
    runFor(0.5);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 1.5);
}

TEST_F(PlayerTest, MediaThatCannotPlayFailsAndKeepsItsDurationIndefinite)
{
    // Three failing inputs: a path with no file, text named as MP3 and a zero-length M4A.
    ASSERT_TRUE(fixtures::makeTextFile(root() / "var/mobile/Downloads/notes.mp3", "not a sound"));
    ASSERT_TRUE(fixtures::makeZeroLengthFile(root() / "var/mobile/Downloads/empty.m4a"));
    for (const char* path : { "/var/mobile/Downloads/missing.mp3", "/var/mobile/Downloads/notes.mp3", "/var/mobile/Downloads/empty.m4a" }) {
        auto player = av::Player::playerWithURL(ns::URL::fileURLWithPath(path));
        observe(player);
        player->play();
        EXPECT_EQ(player->rate(), 1.0f); // not known yet that it cannot play
        ASSERT_TRUE(waitUntilLoaded(*player)) << path;
        EXPECT_EQ(player->status(), av::PlayerStatus::Failed) << path;
        EXPECT_EQ(player->currentItem()->status(), av::PlayerItemStatus::Failed) << path;
        ASSERT_TRUE(player->error()) << path;
        EXPECT_FALSE(player->error()->localizedDescription().empty());
        EXPECT_TRUE(player->currentItem()->duration().isIndefinite()) << path;
        EXPECT_EQ(player->rate(), 0.0f) << path;
        // There is one status change, to Failed, and no duration change, because the duration
        // stays indefinite.
        EXPECT_EQ(observer->count("status"), 1u) << path;
        EXPECT_EQ(observer->count("currentItem.duration"), 0u) << path;

        // Playing after a failure is refused, so the rate stays at 0.
        player->play();
        EXPECT_EQ(player->rate(), 0.0f) << path;
        stopObserving(player);
        // Clearing the recorded paths keeps each iteration's counts to its own player.
        observer->heard.clear();
    }
}

TEST_F(PlayerTest, AppliesTheItemsAudioMixOverItsOwnTimeline)
{
    auto player = av::Player::playerWithURL(tone("tone.wav", 6.0, fixtures::AudioFormat::WAV));
    ASSERT_TRUE(waitUntilLoaded(*player));
    auto item = player->currentItem();
    // The item's output is the null output chosen in SetUp, which can capture rendered samples.
    auto output = std::dynamic_pointer_cast<av::NullAudioOutput>(item->audioOutput());
    ASSERT_TRUE(output);
    output->setCapturing(true);

    // Silent until 1 s, a ramp to full volume over [1, 2] s, full after.
    const auto tracks = item->asset()->tracksWithMediaType(av::AVMediaTypeAudio);
    ASSERT_EQ(tracks.size(), 1u);
    auto parameters = av::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(tracks[0]);
    parameters->setVolumeAtTime(0.0f, av::Time::make(0, 1));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f, av::TimeRange::fromTimeToTime(seconds(1.0), seconds(2.0)));
    auto mix = av::MutableAudioMix::audioMix();
    mix->setInputParameters({ parameters });
    item->setAudioMix(mix);
    // The item keeps a copy: a later change to the mix does not reach it.
    parameters->setVolumeAtTime(1.0f, av::Time::make(0, 1));

    player->play();
    runFor(3.0);
    // Capture is stereo at 44100 Hz, so 3 s gives 3 * 44100 frames; the rms windows below are in
    // seconds of captured audio.
    fixtures::DecodedAudio captured { 44100, 2, output->capturedSamples() };
    ASSERT_EQ(captured.frameCount(), 3u * 44100);
    EXPECT_LT(captured.rms(0.0, 0.95), 1e-4);
    // The window from 1.45 to 1.55 centres on 1.5 s, halfway up the linear ramp, so volume 0.5;
    // the window around 1.2 s gives 0.2.
    EXPECT_NEAR(captured.rms(1.45, 0.1), 0.5 * kFull, 0.02);
    EXPECT_NEAR(captured.rms(1.15, 0.1), 0.2 * kFull, 0.02);
    EXPECT_NEAR(captured.rms(2.05, 0.9), kFull, 0.01);

    // Taken off while playing: full volume from there on, also where the mix was silent.
    player->seekToTime(av::Time::zero());
    output->setCapturing(false);
    item->setAudioMix(nullptr);
    output->setCapturing(true);
    runFor(1.0);
    captured.samples = output->capturedSamples();
    ASSERT_EQ(captured.frameCount(), 4u * 44100);
    // Capture window 3.05 to 3.95 is item time 0.05 to 0.95, which was silent under the mix but
    // now plays at full volume.
    EXPECT_NEAR(captured.rms(3.05, 0.9), kFull, 0.01);

    // Put back on while playing (now at 1 s): heard from the current position.
    item->setAudioMix(mix);
    // Half a second from item time 1.0 reaches 1.5.
    runFor(0.5);
    EXPECT_NEAR(player->currentTime().seconds(), 1.5, 1e-9);
    captured.samples = output->capturedSamples();
    // Capture time 4.15 is item time 1.15, so this window again centres on volume 0.2 of the ramp.
    EXPECT_NEAR(captured.rms(4.15, 0.1), 0.2 * kFull, 0.02);
}

TEST_F(PlayerTest, ReplacingTheItemMovesTheDurationObservationAlong)
{
    auto player = av::Player::playerWithURL(tone("short.m4a", 1.0));
    ASSERT_TRUE(waitUntilLoaded(*player));
    observe(player);
    player->play();

    auto next = av::PlayerItem::playerItemWithURL(tone("long.m4a", 3.0));
    player->replaceCurrentItemWithItem(next);
    EXPECT_EQ(player->currentItem(), next);
    EXPECT_EQ(player->status(), av::PlayerStatus::Unknown);
    EXPECT_EQ(player->rate(), 1.0f); // the new item plays once ready
    ASSERT_TRUE(waitUntilLoaded(*player));
    EXPECT_DOUBLE_EQ(player->currentItem()->duration().seconds(), 3.0);
    // Only the replacement changes currentItem.
    EXPECT_EQ(observer->count("currentItem"), 1u);
    EXPECT_EQ(observer->count("currentItem.duration"), 2u); // the replacement itself, then the load
    EXPECT_EQ(observer->count("status"), 2u); // unknown, then ready
    runFor(2.5);
    // 2.5 s lies past the first item's 1 s end, so this time comes from the 3 s replacement.
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 2.5);
    stopObserving(player);
}

TEST_F(PlayerTest, AnItemMadeFromAnAssetGivesThatAsset)
{
    auto asset = av::URLAsset::URLAssetWithURL(tone("tone.m4a", 1.0));
    auto item = av::PlayerItem::playerItemWithAsset(asset);
    EXPECT_EQ(item->asset(), asset);
    EXPECT_EQ(item->status(), av::PlayerItemStatus::Unknown);
    // A predicate that never holds just runs the loop for 0.05 s, which gives a load the chance to
    // start.
    runUntil([] { return false; }, 0.05);
    EXPECT_EQ(item->status(), av::PlayerItemStatus::Unknown) << "an item loads once a player has it";
    auto player = av::Player::playerWithPlayerItem(item);
    ASSERT_TRUE(waitUntilLoaded(*player));
    EXPECT_EQ(item->status(), av::PlayerItemStatus::ReadyToPlay);
}

TEST_F(PlayerTest, ReleasingAPlayingPlayerStopsItsOutput)
{
    auto player = av::Player::playerWithURL(tone("tone.m4a", 2.0));
    ASSERT_TRUE(waitUntilLoaded(*player));
    auto output = player->currentItem()->audioOutput();
    player->play();
    runFor(0.5);
    EXPECT_TRUE(output->isRunning());
    player.reset();
    // Dropping the last player reference stops the output at once, before the loop runs again.
    EXPECT_FALSE(output->isRunning());
    // The loop then runs another second with the player gone, so any work still queued for it
    // executes within the test.
    runFor(1.0);
}

}
