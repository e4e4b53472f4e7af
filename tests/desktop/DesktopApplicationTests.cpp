/*
 * Runs the whole application in a real desktop window through DesktopFixture, acting with X mouse
 * and keyboard events and waiting until the screen matches the window's own drawing. One test
 * checks the launch screen's pixels, opens and cancels the media source sheet, and closes the
 * window to end the application. Another renames a stored tone through a row's More action and the
 * rename alert, checking the files on disk. The last sends the system audio output to a file, then
 * picks a song, scrolls and trims it, previews it, and saves it, comparing the exported length
 * with the selection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DesktopFixture.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Editor/ToneFileName.h"
#include "ToneLibrary/CHMToneManagerTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioFile.h"
#include "platform/media/Player.h"
#include "platform/mediaplayer/MediaPickerController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"
#include "support/AudioFixtures.h"

namespace {

// The application itself on the desktop, used with the mouse and the keyboard through X.
class DesktopApplicationTest : public DesktopFixture {
protected:
    // hostPath maps a path as the application sees it onto the test's host file system, so the
    // test can check files the application wrote.
    static bool exists(std::string_view devicePath) { return std::filesystem::exists(hostPath(std::string(devicePath))); }
};

TEST_F(DesktopApplicationTest, TheLaunchScreenAndTheMediaSourceSheetAreDrawnAndClosingEndsTheApplication)
{
    launchAndShow();
    ASSERT_TRUE(waitUntilSettledOnScreen()) << mismatchWithWindow();
    auto launchScreen = screenshot();
    // The start button in its colour, left of its title.
    auto start = button("Make a Ringtone");
    ASSERT_TRUE(start);
    const cg::Rect startFrame = start->convertRectToView(start->bounds(), nullptr);
    const double scale = host->renderer().scale();
    // The sample is taken 30 points inside the button's left edge at its vertical middle. Frames
    // are in points and screenshots are in pixels, so both coordinates are multiplied by the
    // renderer's scale.
    EXPECT_TRUE(closeTo(launchScreen->colorAtPixel(static_cast<int>((startFrame.minX() + 30) * scale), static_cast<int>(startFrame.midY() * scale)),
        cg::Color::rgba(0x35 / 255.0, 0xd0 / 255.0, 0xba / 255.0)));

    click(start);
    ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() != nullptr; }));
    EXPECT_EQ(driver->visibleSheet()->title(), std::optional<std::string>("Media Source"));
    ASSERT_TRUE(waitUntilSettledOnScreen()) << mismatchWithWindow();
    // If more than 5% of the pixels differ from the launch screen, the sheet is taken to be drawn
    // over part of it.
    EXPECT_GT(imageMismatch(*screenshot(), *launchScreen), 0.05) << "the sheet covers part of the screen";

    click(button("Cancel"));
    ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() == nullptr; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());
    // Fewer than 0.2% differing pixels counts as the same picture, allowing for rounding.
    EXPECT_LT(imageMismatch(*screenshot(), *launchScreen), 0.002) << "the launch screen again";

    bool terminating = false;
    // The observer is registered before the close request, so the notification cannot be missed.
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(ui::kApplicationWillTerminateNotification, nullptr,
        [&](const ns::Notification&) { terminating = true; });
    x->requestClose(xWindow);
    ASSERT_TRUE(waitFor([&] { return terminating; }));
    // The observer is removed while the captured local flag still exists.
    ns::NotificationCenter::defaultCenter().removeObserver(token.get());
    // closeRequests is counted by the close handler that DesktopFixture::show installs, so exactly
    // one close went through that path.
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(ui::Application::sharedApplication()->isLaunched());
    // Releasing the host should remove the X window; the wait confirms that it is no longer
    // viewable.
    host.reset();
    EXPECT_TRUE(waitFor([&] { return !x->isViewable(xWindow); }));
}

TEST_F(DesktopApplicationTest, ATonesNameIsTypedIntoTheRenameAlert)
{
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::M4A;
    spec.duration = 1.0;
    ASSERT_TRUE(fixtures::makeTone(hostPath("/Library/Ringtones/Band - Song.m4r"), spec));
    CHMToneManagerTableViewController::registerToneLibraryRoute();
    launchAndShow();

    click(button("My Tones"));
    ASSERT_TRUE(waitFor([&] { return driver->topScreenAs<CHMToneManagerTableViewController>() != nullptr; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());
    ASSERT_TRUE(chooseRowAction(driver->findByText("Band - Song"), "Rename"));
    ASSERT_TRUE(waitFor([&] { return driver->visibleAlert() != nullptr; }));
    auto titleField = driver->visibleAlert()->textFieldAtIndex(0);
    ASSERT_TRUE(waitFor([&] { return titleField->isEditing(); }));
    ASSERT_TRUE(waitUntilSettledOnScreen());
    // The alert's field holds only the part after "Band - ", and saving rebuilds the file name
    // with that prefix.
    EXPECT_EQ(titleField->text(), "Song");

    // Four BackSpaces erase the four letters of "Song" before the new title is typed.
    for (int i = 0; i < 4; ++i)
        x->pressKey("BackSpace");
    x->type("Chime");
    ASSERT_TRUE(waitFor([&] { return titleField->text() == "Chime"; })) << titleField->text();
    ASSERT_TRUE(waitUntilSettledOnScreen()) << "the typed title is drawn";

    click(button("Save"));
    ASSERT_TRUE(waitFor([&] { return exists("/Library/Ringtones/Band - Chime.m4r"); }));
    EXPECT_FALSE(exists("/Library/Ringtones/Band - Song.m4r"));
    ASSERT_TRUE(waitFor([&] { return driver->findByText("Band - Chime") != nullptr; }));
    EXPECT_TRUE(waitUntilSettledOnScreen()) << "the list shows the new name";
}

// Raw float samples that SDL's disk driver wrote; whether some are louder than a whisper.
bool heardSound(const std::filesystem::path& file)
{
    // The file is read as native floats, 4 bytes at a time. A trailing partial float is ignored,
    // and an empty file gives false.
    auto bytes = fixtures::readFile(file);
    for (std::size_t i = 0; i + sizeof(float) <= bytes.size(); i += sizeof(float)) {
        float sample = 0;
        std::memcpy(&sample, bytes.data() + i, sizeof sample);
        // Samples above 0.05 in magnitude count as sound, so near-silence and dither are ignored.
        if (std::fabs(sample) > 0.05f)
            return true;
    }
    return false;
}

TEST_F(DesktopApplicationTest, ASongIsPickedTrimmedHeardAndSavedAsATone)
{
    // The system output is SDL's disk driver: what the speakers would play lands in a file.
    const auto played = root() / "played.raw";
    // The environment is set before configure selects the system output, so that output is written
    // to played.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    ASSERT_EQ(av::AudioDevices::configure({ av::AudioDevices::Output::System, av::AudioDevices::Input::None }).output,
        av::AudioDevices::Output::System);
    fixtures::ToneSpec spec;
    spec.duration = 20.0;
    spec.title = "Morning";
    spec.artist = "Lark";
    ASSERT_TRUE(fixtures::makeTone(root() / "host-music" / "lark.mp3", spec));
    launchAndShow();

    ASSERT_TRUE(openMediaPicker("Morning"));
    auto editor = pickSong("Morning");
    ASSERT_TRUE(editor);
    // This is the selection length before any scrolling or trimming, used as the reference for the
    // trim check.
    const double shownLength = editor->playbackEndTime() - editor->playbackStartTime();

    // The wheel over the strip moves the selection along the song.
    wheel(centerOf(editor->scrollBarView()), 3);
    ASSERT_TRUE(waitFor([&] { return editor->playbackStartTime() > 0; }));
    // Trim: the right thumb dragged in by a third of the strip.
    auto thumb = editor->slider()->rightThumb();
    const cg::Point thumbCenter = centerOf(thumb);
    // A 100-point leftward drag of the right thumb must cut the selection below 80% of its first
    // length.
    drag(thumbCenter, { thumbCenter.x - 100, thumbCenter.y });
    ASSERT_TRUE(waitFor([&] { return editor->playbackEndTime() - editor->playbackStartTime() < shownLength * 0.8; }))
        << editor->playbackStartTime() << " to " << editor->playbackEndTime();
    const double start = editor->playbackStartTime();
    const double end = editor->playbackEndTime();

    // Preview: heard through the system output.
    click(editor->playButton());
    ASSERT_TRUE(waitFor([&] { return heardSound(played); })) << "nothing reached the output";
    // The second click stops the preview that the first one started.
    click(editor->playButton());

    click(button("Save"));
    const auto tone = ToneFileName::filePath("Lark", "Morning");
    // The file can appear before the export finishes, so the wait also requires the exporter to
    // report Completed before the file is opened.
    ASSERT_TRUE(waitFor([&] { return exists(tone) && editor->exporter() && editor->exporter()->status() == av::AssetExportSessionStatus::Completed; }));
    auto opened = av::AudioFile::openURL(ns::URL::fileURLWithPath(tone), av::kAudioFileReadPermission);
    ASSERT_TRUE(opened.file) << opened.status;
    const auto duration = opened.file->estimatedDuration();
    // The saved tone must last as long as the trimmed selection, within a tenth of a second.
    EXPECT_NEAR(duration.seconds, end - start, 0.1);
}

}
