/*
 * Drives the ringtone editor screen end to end through a testing driver that taps, drags thumbs,
 * scrolls, pinches and advances the main loop. The fixture writes a 40 s WAV tagged with a title
 * and artist, then pushes the editor over a plain root screen inside a key window. The fixture's
 * window, navigation, editor and driver are shared by every helper, so open must run before any
 * driver call, and TearDown releases them. The tests cover the time labels derived from the
 * strip's geometry, preview playback with its tick timer and fade ramps, and export and save into
 * the ringtone folder, including naming and failure alerts. They also cover download
 * notifications, navigation and release of the editor.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Editor/AVPlayer+Status.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/FadeRamps.h"
#include "Editor/MP3DownloadedNotification.h"
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Editor/ToneLibraryRoute.h"
#include "Media/CHMRingtone.h"
#include "Media/CVMediaItem.h"
#include "ToneLibrary/CHMToneManagerTableViewController.h"
#include "platform/components/RingProgressOverlay.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioMix.h"
#include "platform/media/AudioMixInputParameters.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/NullAudioOutput.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/URLAsset.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Window.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

// The song most tests edit: 40 s, so that at zoom 1 a point of the 1600-point strip is 25 ms.
constexpr const char* kSongPath = "/var/mobile/Downloads/Song.wav";
// The label expectations depend on this length, together with the 1600-point strip: 40 s / 1600
// points = 25 ms a point at zoom 1.
constexpr double kSongSeconds = 40.0;
constexpr const char* kToneFolder = "/Library/Ringtones";
constexpr const char* kScratchPath = "/tmp/exported.m4a";
// A tenth of a second widened from float, so the stop bound below carries the same rounding that a
// float 0.1 holds.
constexpr double kTick = static_cast<double>(0.1f);
// Tests advance a little past this after a push or pop, so the navigation animation has ended
// before they check the top screen.
constexpr double kPushDuration = 0.35;
constexpr const char* kOops = "Oops!";

// A 0.5-level WAV spec. A title or artist left empty leaves that tag unset, which the naming cases
// use.
fixtures::ToneSpec songSpec(std::optional<std::string> title, std::optional<std::string> artist, double seconds = kSongSeconds)
{
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::WAV;
    spec.duration = seconds;
    spec.level = 0.5;
    spec.title = std::move(title);
    spec.artist = std::move(artist);
    return spec;
}

// Dereferences the mapping unchecked, so it must only be given device paths that map to the host.
std::filesystem::path host(std::string_view devicePath)
{
    return *ns::DeviceRoot::hostPath(devicePath);
}

std::vector<std::string> tonesInFolder()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(host(kToneFolder)))
        names.push_back(entry.path().filename().string());
    // Sorted so that comparisons do not depend on the order in which the directory lists its
    // files.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the string value of the first common metadata item with that key, or nullopt when none
// matches.
std::optional<std::string> commonText(const av::URLAsset& asset, std::string_view commonKey)
{
    for (const auto& item : asset.commonMetadata()) {
        if (item->commonKey() == commonKey)
            return item->stringValue();
    }
    return std::nullopt;
}

std::optional<std::string> id3Text(const av::URLAsset& asset, std::string_view key)
{
    for (const auto& item : asset.metadataForFormat(av::AVMetadataFormatID3Metadata)) {
        // Keys that are not strings give a null pointer and are skipped, not compared.
        if (const auto* text = item->key().asString(); text && *text == key)
            return item->stringValue();
    }
    return std::nullopt;
}

// The volume changes an audio mix lays on the first audio track of an asset.
std::vector<av::VolumeRamp> rampsOf(const std::shared_ptr<av::AudioMix>& mix, const av::URLAsset& asset)
{
    auto tracks = asset.tracksWithMediaType(av::AVMediaTypeAudio);
    // An absent mix or an asset with no audio track both give an empty list, so callers can
    // compare results without null checks.
    if (!mix || tracks.empty())
        return {};
    auto parameters = mix->inputParametersForTrackID(tracks.front()->trackID());
    return parameters ? parameters->volumeRamps() : std::vector<av::VolumeRamp> {};
}

// Owns the objects each test builds. SetUp prepares a clean application, a null audio output, the
// device folders and the tagged song.
class CHMMakerViewControllerTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // Clears what an earlier test left on the application singleton, such as alerts or
        // background tasks.
        ui::Application::sharedApplication()->reset();
        av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None });
        ASSERT_TRUE(ns::DeviceRoot::createStandardFolders());
        // Registers the strip view class before any editor view is loaded.
        SpanrailWithProgress::registerClass();
        ASSERT_TRUE(fixtures::makeTone(host(kSongPath), songSpec("Ring Ring", "The Band")));
    }

    void TearDown() override
    {
        // Releases the driver before the window it was built on, then the objects in the reverse
        // order of their creation.
        driver.reset();
        editor.reset();
        navigation.reset();
        window.reset();
        // Clears any factory a test installed, since one test's factory captures a local by
        // reference and must not outlive that test.
        ToneLibraryRoute::setFactory({});
        ui::Application::sharedApplication()->reset();
        MainLoopFixture::TearDown();
    }

    // The editor of `item`, pushed without animation over a plain root screen in a key window.
    void open(std::shared_ptr<CVMediaItem> item, bool loadViewFirst = false)
    {
        editor = CHMMakerViewController::initWithMediaItem(std::move(item));
        // Loading the view before the push lets a test read the labels before the player has run
        // at all.
        if (loadViewFirst)
            editor->loadViewIfNeeded();
        navigation = ui::NavigationController::initWithRootViewController(ui::ViewController::init());
        window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        navigation->pushViewController(editor, false);
        driver = std::make_unique<testing::Driver>(window);
        // Settles pending layout and the push, so the editor's view is on screen when open
        // returns.
        driver->settle();
    }

    void openSong() { open(CVMediaItem::initWithFilePath(kSongPath)); }

    // Until the player is ready and its duration has reached the labels.
    bool waitUntilReady()
    {
        // Both conditions are needed: the duration stays NaN until the item is ready, and the
        // labels only take times once it is finite.
        return driver->runUntil([&] {
            return editor->player()->status() == av::PlayerStatus::ReadyToPlay
                && std::isfinite(AVPlayerStatus::duration(*editor->player()));
        });
    }

    void openSongReady()
    {
        openSong();
        ASSERT_TRUE(waitUntilReady());
    }

    bool isPlaying() const { return AVPlayerStatus::isPlaying(*editor->player()); }

    std::string label(const std::shared_ptr<ui::Label>& label) const { return label->text(); }
    std::string startText() const { return editor->startTimeLabel()->text(); }
    std::string endText() const { return editor->endTimeLabel()->text(); }
    std::string lengthText() const { return editor->durationLabel()->text(); }

    bool showsPlayImage() const
    {
        return editor->playButton()->imageForState(ui::ControlStateNormal) == cg::Image::imageNamed("Play");
    }

    // Saves and runs until the export's completion has been handled on the main thread.
    bool saveAndWait()
    {
        // Returns false when there is no Save control to tap. A Save that never creates an
        // exporter keeps the status at Unknown, so the wait runs until runUntil gives up.
        if (!driver->tap("Save"))
            return false;
        return driver->runUntil([&] {
            auto status = editor->exporter() ? editor->exporter()->status() : av::AssetExportSessionStatus::Unknown;
            bool ended = status == av::AssetExportSessionStatus::Completed || status == av::AssetExportSessionStatus::Failed
                || status == av::AssetExportSessionStatus::Cancelled;
            // A terminal export status alone is not enough. The play button's interaction is
            // re-enabled only by the main-thread handling of the completion, so waiting for it as
            // well means that handling has run.
            return ended && editor->playButton()->isUserInteractionEnabled();
        });
    }

    // Runs the overlay's steps after an export to their end.
    void finishOverlay() { driver->advance(4.0); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<CHMMakerViewController> editor;
    std::unique_ptr<testing::Driver> driver;
};

// MARK: Strip and selection

TEST_F(CHMMakerViewControllerTest, TheLabelsReadZeroUntilTheDurationIsReported)
{
    // Labels read before the player is ready must show zero times, not NaN.
    open(CVMediaItem::initWithFilePath(kSongPath), true);
    EXPECT_EQ(startText(), "0.00 s");
    EXPECT_EQ(endText(), "0.00 s");
    EXPECT_EQ(lengthText(), "0.00 s");

    ASSERT_TRUE(waitUntilReady());
    // The thumbs at the two ends of the track, 296 points apart, at 25 ms a point.
    EXPECT_EQ(startText(), "0.00 s");
    // The thumbs start 296 points apart at 25 ms a point: 296 × 0.025 = 7.40 s.
    EXPECT_EQ(endText(), "7.40 s");
    EXPECT_EQ(lengthText(), "7.40 s");
    EXPECT_EQ(label(editor->titleLabel()), "Ring Ring");
    EXPECT_EQ(label(editor->artistLabel()), "The Band");
    EXPECT_TRUE(logs().contains("AVPlayer Ready to Play"));
}

// One strip gesture and the three labels expected after it.
struct StripCase {
    const char* name;
    std::function<void(testing::Driver&, CHMMakerViewController&)> act;
    const char* start;
    const char* end;
    const char* length;
};

class StripTest : public CHMMakerViewControllerTest, public ::testing::WithParamInterface<StripCase> { };

TEST_P(StripTest, ThumbMovesScrollsAndZoomsGiveTheTimesOfTheStrip)
{
    openSongReady();
    GetParam().act(*driver, *editor);
    EXPECT_EQ(startText(), GetParam().start);
    EXPECT_EQ(endText(), GetParam().end);
    EXPECT_EQ(lengthText(), GetParam().length);
}

// Worked at 25 ms a point: the right thumb 100 points in leaves 196 points, 4.90 s. The left thumb
// 80 points in starts at 2.00 s, leaving 5.40 s. A 200-point scroll shifts the window by 5.00 s. A
// fivefold zoom makes 296 points 1.48 s, centred on 3.70 s, giving 2.96 s to 4.44 s.
INSTANTIATE_TEST_SUITE_P(Editor, StripTest,
    ::testing::Values(
        StripCase { "RightThumbIn", [](testing::Driver& d, CHMMakerViewController& e) { d.dragThumb(e.slider()->rightThumb(), -100); },
            "0.00 s", "4.90 s", "4.90 s" },
        StripCase { "LeftThumbIn", [](testing::Driver& d, CHMMakerViewController& e) { d.dragThumb(e.slider()->leftThumb(), 80); },
            "2.00 s", "7.40 s", "5.40 s" },
        StripCase { "Scrolled", [](testing::Driver& d, CHMMakerViewController& e) { d.scroll(e.scrollBarView(), 200, 0); },
            "5.00 s", "12.40 s", "7.40 s" },
        // Zoomed about the strip's middle: five times the points for the same time, a fifth of the time.
        StripCase { "ZoomedInFiveTimes", [](testing::Driver& d, CHMMakerViewController& e) { d.pinch(e.scrollBarView(), 5.0); },
            "2.96 s", "4.44 s", "1.48 s" },
        // At the minimum zoom the whole item spans the strip between its insets.
        StripCase { "ZoomedOutFully", [](testing::Driver& d, CHMMakerViewController& e) { d.pinch(e.scrollBarView(), 0.01); },
            "0.00 s", "40.00 s", "40.00 s" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CHMMakerViewControllerTest, AStartBelowATenthOfASecondCountsAsTheBeginning)
{
    openSongReady();
    // 3 points of the strip: 75 ms.
    editor->slider()->setLeftValue(1.1);
    driver->settle();
    // The thumb sits 3 points from its start position. 3 × 25 ms = 75 ms is under 0.1 s, so the
    // start time must be clamped to zero.
    ASSERT_EQ(editor->slider()->leftThumbPosition().x, 15.0);
    // The start is compared exactly with zero, not just formatted as "0.00 s".
    EXPECT_EQ(editor->playbackStartTime(), 0.0);
    EXPECT_EQ(startText(), "0.00 s");
    EXPECT_EQ(lengthText(), endText()) << "the length is taken after the clamp";
}

TEST_F(CHMMakerViewControllerTest, TheDimmingOverlaysFollowTheThumbs)
{
    openSongReady();
    driver->dragThumb(editor->slider()->leftThumb(), 40);
    driver->dragThumb(editor->slider()->rightThumb(), -60);
    double left = editor->slider()->leftThumbPosition().x;
    double right = editor->slider()->rightThumbPosition().x;
    // The left dimming view runs from the strip's edge to the left thumb, and the right one begins
    // at the right thumb.
    EXPECT_EQ(editor->unselectedLeftBarImageView()->frame().origin.x, 0.0);
    EXPECT_EQ(editor->unselectedLeftBarImageView()->frame().size.width, left);
    EXPECT_EQ(editor->unselectedRightBarImageView()->frame().origin.x, right);
}

// MARK: Preview

struct SelectionChange {
    const char* name;
    std::function<void(testing::Driver&, CHMMakerViewController&)> act;
};

class SelectionChangeTest : public CHMMakerViewControllerTest, public ::testing::WithParamInterface<SelectionChange> { };

// Each parameter is a selection change made while a preview plays. Any of them must stop the
// player, invalidate the tick timer, hide the cursor and restore the Play image.
TEST_P(SelectionChangeTest, StopsARunningPreview)
{
    openSongReady();
    ASSERT_TRUE(driver->tap(editor->playButton()));
    driver->advance(0.5);
    ASSERT_TRUE(isPlaying());
    ASSERT_FALSE(editor->progressBarImageView()->isHidden());

    GetParam().act(*driver, *editor);
    EXPECT_FALSE(isPlaying());
    EXPECT_FALSE(editor->playbackTimer()->isValid());
    EXPECT_TRUE(editor->progressBarImageView()->isHidden());
    EXPECT_TRUE(showsPlayImage());
}

INSTANTIATE_TEST_SUITE_P(Editor, SelectionChangeTest,
    ::testing::Values(
        SelectionChange { "LeftThumb", [](testing::Driver& d, CHMMakerViewController& e) { d.dragThumb(e.slider()->leftThumb(), 20); } },
        SelectionChange { "RightThumb", [](testing::Driver& d, CHMMakerViewController& e) { d.dragThumb(e.slider()->rightThumb(), -20); } },
        SelectionChange { "Scroll", [](testing::Driver& d, CHMMakerViewController& e) { d.scroll(e.scrollBarView(), 50, 0); } },
        SelectionChange { "Zoom", [](testing::Driver& d, CHMMakerViewController& e) { d.pinch(e.scrollBarView(), 2.0); } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CHMMakerViewControllerTest, APreviewStopsAtTheFirstTickPastTheEndWithTheCursorNeverPastTheRightThumb)
{
    openSongReady();
    // A 40-point drag at 25 ms a point moves the start to 1 s.
    driver->dragThumb(editor->slider()->leftThumb(), 40); // a start of 1 s
    double right = editor->slider()->rightThumbPosition().x;
    double end = editor->playbackEndTime();

    ASSERT_TRUE(driver->tap(editor->playButton()));
    EXPECT_EQ(editor->progressBarImageView()->frame().origin.x, editor->slider()->leftThumbPosition().x);
    EXPECT_EQ(editor->playButton()->imageForState(ui::ControlStateNormal), cg::Image::imageNamed("Pause"));

    int steps = 0;
    // Steps of 10 ms, capped at 2000 (20 s), so that a preview that never stops fails the test
    // instead of hanging it.
    while (isPlaying() && steps++ < 2000) {
        driver->advance(0.01);
        EXPECT_LE(editor->progressBarImageView()->frame().origin.x, right);
    }
    ASSERT_FALSE(isPlaying());
    double stoppedAt = AVPlayerStatus::currentPlaybackTime(*editor->player());
    EXPECT_GT(stoppedAt, end);
    // The preview stops on the first tick past the end. The time can exceed the end by at most one
    // tick, plus one sample at 44.1 kHz as tolerance.
    EXPECT_LE(stoppedAt, end + kTick + 1.0 / 44100) << "the tick before it was not yet past the end";
    // The cursor's fixed step would have carried it past the thumb on the last tick.
    EXPECT_DOUBLE_EQ(editor->progressBarImageView()->frame().origin.x, right);
    EXPECT_TRUE(editor->progressBarImageView()->isHidden());
    EXPECT_TRUE(showsPlayImage());
}

TEST_F(CHMMakerViewControllerTest, PressingPlayAgainStopsAndTheNextStartBeginsAtTheSelectionsStart)
{
    openSongReady();
    driver->dragThumb(editor->slider()->leftThumb(), 40);
    ASSERT_TRUE(driver->tap(editor->playButton()));
    driver->advance(2.0);
    ASSERT_TRUE(driver->tap(editor->playButton()));
    EXPECT_FALSE(isPlaying());
    EXPECT_NEAR(AVPlayerStatus::currentPlaybackTime(*editor->player()), 3.0, 0.01);

    ASSERT_TRUE(driver->tap(editor->playButton()));
    EXPECT_TRUE(isPlaying());
    EXPECT_NEAR(AVPlayerStatus::currentPlaybackTime(*editor->player()), 1.0, 0.01);
}

// Turning on both fades and starting a preview puts a mix on the current item. Turning both off
// has no effect until the next start, which removes the mix.
TEST_F(CHMMakerViewControllerTest, APreviewLaysTheFadeRampsAndAStartWithBothFadesOffRemovesThem)
{
    openSongReady();
    auto item = editor->player()->currentItem();
    driver->dragThumb(editor->slider()->leftThumb(), 40);
    ASSERT_EQ(startText(), "1.00 s");
    ASSERT_TRUE(driver->tap("Fade In"));
    ASSERT_TRUE(driver->tap("Fade Out"));
    ASSERT_TRUE(driver->tap(editor->playButton()));

    auto ramps = rampsOf(item->audioMix(), *item->asset());
    auto planned = FadeRamps::plan(editor->playbackStartTime(), editor->playbackEndTime(), true, true);
    ASSERT_TRUE(planned);
    // Three ramps: one starting at time zero, then the planned fade-in and fade-out ranges.
    ASSERT_EQ(ramps.size(), 3u);
    EXPECT_EQ(ramps[0].timeRange.start, av::Time::make(0, 1));
    EXPECT_EQ(ramps[1].timeRange, *planned->fadeIn);
    EXPECT_EQ(ramps[2].timeRange, *planned->fadeOut);

    ASSERT_TRUE(driver->tap(editor->playButton()));
    ASSERT_TRUE(driver->tap("Fade In"));
    ASSERT_TRUE(driver->tap("Fade Out"));
    // The mix stays while stopped, because a toggle only takes effect when a preview next starts.
    EXPECT_NE(item->audioMix(), nullptr) << "a toggle takes effect at the next start";
    ASSERT_TRUE(driver->tap(editor->playButton()));
    EXPECT_EQ(item->audioMix(), nullptr);
}

TEST_F(CHMMakerViewControllerTest, APreviewWithTheFadeInStartsSilentAndRisesToFullVolume)
{
    openSongReady();
    driver->dragThumb(editor->slider()->leftThumb(), 40); // 1 s to 7.4 s: a fade-in of 1.024 s
    ASSERT_TRUE(driver->tap("Fade In"));
    ASSERT_TRUE(driver->tap(editor->playButton()));
    // The null output can record what it plays, so the test can measure the volume of the fade.
    auto output = std::dynamic_pointer_cast<av::NullAudioOutput>(editor->player()->currentItem()->audioOutput());
    ASSERT_NE(output, nullptr);
    output->setCapturing(true);
    driver->advance(2.0);

    fixtures::DecodedAudio heard { 44100, 2, output->capturedSamples() };
    ASSERT_GE(heard.duration(), 1.9);
    EXPECT_LT(heard.rms(0.0, 0.02), 0.01);
    // At full volume the RMS is 0.5/√2 ≈ 0.354. At 0.5 s, about halfway up the 1.024 s ramp, about
    // half of that, ≈ 0.177, is expected.
    EXPECT_NEAR(heard.rms(0.5, 0.02), 0.5 / std::sqrt(2.0) * 0.5, 0.05) << "half-way up the ramp";
    EXPECT_NEAR(heard.rms(1.5, 0.2), 0.5 / std::sqrt(2.0), 0.02);
}

// A 3.05 s item ends between two 0.1 s ticks, so the player stops by itself while the next tick is
// still scheduled. A new start must then invalidate that tick and leave exactly one timer aimed at
// the editor.
TEST_F(CHMMakerViewControllerTest, AStartInvalidatesATickThatIsStillScheduled)
{
    ASSERT_TRUE(fixtures::makeTone(host("/var/mobile/Downloads/Short.wav"), songSpec("Short", "Band", 3.05)));
    open(CVMediaItem::initWithFilePath("/var/mobile/Downloads/Short.wav"));
    ASSERT_TRUE(waitUntilReady());
    // The whole item, whose end falls between two ticks: the player stops at its end by itself.
    driver->pinch(editor->scrollBarView(), 0.01);
    // The pinch to 0.01 zooms out until the whole item fills the strip, so the end label shows the
    // file's full 3.05 s.
    ASSERT_EQ(endText(), "3.05 s");

    ASSERT_TRUE(driver->tap(editor->playButton()));
    auto firstTick = editor->playbackTimer();
    int steps = 0;
    while (isPlaying() && steps++ < 1000)
        driver->advance(0.005);
    ASSERT_FALSE(isPlaying());
    // This checks the setup of the case: the old tick must still be live, or the test would not
    // exercise invalidation.
    ASSERT_TRUE(firstTick->isValid()) << "the player stopped between two ticks";

    ASSERT_TRUE(driver->tap(editor->playButton()));
    EXPECT_FALSE(firstTick->isValid());
    auto timers = ns::RunLoop::main().timers();
    // Counts the main run loop's timers whose target is this editor, so a leftover tick would make
    // the count 2.
    auto ticks = std::count_if(timers.begin(), timers.end(), [&](const auto& timer) { return timer->target().get() == editor.get(); });
    EXPECT_EQ(ticks, 1);
}

// MARK: Export and save

TEST_F(CHMMakerViewControllerTest, SaveWritesTheSelectionWithItsMetadataAndFades)
{
    // Scrolling 200 points selects 5.00 s to 12.40 s. The export must cover that range with the
    // same fade ramps the preview used.
    openSongReady();
    driver->scroll(editor->scrollBarView(), 200, 0);
    ASSERT_EQ(startText(), "5.00 s");
    ASSERT_EQ(endText(), "12.40 s");
    ASSERT_TRUE(driver->tap("Fade In"));
    ASSERT_TRUE(driver->tap("Fade Out"));
    ASSERT_TRUE(driver->tap(editor->playButton()));
    auto previewMix = editor->player()->currentItem()->audioMix();

    ASSERT_TRUE(driver->tap("Save"));
    EXPECT_FALSE(isPlaying()) << "Save stops the preview first";
    EXPECT_TRUE(editor->HUD()->isShown());
    EXPECT_EQ(editor->HUD()->status(), "Processing");
    EXPECT_FALSE(editor->playButton()->isUserInteractionEnabled());
    // Times on a 1e9 timescale: 5 000 000 000 / 1 000 000 000 = 5 s start and 7.4 s duration.
    EXPECT_EQ(editor->exporter()->timeRange().start, av::Time::make(5'000'000'000, 1'000'000'000));
    EXPECT_EQ(editor->exporter()->timeRange().duration, av::Time::make(7'400'000'000, 1'000'000'000));
    auto source = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(kSongPath));
    EXPECT_EQ(rampsOf(editor->exporter()->audioMix(), *source), rampsOf(previewMix, *source))
        << "the preview and the export lay the same ramps";

    ASSERT_TRUE(driver->runUntil([&] { return editor->playButton()->isUserInteractionEnabled(); }));
    EXPECT_TRUE(logs().contains("AVAssetExportSessionStatusCompleted"));
    // The tone's name is formed as "artist - title" with an .m4r extension, inside the ringtone
    // folder.
    const std::string tonePath = "/Library/Ringtones/The Band - Ring Ring.m4r";
    EXPECT_TRUE(logs().contains("The final name is " + tonePath));
    EXPECT_EQ(tonesInFolder(), std::vector<std::string> { "The Band - Ring Ring.m4r" });
    // The scratch export in /tmp is gone once the tone has been moved into place.
    EXPECT_FALSE(std::filesystem::exists(host(kScratchPath)));

    auto decoded = fixtures::decodeAudioFile(host(tonePath));
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(decoded->duration(), 7.4, 0.03);
    double full = decoded->rms(3.0, 1.0);
    EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_LT(decoded->rms(0.0, 0.03), full * 0.1) << "faded in";
    EXPECT_LT(decoded->rms(decoded->duration() - 0.03, 0.03), full * 0.1) << "faded out";

    auto tone = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(tonePath));
    EXPECT_EQ(commonText(*tone, av::AVMetadataCommonKeyTitle), "Ring Ring");
    EXPECT_EQ(commonText(*tone, av::AVMetadataCommonKeyArtist), "The Band");
    // The ID3 length tag holds the selection in milliseconds: 7.40 s gives "7400".
    EXPECT_EQ(id3Text(*tone, av::AVMetadataID3MetadataKeyLength), "7400");
}

TEST_F(CHMMakerViewControllerTest, TheOverlayRunsToFinishedAndComesDownAfterACompletedExport)
{
    openSongReady();
    ASSERT_TRUE(saveAndWait());
    auto hud = editor->HUD();
    driver->advance(0.001);
    EXPECT_TRUE(hud->isShown());
    // Right after a completed export, the overlay shows three quarters, then fills to one over the
    // next 1.5 s.
    EXPECT_FLOAT_EQ(hud->progress(), 0.75f);
    EXPECT_EQ(hud->status(), "Processing");

    driver->advance(1.5);
    EXPECT_FLOAT_EQ(hud->progress(), 1.0f);
    EXPECT_EQ(hud->status(), "Processing");

    // Only after the fill animation has run does the status turn to Finished with the success
    // action.
    driver->advance(hud->animationDuration() + 0.1);
    EXPECT_EQ(hud->status(), "Finished");
    EXPECT_EQ(hud->action(), components::RingProgressAction::Success);
    EXPECT_TRUE(hud->isShown());

    // After another 1.5 s the overlay comes down and its action and progress are reset. A
    // completed save shows no alert.
    driver->advance(1.5);
    EXPECT_FALSE(hud->isShown());
    EXPECT_EQ(hud->action(), components::RingProgressAction::None);
    EXPECT_FLOAT_EQ(hud->progress(), 0.0f);
    EXPECT_EQ(driver->visibleAlert(), nullptr);
}

TEST_F(CHMMakerViewControllerTest, SavingTwiceLeavesOneToneWithTheSecondSelection)
{
    openSongReady();
    ASSERT_TRUE(saveAndWait());
    // Each save is followed by finishOverlay, so the second save starts from a hidden overlay.
    finishOverlay();
    driver->dragThumb(editor->slider()->rightThumb(), -100);
    ASSERT_EQ(lengthText(), "4.90 s");
    ASSERT_TRUE(saveAndWait());
    finishOverlay();

    // Both saves produce the same name, so the second replaces the first instead of adding a file.
    // It holds the shorter 4.90 s selection.
    ASSERT_EQ(tonesInFolder(), std::vector<std::string> { "The Band - Ring Ring.m4r" });
    auto decoded = fixtures::decodeAudioFile(host("/Library/Ringtones/The Band - Ring Ring.m4r"));
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(decoded->duration(), 4.9, 0.03);
}

// The tone library's Edit opens a tone file itself; a Save under the same names replaces it.
TEST_F(CHMMakerViewControllerTest, AfterASaveReplacedTheOpenFileTheEditorWorksOnTheNewFile)
{
    // The open file is itself the tone that a save under these names will write. It is an untagged
    // 40 s M4A, and the item supplies its title and author.
    const std::string tonePath = "/Library/Ringtones/The Band - Ring Ring.m4r";
    auto spec = songSpec(std::nullopt, std::nullopt);
    spec.format = fixtures::AudioFormat::M4A;
    ASSERT_TRUE(fixtures::makeTone(host(tonePath), spec));
    auto item = CVMediaItem::init();
    item->setAssetURL(ns::URL::fileURLWithPath(tonePath));
    item->setAuthor("The Band");
    item->setTitle("Ring Ring");
    open(item);
    ASSERT_TRUE(waitUntilReady());
    ASSERT_EQ(endText(), "7.40 s");
    const auto firstPlayer = editor->player();

    ASSERT_TRUE(saveAndWait());
    finishOverlay();
    ASSERT_EQ(tonesInFolder(), std::vector<std::string> { "The Band - Ring Ring.m4r" });
    // After the open file is replaced, the editor opens it again with a new player.
    EXPECT_NE(editor->player(), firstPlayer) << "the editor reopened the file";
    ASSERT_TRUE(waitUntilReady());
    EXPECT_NEAR(AVPlayerStatus::duration(*editor->player()), 7.4, 0.001);
    // The same thumbs over the same strip: now 296 of 1600 points of 7.40 s.
    EXPECT_EQ(endText(), "1.37 s");
    EXPECT_EQ(editor->mediaItem()->title(), "Ring Ring");

    const auto first = fixtures::decodeAudioFile(host(tonePath));
    ASSERT_TRUE(first);
    // This Save replaces the open file again, and the editor reopens the shorter tone under the
    // same thumbs: the stretch saved is the one selected before it.
    const double selected = editor->playbackEndTime() - editor->playbackStartTime();
    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    finishOverlay();
    EXPECT_EQ(editor->HUD()->status(), "Finished");
    const auto second = fixtures::decodeAudioFile(host(tonePath));
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->duration(), selected, 0.03);
    // The second save keeps the thumbs over a 7.40 s item: 296/1600 × 7.40 ≈ 1.37 s.
    EXPECT_NEAR(second->duration(), 1.37, 0.03);
    // Both files start from the same audio, so the window from 0.2 s to 1.2 s must sound alike.
    EXPECT_NEAR(second->rms(0.2, 1.0), first->rms(0.2, 1.0), 0.02) << "the start of the first cut";
}

// Tags for the item and the file name and title metadata expected from them.
struct NamingCase {
    const char* name;
    std::optional<std::string> title;
    std::optional<std::string> artist;
    const char* fileName;
    const char* metadataTitle;
};

class NamingTest : public CHMMakerViewControllerTest, public ::testing::WithParamInterface<NamingCase> { };

TEST_P(NamingTest, TheToneIsNamedByTheNameRuleAndStaysInTheToneFolder)
{
    auto item = CVMediaItem::init();
    item->setTitle(GetParam().title);
    item->setAuthor(GetParam().artist);
    item->setAssetURL(ns::URL::fileURLWithPath(kSongPath));
    open(item);
    ASSERT_TRUE(waitUntilReady());
    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(tonesInFolder(), std::vector<std::string> { GetParam().fileName });
    auto tone = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(std::string(kToneFolder) + "/" + GetParam().fileName));
    EXPECT_EQ(commonText(*tone, av::AVMetadataCommonKeyTitle), GetParam().metadataTitle);
}

// A missing title or artist becomes "N/A", with '/' turned to '_' in the file name. In a file name
// '/' and '.' become '_' and '&' becomes "and", so the tone stays in the ringtone folder, while
// the metadata keeps the raw title.
INSTANTIATE_TEST_SUITE_P(Editor, NamingTest,
    ::testing::Values(NamingCase { "Unset", std::nullopt, std::nullopt, "N_A - N_A.m4r", "N/A" },
        NamingCase { "PathLike", "../../etc/passwd", "AC/DC & Co.", "AC_DC and Co_ - ______etc_passwd.m4r", "../../etc/passwd" }),
    [](const auto& info) { return std::string(info.param.name); });

// Which folder to break before Save, and whether the scratch export should remain after the
// failure.
struct FailureCase {
    const char* name;
    // Spoils the device before Save: replaces a folder by a file.
    const char* folder;
    // True when the export itself succeeded and only the move into the ringtone folder failed.
    bool scratchLeft;
};

class FailedSaveTest : public CHMMakerViewControllerTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(FailedSaveTest, ShowsOopsAndNeverFinished)
{
    openSongReady();
    // A plain file now stands where the folder was, so writes into that folder fail.
    std::filesystem::remove_all(host(GetParam().folder));
    ASSERT_TRUE(fixtures::makeTextFile(host(GetParam().folder), "not a folder"));

    ASSERT_TRUE(saveAndWait());
    // The export may fail before the main thread has even shown the overlay: wait for the
    // failure's main-thread work rather than for one pass.
    ASSERT_TRUE(driver->runUntil([&] { return driver->visibleAlert() != nullptr; }));
    auto alert = driver->visibleAlert();
    EXPECT_EQ(alert->title(), kOops);
    EXPECT_EQ(alert->message(), "It seems there was an error making your tone. Please make sure you have fully downloaded "
                                "this tone from iCloud if you use iTunes Match. ");
    EXPECT_FALSE(editor->HUD()->isShown()) << "the overlay comes down at once";
    // When /tmp is broken, no scratch file can exist. When the ringtone folder is broken, the
    // finished export stays in /tmp.
    EXPECT_EQ(std::filesystem::is_regular_file(host(kScratchPath)), GetParam().scratchLeft);

    ASSERT_TRUE(driver->chooseAlertButton("Ok"));
    driver->advance(5.0);
    EXPECT_NE(editor->HUD()->status(), "Finished");
    EXPECT_EQ(editor->HUD()->action(), components::RingProgressAction::None);
    EXPECT_TRUE(driver->tap(editor->playButton()));
    EXPECT_TRUE(isPlaying()) << "the play button works again";
}

// A broken /tmp fails the export, and a broken ringtone folder fails the move after a good export.
INSTANTIATE_TEST_SUITE_P(Editor, FailedSaveTest,
    ::testing::Values(FailureCase { "ExportCannotWrite", "/tmp", false }, FailureCase { "ToneCannotBeMoved", kToneFolder, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The selection runs to 12.40 s, but the replacement file is only 7 s long, so the export can
// cover just 2 s of it.
TEST_F(CHMMakerViewControllerTest, ASourceThatNoLongerHoldsTheSelectionEndsTheSaveWithOops)
{
    openSongReady();
    driver->scroll(editor->scrollBarView(), 200, 0);
    ASSERT_EQ(endText(), "12.40 s");
    // The file is replaced by a shorter one behind the editor's back.
    ASSERT_TRUE(fixtures::makeTone(host(kSongPath), songSpec("Ring Ring", "The Band", 7.0)));

    ASSERT_TRUE(saveAndWait());
    ASSERT_TRUE(driver->runUntil([&] { return driver->visibleAlert() != nullptr; }));
    EXPECT_EQ(driver->visibleAlert()->title(), kOops);
    // No tone is written at all rather than a shortened one.
    EXPECT_TRUE(tonesInFolder().empty()) << "no tone of 2 s passes for one of 7.40 s";
    driver->advance(5.0);
    EXPECT_NE(editor->HUD()->status(), "Finished");
}

// An M4A whose tags hold a NUL, legal in an MPEG-4 text atom: written with a stand-in
// character, which is then overwritten in the file's bytes.
void makeM4AWithNulTags(const std::filesystem::path& file, const std::string& title, const std::string& artist)
{
    // Written through the fixture with NULs turned into tildes, then the original text is copied
    // back over those bytes in the file.
    static constexpr char kStandIn = '~';
    auto standIn = [](std::string text) {
        std::replace(text.begin(), text.end(), '\0', kStandIn);
        return text;
    };
    auto spec = songSpec(standIn(title), standIn(artist), 12.0);
    spec.format = fixtures::AudioFormat::M4A;
    ASSERT_TRUE(fixtures::makeTone(file, spec));
    // Only the first occurrence of each text is overwritten, so a text that also appears earlier
    // in the file's bytes would be patched there.
    auto bytes = fixtures::readFile(file);
    for (const auto& text : { title, artist }) {
        const auto written = standIn(text);
        // The tilde text has the same length as the original, so copying it back changes no
        // offsets in the file.
        auto at = std::search(bytes.begin(), bytes.end(), written.begin(), written.end());
        ASSERT_NE(at, bytes.end()) << written;
        std::copy(text.begin(), text.end(), at);
    }
    ASSERT_TRUE(fixtures::writeFile(file, bytes));
}

struct NulTagCase {
    const char* name;
    std::string title;
    std::string artist;
    const char* fileName;
};

// Gives gtest only the case name to print, instead of dumping the struct with its NUL-bearing
// strings.
void PrintTo(const NulTagCase& nulTagCase, std::ostream* os)
{
    *os << nulTagCase.name;
}

class NulTagTest : public CHMMakerViewControllerTest, public ::testing::WithParamInterface<NulTagCase> { };

TEST_P(NulTagTest, SavesAListedToneUnderACleanedNameAndLeavesTheFolderAlone)
{
    const std::string song = "/var/mobile/Downloads/Tagged.m4a";
    makeM4AWithNulTags(host(song), GetParam().title, GetParam().artist);
    // A second tone in the folder, whose bytes and listing must survive the save.
    ASSERT_TRUE(fixtures::makeTextFile(host("/Library/Ringtones/Other - Tone.m4r"), "another tone"));
    open(CVMediaItem::initWithFilePath(song));
    ASSERT_EQ(editor->mediaItem()->title(), GetParam().title);
    ASSERT_EQ(editor->mediaItem()->author(), GetParam().artist);
    ASSERT_TRUE(waitUntilReady());
    ASSERT_TRUE(saveAndWait());

    std::vector<std::string> expected { GetParam().fileName, "Other - Tone.m4r" };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    EXPECT_EQ(tonesInFolder(), expected);
    // The bytes of the other tone are compared one by one, so any rewrite of it fails the test.
    EXPECT_EQ(fixtures::readFile(host("/Library/Ringtones/Other - Tone.m4r")), ns::Bytes({ 'a', 'n', 'o', 't', 'h', 'e', 'r', ' ', 't', 'o', 'n', 'e' }));
    auto library = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    library->reloadTableData();
    std::vector<std::string> listed;
    for (const auto& tone : library->fileList())
        listed.push_back(ns::lastPathComponent(tone->path()));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

using namespace std::string_literals;

// The s suffix keeps the embedded NUL in std::string. A plain literal would end at it. In the file
// name each NUL becomes '_'.
INSTANTIATE_TEST_SUITE_P(Editor, NulTagTest,
    ::testing::Values(NulTagCase { "NulStartsTheArtist", "Song", "\0Band"s, "_Band - Song.m4r" },
        NulTagCase { "NulInsideTheTitle", "So\0ng"s, "Band", "Band - So_ng.m4r" }),
    [](const auto& info) { return std::string(info.param.name); });

// Replacing a tone is all or nothing. A move from a missing scratch file fails and leaves the old
// tone's bytes intact.
TEST_F(CHMMakerViewControllerTest, AToneIsReplacedInOneStepOrNotAtAll)
{
    const std::string tone = "/Library/Ringtones/The Band - Ring Ring.m4r";
    ASSERT_TRUE(fixtures::makeTextFile(host(tone), "the old tone"));
    openSongReady();

    // The new tone cannot be moved in (here: its scratch file went): the old one stays.
    EXPECT_FALSE(editor->moveFileToFinalURL(ns::URL::fileURLWithPath(kScratchPath), ns::URL::fileURLWithPath(tone)));
    // The old tone's bytes are compared one by one after the failed move.
    EXPECT_EQ(fixtures::readFile(host(tone)), ns::Bytes({ 't', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 't', 'o', 'n', 'e' }));

    // A folder that has the tone's name is no tone: Save fails and leaves it with all it holds.
    std::filesystem::remove(host(tone));
    // A directory now has the tone's name, holding a file of its own. Save must fail without
    // removing either.
    ASSERT_TRUE(fixtures::makeTextFile(host(tone + "/Inside - It.m4r"), "kept"));
    ASSERT_TRUE(saveAndWait());
    ASSERT_TRUE(driver->runUntil([&] { return driver->visibleAlert() != nullptr; }));
    EXPECT_EQ(driver->visibleAlert()->title(), kOops);
    EXPECT_TRUE(std::filesystem::is_directory(host(tone)));
    EXPECT_TRUE(std::filesystem::is_regular_file(host(tone + "/Inside - It.m4r")));
    // After the failed move the scratch export is left in /tmp. The test expects the next Save to
    // remove it.
    EXPECT_TRUE(std::filesystem::is_regular_file(host(kScratchPath))) << "the export stays for the next Save to remove";
}

TEST_F(CHMMakerViewControllerTest, ASaveUnderWayHoldsTheEndOfTheApplicationUntilTheToneIsInPlace)
{
    openSongReady();
    ASSERT_TRUE(driver->tap("Save"));
    // What the application does as it ends: it runs the loop only while work like this is open.
    EXPECT_TRUE(ui::Application::sharedApplication()->finishBackgroundTasks(60.0));
    // By the time the background tasks have finished, the tone is in place, the scratch file is
    // removed and the play button works again.
    EXPECT_EQ(tonesInFolder(), std::vector<std::string> { "The Band - Ring Ring.m4r" });
    EXPECT_FALSE(std::filesystem::exists(host(kScratchPath)));
    EXPECT_TRUE(editor->playButton()->isUserInteractionEnabled());
}

TEST_F(CHMMakerViewControllerTest, AnAssetThatNoExportSessionTakesEndsTheSaveWithOops)
{
    // Tracks, but no audio among them.
    const std::string path = "/var/mobile/Downloads/Silent Film.mp4";
    // Builds a video-only MPEG-4 file with ffmpeg's lavfi test source, so the asset has tracks but
    // none of them audio.
    ASSERT_EQ(fixtures::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=duration=2:size=32x32:rate=5", "-c:v", "mpeg4", host(path).string() }),
        0);
    open(CVMediaItem::initWithFilePath(path));
    ASSERT_FALSE(av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(path))->tracks().empty());

    ASSERT_TRUE(driver->tap("Save"));
    driver->settle();
    // No export session is created for this asset. The save ends with the alert at once and leaves
    // the controls usable.
    EXPECT_EQ(editor->exporter(), nullptr);
    auto alert = driver->visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), kOops);
    EXPECT_FALSE(editor->HUD()->isShown());
    EXPECT_TRUE(editor->playButton()->isUserInteractionEnabled());
    ASSERT_TRUE(driver->chooseAlertButton("Ok"));
    EXPECT_TRUE(driver->tap(editor->playButton()));
}

// Before the duration is known, both selection times are NaN. Play must do nothing, and Save must
// alert without creating a session or a scratch file.
TEST_F(CHMMakerViewControllerTest, WhileTheTimesAreNotKnownPlayDoesNothingAndSaveShowsOops)
{
    // A window to show the alert in; the editor is pushed and acted on before the main loop
    // has run once, so its player cannot have reported the item's duration yet.
    navigation = ui::NavigationController::initWithRootViewController(ui::ViewController::init());
    // The window and driver come before the push, so the alert has somewhere to appear even though
    // open is not used.
    window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    driver = std::make_unique<testing::Driver>(window);
    editor = CHMMakerViewController::initWithMediaItem(CVMediaItem::initWithFilePath(kSongPath));
    editor->loadViewIfNeeded();
    navigation->pushViewController(editor, false);
    auto strip = editor->scrollBarView();
    // The strip is scrolled 40 points while no time is known, so the times are computed from a
    // moved strip and must stay NaN.
    strip->setContentOffset({ strip->contentOffset().x + 40, strip->contentOffset().y });
    ASSERT_EQ(editor->player()->status(), av::PlayerStatus::Unknown);
    ASSERT_TRUE(std::isnan(editor->playbackStartTime()));
    ASSERT_TRUE(std::isnan(editor->playbackEndTime()));

    // Called directly because the driver would settle the loop, which could let the player become
    // ready first.
    editor->didPressPlayButton(nullptr);
    EXPECT_FALSE(isPlaying());
    EXPECT_EQ(editor->playbackTimer(), nullptr);
    EXPECT_TRUE(editor->progressBarImageView()->isHidden());
    EXPECT_NE(editor->playButton()->imageForState(ui::ControlStateNormal), cg::Image::imageNamed("Pause"));

    editor->didPressSaveButton(nullptr);
    EXPECT_EQ(editor->exporter(), nullptr);
    ASSERT_TRUE(driver->runUntil([&] { return driver->visibleAlert() != nullptr; }));
    EXPECT_EQ(driver->visibleAlert()->title(), kOops);
    EXPECT_FALSE(editor->HUD()->isShown());
    EXPECT_TRUE(editor->playButton()->isUserInteractionEnabled());
    EXPECT_FALSE(std::filesystem::exists(host(kScratchPath)));
    ASSERT_TRUE(driver->chooseAlertButton("Ok"));

    // Once the duration is known the same selection plays.
    ASSERT_TRUE(waitUntilReady());
    ASSERT_TRUE(std::isfinite(editor->playbackStartTime()));
    editor->didPressPlayButton(nullptr);
    EXPECT_TRUE(isPlaying());
}

// An item with no asset URL: Save neither exports nor alerts, and the overlay never shows.
TEST_F(CHMMakerViewControllerTest, ASaveWithoutAnAssetURLEndsSilently)
{
    auto item = CVMediaItem::init();
    item->setTitle("Nowhere");
    open(item);
    // Advancing a full second gives any delayed export or alert time to appear before the checks.
    ASSERT_TRUE(driver->tap("Save"));
    driver->advance(1.0);
    EXPECT_EQ(editor->exporter(), nullptr);
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    EXPECT_FALSE(editor->HUD()->isShown());
    EXPECT_TRUE(editor->playButton()->isUserInteractionEnabled());
}

// MARK: Editor screen

struct ToggleCase {
    // Number of taps on Fade Out, and the expected flag and button alpha after them.
    int presses;
    bool on;
    double alpha;
};

class FadeToggleTest : public CHMMakerViewControllerTest, public ::testing::WithParamInterface<ToggleCase> { };

TEST_P(FadeToggleTest, FlipsItsFlagAndDimsWhenOff)
{
    openSong();
    for (int i = 0; i < GetParam().presses; ++i)
        ASSERT_TRUE(driver->tap("Fade Out"));
    EXPECT_EQ(editor->fadeOUT(), GetParam().on);
    EXPECT_EQ(editor->fadeOutButton()->alpha(), GetParam().alpha);
    EXPECT_FALSE(editor->fadeIN());
    EXPECT_EQ(editor->fadeInButton()->alpha(), 0.5);
}

// An odd number of taps turns the fade on at alpha 1.0, and an even number turns it off at 0.5.
// Fade In stays off throughout.
INSTANTIATE_TEST_SUITE_P(Editor, FadeToggleTest,
    ::testing::Values(ToggleCase { 0, false, 0.5 }, ToggleCase { 1, true, 1.0 }, ToggleCase { 2, false, 0.5 }, ToggleCase { 3, true, 1.0 }),
    [](const auto& info) { return fmt::format("Pressed{}Times", info.param.presses); });

// The first download notification carrying a URL dismisses the presented browser and reloads the
// editor with that file. It resets the fades and keeps the artwork, and later posts change
// nothing.
TEST_F(CHMMakerViewControllerTest, TheDownloadHandOffRestartsTheEditorOnceAndLaterPostsAreIgnored)
{
    ASSERT_TRUE(fixtures::makeTone(host("/var/mobile/Downloads/First.wav"), songSpec("First Download", "Web")));
    ASSERT_TRUE(fixtures::makeTone(host("/var/mobile/Downloads/Second.wav"), songSpec("Second Download", "Web")));
    openSongReady();
    auto artwork = editor->albumArtworkImageView()->image();
    auto firstPlayer = editor->player();
    ASSERT_TRUE(driver->tap("Fade In"));
    auto browser = ui::ViewController::init();
    // A browser is presented over the editor so the test can check that the notification dismisses
    // it.
    navigation->presentViewController(browser, false);
    driver->settle();
    ASSERT_EQ(driver->presentedScreen(), browser);

    auto& center = ns::NotificationCenter::defaultCenter();
    // The payload is an ns::URL in std::any. That type is what makes the editor act on it.
    center.postNotificationName(std::string(MP3_DOWNLOADED_NOTIFICATION),
        std::any(ns::URL::fileURLWithPath("/var/mobile/Downloads/First.wav")));
    driver->advance(1.0);
    EXPECT_EQ(driver->presentedScreen(), nullptr) << "the browser is dismissed";
    EXPECT_EQ(label(editor->titleLabel()), "First Download");
    EXPECT_NE(editor->player(), firstPlayer);
    // A count of zero means the editor stopped observing the old player when it switched.
    EXPECT_EQ(firstPlayer->observationCount(), 0u) << "the old player is no longer observed";
    EXPECT_FALSE(editor->fadeIN());
    EXPECT_EQ(editor->fadeInButton()->alpha(), 0.5);
    EXPECT_EQ(editor->albumArtworkImageView()->image(), artwork) << "the artwork stays";
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(endText(), "7.40 s");

    // A second download after the first has been handled must leave the editor on the first file.
    center.postNotificationName(std::string(MP3_DOWNLOADED_NOTIFICATION),
        std::any(ns::URL::fileURLWithPath("/var/mobile/Downloads/Second.wav")));
    driver->advance(1.0);
    EXPECT_EQ(label(editor->titleLabel()), "First Download");
}

// A payload that holds the path as a string instead of a URL is ignored: same player, same title.
TEST_F(CHMMakerViewControllerTest, ADownloadNotificationWithoutAURLIsIgnored)
{
    openSongReady();
    auto player = editor->player();
    // The path is passed as std::string in the std::any, not as ns::URL.
    ns::NotificationCenter::defaultCenter().postNotificationName(std::string(MP3_DOWNLOADED_NOTIFICATION),
        std::any(std::string("/var/mobile/Downloads/Song.wav")));
    driver->advance(1.0);
    EXPECT_EQ(editor->player(), player);
    EXPECT_EQ(label(editor->titleLabel()), "Ring Ring");
}

// The factory returns a plain screen, so My Tones pushes it without building the real tone list.
// Leaving the editor stops a running preview.
TEST_F(CHMMakerViewControllerTest, GoingOffScreenStopsThePreviewAndTheToneListIsPushedOverTheEditor)
{
    auto toneLibrary = ui::ViewController::init();
    ToneLibraryRoute::setFactory([&] { return toneLibrary; });
    openSongReady();
    ASSERT_TRUE(driver->tap(editor->playButton()));
    ASSERT_TRUE(isPlaying());

    ASSERT_TRUE(driver->tap("My Tones"));
    driver->advance(kPushDuration + 0.05);
    EXPECT_EQ(driver->topScreen(), toneLibrary);
    EXPECT_FALSE(isPlaying());
    EXPECT_FALSE(editor->playbackTimer()->isValid());

    navigation->popViewControllerAnimated(false);
    driver->settle();
    EXPECT_EQ(driver->topScreen(), editor);
    // Coming back to the editor hides the navigation bar again.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(CHMMakerViewControllerTest, GoingBackDuringAPreviewReleasesTheEditor)
{
    openSongReady();
    ASSERT_TRUE(driver->tap(editor->playButton()));
    // Weak references observe the release without keeping the editor or its player alive.
    std::weak_ptr<CHMMakerViewController> weakEditor = editor;
    std::weak_ptr<av::Player> weakPlayer = editor->player();
    // Drops the fixture's strong reference, so only the navigation stack holds the editor when
    // Back pops it.
    editor.reset();

    ASSERT_TRUE(driver->tap("Back"));
    driver->advance(kPushDuration + 0.05);
    EXPECT_EQ(weakEditor.lock(), nullptr);
    EXPECT_EQ(weakPlayer.lock(), nullptr);
    EXPECT_TRUE(logs().contains("dealloc"));
}

// Once loaded, the editor disables the swipe-back gesture, hides the navigation bar, asks for
// light status bar content and reports its screen name.
TEST_F(CHMMakerViewControllerTest, TheSwipeBackGestureIsOffOnceTheEditorHasLoaded)
{
    openSong();
    EXPECT_FALSE(navigation->interactivePopGestureRecognizer()->isEnabled());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(editor->preferredStatusBarStyle(), ui::StatusBarStyleLightContent);
    EXPECT_EQ(editor->screenName(), "CHMMakerViewController");
}

}
