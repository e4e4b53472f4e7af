/*
 * Drives the launch screen of a launched application through the source sheet behind its begin
 * button. It checks the library, file and browser routes the sheet presents, and the editor that
 * is pushed only once the presented picker or browser has gone. It also checks the tone library
 * and recorder routes, which push screens that show the navigation bar. A route whose factory is
 * empty opens nothing, so tests register their own screens where they need one.
 * PresentationWitness, set as the navigation delegate, records whether anything was still
 * presented each time a screen came on top; that is how the dismiss-then-push order is checked.
 */
#include <gtest/gtest.h>

#include "App/AppSettings.h"
#include "App/FolioDirectoryListViewController.h"
#include "App/FolioDirectoryPickerEntry.h"
#include "App/FolioDirectoryPickerController.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/MP3DownloadedNotification.h"
#include "Media/CVMediaItem.h"
#include "app/AppFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/URL.h"
#include "platform/mediaplayer/MediaPickerController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationControllerDelegate.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Toolbar.h"

namespace {

// A screen pushed behind one of the launch screen's routes: it shows the navigation bar, as
// the tone library and the recorder do.
class BarScreen : public ui::ViewController {
public:
    // The constructor is private, so make is the only way to build one, and every instance is
    // owned by a shared pointer.
    static std::shared_ptr<BarScreen> make() { return std::shared_ptr<BarScreen>(new BarScreen); }
    void viewWillAppear(bool animated) override
    {
        ui::ViewController::viewWillAppear(animated);
        // Showing the bar on appearance lets the tests see the launch screen hide it again when it
        // returns to the top.
        navigationController()->setNavigationBarHidden(false, animated);
    }

private:
    BarScreen() = default;
};

// Notes, as each screen comes on top of the stack, whether anything was still presented.
class PresentationWitness : public ui::NavigationControllerDelegate {
public:
    void navigationControllerWillShowViewControllerAnimated(const std::shared_ptr<ui::NavigationController>& navigation,
        const std::shared_ptr<ui::ViewController>& controller, bool) override
    {
        // One entry per screen shown: true when the navigation controller still had a presented
        // controller at that moment.
        shownWhilePresenting.push_back(navigation->presentedViewController() != nullptr);
    }
    std::vector<bool> shownWhilePresenting;
};

class CHMLaunchViewControllerTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Every test starts on the launch screen after its first appearance has finished.
        launch();
        driver->advance(kTransition);
    }

    void chooseSource(std::string_view title)
    {
        // A failed tap or sheet choice returns from this helper early and marks the test failed,
        // skipping the wait below.
        ASSERT_TRUE(driver->tap("Make a Ringtone"));
        ASSERT_TRUE(driver->chooseSheetButton(title));
        driver->advance(kTransition);
    }

    std::shared_ptr<CHMMakerViewController> editorOnTop() const { return driver->topScreenAs<CHMMakerViewController>(); }

    // The editor pushed on the launch screen, once nothing is presented any more: the only two screens.
    std::shared_ptr<CHMMakerViewController> editorPushedOnLaunchScreen() const
    {
        // These checks are non-fatal, so the editor is still returned for the caller's own
        // assertions even when the stack is wrong.
        EXPECT_EQ(driver->presentedScreen(), nullptr);
        auto editor = editorOnTop();
        EXPECT_EQ(driver->navigationStack(), (std::vector<std::shared_ptr<ui::ViewController>> { launchScreen(), editor }));
        return editor;
    }

    std::shared_ptr<FolioDirectoryPickerController> filePicker() const
    {
        // Null when nothing is presented or when the presented screen is some other controller.
        return std::dynamic_pointer_cast<FolioDirectoryPickerController>(driver->presentedScreen());
    }

    // Taps the row that shows `name` in the table on screen.
    bool tapRowNamed(const std::string& name)
    {
        // Rows map one to one onto the list's files in order, so the matching entry's index is the
        // row to tap. The result is false when no list or table is on screen or no entry has the
        // name.
        auto list = driver->topScreenAs<FolioDirectoryListViewController>();
        auto table = driver->find<ui::TableView>();
        if (!list || !table)
            return false;
        for (std::size_t row = 0; row < list->files().size(); ++row) {
            if (list->files()[row]->name() == name)
                return driver->tapRow(table, ui::IndexPath::indexPathForRowInSection(static_cast<long>(row), 0));
        }
        return false;
    }
};

TEST_F(CHMLaunchViewControllerTest, TheSourceSheetOffersTheThreeSourcesInOrderAndCancelLast)
{
    ASSERT_TRUE(driver->tap("Make a Ringtone"));
    auto sheet = driver->visibleSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Media Source");
    std::vector<std::string> titles;
    // Buttons are read by index, so the order is checked too; a missing title reads "?".
    for (long index = 0; index < sheet->numberOfButtons(); ++index)
        titles.push_back(sheet->buttonTitleAtIndex(index).value_or("?"));
    EXPECT_EQ(titles, (std::vector<std::string> { "iPod Library", "Web", "Downloaded", "Cancel" }));
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    // -1 means that no button is marked destructive.
    EXPECT_EQ(sheet->destructiveButtonIndex(), -1);
    EXPECT_EQ(sheet->delegate(), launchScreen());
}

TEST_F(CHMLaunchViewControllerTest, CancellingOrDismissingTheSheetLeavesTheScreenAsItWas)
{
    // Both ways out of the sheet run on the same fixture. The second pass therefore also shows
    // that the first left the launch screen ready for another tap.
    for (bool viaCancelButton : { true, false }) {
        SCOPED_TRACE(viaCancelButton ? "Cancel" : "tap outside");
        ASSERT_TRUE(driver->tap("Make a Ringtone"));
        ASSERT_TRUE(viaCancelButton ? driver->chooseSheetButton("Cancel") : driver->dismissSheet());
        driver->advance(kTransition);
        EXPECT_EQ(driver->visibleSheet(), nullptr);
        EXPECT_EQ(driver->presentedScreen(), nullptr);
        EXPECT_EQ(driver->navigationStack().size(), 1u);
    }
}

TEST_F(CHMLaunchViewControllerTest, TheChoiceGoesByTheButtonsTitleNotItsPlace)
{
    struct Case {
        std::vector<std::string> buttons;
        long chosen;
        bool opensFilePicker;
        bool opensMediaPicker;
    };
    // A lone Downloaded button at index 0 opens the file picker, though index 0 would be the
    // library in the real sheet. Web then the library title, chosen at 1, opens the media picker.
    // A title with a trailing space matches nothing. Index -1, a dismissal without a button, opens
    // nothing.
    const std::vector<Case> cases {
        { { "Downloaded" }, 0, true, false },
        { { "Web", "iPod Library" }, 1, false, true },
        { { "iPod Library ", "Downloaded" }, 0, false, false }, // not the exact text
        { { "Downloaded" }, -1, false, false }, // gone without a button
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.front());
        auto sheet = ui::ActionSheet::initWithTitle("Media Source", launchScreen(), std::nullopt, std::nullopt, c.buttons);
        // The delegate callback is called directly with a sheet built here, so only the titles and
        // the chosen index decide the route.
        launchScreen()->actionSheetDidDismissWithButtonIndex(sheet, c.chosen);
        driver->advance(kTransition);
        EXPECT_EQ(filePicker() != nullptr, c.opensFilePicker);
        EXPECT_EQ(std::dynamic_pointer_cast<mp::MediaPickerController>(driver->presentedScreen()) != nullptr, c.opensMediaPicker);
        // Clears any presented picker so that each case starts from the bare launch screen.
        navigation()->dismissViewControllerAnimated(false);
        driver->advance(kTransition);
    }
}

TEST_F(CHMLaunchViewControllerTest, TheLibraryPickerAsksForOneSongOfAnyAudioWithThePromptOfTheStringTable)
{
    addSong("alpha.mp3", "Alpha", "Band A");
    addSong("bravo.mp3", "Bravo", "Band B");
    chooseSource("iPod Library");

    auto picker = std::dynamic_pointer_cast<mp::MediaPickerController>(driver->presentedScreen());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->mediaTypes(), 255u);
    EXPECT_FALSE(picker->allowsPickingMultipleItems());
    EXPECT_EQ(picker->delegate(), launchScreen());
    // The prompt is looked up under its key in the string table. The application's table gives it
    // a reworded sentence, and that sentence is what shows on screen.
    EXPECT_EQ(picker->prompt(), ns::localizedString("Pick a song to make ringtone"));
    EXPECT_EQ(picker->prompt(), "Pick a song to make a ringtone") << "the application's table words it";
    EXPECT_TRUE(driver->findByText("Pick a song to make a ringtone"));
    // The songs are read from the music folder only when the picker lists them, so their titles
    // and artists appear only now.
    EXPECT_TRUE(driver->findByText("Alpha"));
    EXPECT_TRUE(driver->findByText("Band B"));
}

TEST_F(CHMLaunchViewControllerTest, PickingASongDismissesThePickerFirstAndThenPushesTheEditorOnIt)
{
    addSong("alpha.mp3", "Alpha", "Band A");
    addSong("bravo.mp3", "Bravo", "Band B");
    auto witness = std::make_shared<PresentationWitness>();
    navigation()->setDelegate(witness);
    chooseSource("iPod Library");

    auto picker = driver->presentedScreen();
    // Tapping a song starts dismissing the picker at once. The editor's push waits for the
    // dismissal to end.
    ASSERT_TRUE(driver->tap("Bravo"));
    EXPECT_TRUE(picker->isBeingDismissed());
    EXPECT_EQ(navigation()->viewControllers().size(), 1u) << "no editor while the picker leaves";
    // Two transitions pass: the picker's dismissal, then the editor's push.
    driver->advance(kTransition);
    driver->advance(kTransition);

    auto editor = editorPushedOnLaunchScreen();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mediaItem()->title(), "Bravo");
    EXPECT_EQ(editor->mediaItem()->author(), "Band B");
    ASSERT_TRUE(editor->mediaItem()->assetURL());
    // The asset URL points into the media library's mount point, not at the host music folder
    // where the song was written.
    EXPECT_EQ(editor->mediaItem()->assetURL()->path(), std::string(mp::MediaLibrary::kMountPoint) + "/bravo.mp3");
    // A single false means exactly one screen came on top, and nothing was presented at that time.
    EXPECT_EQ(witness->shownWhilePresenting, std::vector<bool> { false }) << "the editor comes on top once the picker has gone";
}

TEST_F(CHMLaunchViewControllerTest, CancellingTheLibraryPickerPushesNothing)
{
    addSong("alpha.mp3", "Alpha", "Band A");
    chooseSource("iPod Library");
    ASSERT_TRUE(driver->tap("Cancel"));
    driver->advance(kTransition);

    EXPECT_EQ(driver->presentedScreen(), nullptr);
    EXPECT_EQ(driver->navigationStack().size(), 1u);
}

TEST_F(CHMLaunchViewControllerTest, DownloadedPresentsTheFilePickerOverTheDownloadsFolder)
{
    addAudioFile("/var/mobile/Downloads/a.mp3");
    chooseSource("Downloaded");

    auto picker = filePicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->rootDirectory(), "/var/mobile/Downloads");
    EXPECT_EQ(picker->prompt(), "Please choose an MP3 or MP4 file");
    EXPECT_EQ(picker->modalPresentationStyle(), ui::ModalPresentationFormSheet);
    EXPECT_EQ(picker->delegate(), launchScreen());
    EXPECT_TRUE(driver->findByText("Please choose an MP3 or MP4 file"));
    EXPECT_TRUE(driver->findByText("Downloads"));
    EXPECT_TRUE(driver->findByText("a.mp3"));
}

TEST_F(CHMLaunchViewControllerTest, PickingAnyFileOpensTheEditorOnItAndComingBackHidesTheBar)
{
    addAudioFile("/var/mobile/Downloads/song.mp3", "Tagged Title", "Tagged Artist");
    addTextFile("/var/mobile/Downloads/notes.txt");
    struct Case {
        const char* name;
        const char* title;
    };
    // A file that is not audio still opens the editor. Having no tags, its title falls back to
    // N/A.
    for (const auto& c : { Case { "song.mp3", "Tagged Title" }, Case { "notes.txt", "N/A" } }) {
        SCOPED_TRACE(c.name);
        chooseSource("Downloaded");
        ASSERT_TRUE(tapRowNamed(c.name));
        driver->advance(kTransition);

        EXPECT_EQ(driver->presentedScreen(), nullptr);
        auto editor = editorOnTop();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->mediaItem()->assetURL());
        EXPECT_EQ(editor->mediaItem()->assetURL()->path(), std::string("/var/mobile/Downloads/") + c.name);
        EXPECT_EQ(editor->mediaItem()->title(), c.title);

        // The bar is shown by hand, so the launch screen must hide it again when it returns; the
        // last check below proves this.
        navigation()->setNavigationBarHidden(false);
        // The editor's back action is called directly, with no sender.
        editor->didPressBackButton(nullptr);
        driver->advance(kTransition);
        EXPECT_EQ(driver->topScreen(), launchScreen());
        EXPECT_TRUE(navigation()->isNavigationBarHidden());
    }
}

TEST_F(CHMLaunchViewControllerTest, CancellingTheFilePickerOnlyLogs)
{
    chooseSource("Downloaded");
    ASSERT_TRUE(driver->tap("Cancel"));
    driver->advance(kTransition);

    EXPECT_EQ(driver->presentedScreen(), nullptr);
    EXPECT_EQ(driver->navigationStack().size(), 1u);
    // Cancelling is reported only by this log line, and nothing is pushed or presented.
    EXPECT_EQ(logs().count("Cancelled!"), 1u);
}

TEST_F(CHMLaunchViewControllerTest, WebPresentsTheBrowserOnTheStartPageInANavigationControllerOfItsOwn)
{
    chooseSource("Web");
    // While the browser factory is empty, the Web choice presents nothing.
    EXPECT_EQ(driver->presentedScreen(), nullptr) << "no browser in this build: nothing opens";

    std::vector<std::string> pages;
    auto browser = ui::ViewController::init();
    // The factory receives the page to open and returns the given screen. Recording the page shows
    // it is called once, with the built-in start page.
    BrowserRoute::setFactory([&](const std::string& page) {
        pages.push_back(page);
        return browser;
    });
    chooseSource("Web");

    EXPECT_EQ(pages, std::vector<std::string> { std::string(AppSettings::kBrowserStartPage) });
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(driver->presentedScreen());
    ASSERT_TRUE(presented);
    // The browser comes in a navigation controller of its own, not in the application's.
    EXPECT_NE(presented, navigation());
    EXPECT_EQ(presented->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>> { browser });
}

TEST_F(CHMLaunchViewControllerTest, AFinishedDownloadDismissesTheBrowserAndThenPushesTheEditorOnTheFile)
{
    addAudioFile("/var/mobile/Downloads/clip.mp3", "Clip", "Web Artist");
    BrowserRoute::setFactory([](const std::string&) { return ui::ViewController::init(); });
    chooseSource("Web");
    ASSERT_TRUE(driver->presentedScreen());
    auto witness = std::make_shared<PresentationWitness>();
    // The witness is set only after the browser is up, so its record covers just the dismissal and
    // the push that the notification triggers.
    navigation()->setDelegate(witness);

    // The notification carries the downloaded file's URL as its object. The launch screen answers
    // by dismissing the browser and then opening the editor on that file.
    ns::NotificationCenter::defaultCenter().postNotificationName(std::string(MP3_DOWNLOADED_NOTIFICATION),
        std::any(ns::URL::fileURLWithPath("/var/mobile/Downloads/clip.mp3")));
    driver->advance(kTransition);
    // One transition for the browser's dismissal and one for the editor's push.
    driver->advance(kTransition);

    auto editor = editorPushedOnLaunchScreen();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mediaItem()->title(), "Clip");
    EXPECT_EQ(editor->mediaItem()->author(), "Web Artist");
    EXPECT_EQ(witness->shownWhilePresenting, std::vector<bool> { false });
}

TEST_F(CHMLaunchViewControllerTest, ToneLibraryAndRecorderButtonsPushTheirScreensAndComingBackHidesTheBar)
{
    struct Case {
        const char* button;
        std::function<void(std::shared_ptr<ui::ViewController>)> registerScreen;
    };
    // Each case registers a screen on its own route. The factories capture the screen by value, so
    // they return that same screen on every call.
    const std::vector<Case> cases {
        { "My Tones", [](auto screen) { ToneLibraryRoute::setFactory([screen] { return screen; }); } },
        { "Record", [](auto screen) { RecorderRoute::setFactory([screen] { return screen; }); } },
    };
    // Start from routes without a screen behind them (launching registers the application's).
    ToneLibraryRoute::setFactory({});
    RecorderRoute::setFactory({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(driver->tap(c.button));
        driver->advance(kTransition);
        // A tap on a route with an empty factory pushes nothing and leaves the launch screen on
        // top.
        EXPECT_EQ(driver->navigationStack().size(), 1u) << "no screen behind the route yet";

        auto screen = BarScreen::make();
        c.registerScreen(screen);
        ASSERT_TRUE(driver->tap(c.button));
        driver->advance(kTransition);
        EXPECT_EQ(driver->topScreen(), screen);
        // The bar shows because BarScreen shows it on appearance.
        EXPECT_FALSE(navigation()->isNavigationBarHidden());

        navigation()->popViewControllerAnimated(true);
        driver->advance(kTransition);
        EXPECT_EQ(driver->topScreen(), launchScreen());
        EXPECT_TRUE(navigation()->isNavigationBarHidden());
    }
    // Three appearances of the launch screen are reported: the first after launch, and one for
    // each return. The taps on empty routes leave it on top without a new appearance.
    EXPECT_EQ(screenViews(), (std::vector<std::string>(3, "CHMLaunchViewController"))) << "every appearance is reported";
}

}
