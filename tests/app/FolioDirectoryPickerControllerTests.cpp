/*
 * Presents the directory picker over a device folder from the launch screen and walks it as a user
 * would. Each folder tapped becomes a list pushed on the picker. A tapped file is handed to the
 * delegate by its full path, after the picker has started dismissing. Cancel at any depth
 * dismisses the whole picker. RecordingPickerDelegate keeps every pick and cancellation, along
 * with whether the picker was being dismissed when the delegate was told. The tests also cover
 * listing order, hidden names, deletion by swipe, links to folders, the new folder dialog and the
 * done action.
 */
#include <gtest/gtest.h>

#include <system_error>

#include "App/FolioDirectoryListViewController.h"
#include "App/FolioDirectoryPickerController.h"
#include "App/FolioDirectoryPickerDelegate.h"
#include "App/FolioDirectoryPickerEntry.h"
#include "app/AppFixture.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"

namespace {

constexpr const char* kDownloads = "/var/mobile/Downloads";

// Records the callbacks in arrival order; dismissingWhenTold gets one entry per callback of either
// kind.
class RecordingPickerDelegate : public FolioDirectoryPickerDelegate {
public:
    void directoryPickerControllerDidFinishPickingDirectoryAtPath(const std::shared_ptr<FolioDirectoryPickerController>& picker,
        const std::string& path) override
    {
        picks.push_back(path);
        dismissingWhenTold.push_back(picker->isBeingDismissed());
    }
    void directoryPickerControllerDidCancel(const std::shared_ptr<FolioDirectoryPickerController>& picker) override
    {
        ++cancellations;
        dismissingWhenTold.push_back(picker->isBeingDismissed());
    }

    std::vector<std::string> picks;
    int cancellations = 0;
    std::vector<bool> dismissingWhenTold;
};

class FolioDirectoryPickerTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        launch();
        driver->advance(kTransition);
        // Each test gets a fresh delegate. The cancel test replaces it on every pass so its counts
        // start at zero.
        pickerDelegate = std::make_shared<RecordingPickerDelegate>();
    }

    // Presents a picker over `root` as the launch screen does, with the recording delegate.
    std::shared_ptr<FolioDirectoryPickerController> present(const std::string& root = kDownloads)
    {
        auto picker = FolioDirectoryPickerController::initWithRootDirectory(root);
        picker->setDelegate(pickerDelegate);
        // The prompt set here appears on every list the picker pushes, as the walk test checks.
        picker->setPrompt(std::string("Choose a file"));
        launchScreen()->presentViewController(picker, true);
        driver->advance(kTransition);
        return picker;
    }

    std::shared_ptr<FolioDirectoryListViewController> list() const { return driver->topScreenAs<FolioDirectoryListViewController>(); }
    std::shared_ptr<ui::TableView> table() const { return driver->find<ui::TableView>(); }

    // Names in the own order of the list on top of the picker.
    std::vector<std::string> listedNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : list()->files())
            names.push_back(entry->name());
        return names;
    }

    // Row of the first entry with this name in the top list. Nullopt when there is none, which
    // tapRowNamed turns into false.
    std::optional<long> rowNamed(const std::string& name) const
    {
        const auto& files = list()->files();
        for (std::size_t row = 0; row < files.size(); ++row) {
            if (files[row]->name() == name)
                return static_cast<long>(row);
        }
        return std::nullopt;
    }
    static ui::IndexPath rowPath(long row) { return ui::IndexPath::indexPathForRowInSection(row, 0); }

    bool tapRowNamed(const std::string& name)
    {
        auto row = rowNamed(name);
        if (!row)
            return false;
        bool tapped = driver->tapRow(table(), rowPath(*row));
        // Waiting after the tap lets a folder's push, or the picker's dismissal, finish before the
        // caller looks.
        driver->advance(kTransition);
        return tapped;
    }

    std::shared_ptr<RecordingPickerDelegate> pickerDelegate;
};

TEST_F(FolioDirectoryPickerTest, ListsTheFolderInTheFileSystemsOrderWithoutHiddenNames)
{
    addAudioFile("/var/mobile/Downloads/a.mp3");
    addTextFile("/var/mobile/Downloads/b.mp4");
    addFolder("/var/mobile/Downloads/Music");
    addTextFile("/var/mobile/Downloads/.hidden");
    auto picker = present();

    // The expected order is the file manager's own listing with the hidden name taken out, so the
    // test holds whatever order the file system returns.
    auto listing = ns::FileManager::defaultManager().contentsOfDirectoryAtPath(kDownloads);
    ASSERT_TRUE(listing);
    std::vector<std::string> expected;
    std::copy_if(listing->begin(), listing->end(), std::back_inserter(expected), [](const std::string& name) { return name != ".hidden"; });
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(listedNames(), expected) << "the listing's own order, not sorted";

    auto table = this->table();
    ASSERT_TRUE(table);
    for (long row = 0; row < 3; ++row) {
        auto cell = table->cellForRowAtIndexPath(rowPath(row));
        ASSERT_TRUE(cell);
        const auto& entry = list()->files()[static_cast<std::size_t>(row)];
        EXPECT_EQ(cell->textLabel()->text(), entry->name());
        EXPECT_EQ(cell->reuseIdentifier(), "Cell");
        EXPECT_EQ(entry->path(), std::string(kDownloads) + "/" + entry->name());
        EXPECT_EQ(entry->isDir(), entry->name() == "Music");
        // Only folders get the disclosure indicator.
        EXPECT_EQ(cell->accessoryType(), entry->isDir() ? ui::TableViewCellAccessoryDisclosureIndicator : ui::TableViewCellAccessoryNone);
    }
    EXPECT_FALSE(driver->findByText(".hidden"));

    EXPECT_EQ(list()->title(), "Downloads");
    EXPECT_TRUE(driver->findByText("Downloads"));
    EXPECT_EQ(list()->navigationItem()->prompt(), "Choose a file");
    EXPECT_TRUE(driver->findByText("Choose a file"));
    EXPECT_FALSE(picker->isToolbarHidden());
    const auto& items = list()->toolbarItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->title(), "Cancel");
    EXPECT_EQ(items[0]->style(), ui::BarButtonItemStyleBordered);
    // The cancel button targets the picker itself rather than the list, which is how Cancel at any
    // depth dismisses the whole picker.
    EXPECT_EQ(items[0]->target(), picker.get());
    EXPECT_TRUE(items[1]->isFlexibleSpace());
    EXPECT_TRUE(driver->findButton("Cancel"));
}

TEST_F(FolioDirectoryPickerTest, WalkingIntoAFolderPushesItsListAndAFileThereIsPickedByItsFullPath)
{
    addFolder("/var/mobile/Downloads/Music");
    addAudioFile("/var/mobile/Downloads/Music/x.mp3");
    auto picker = present();

    ASSERT_TRUE(tapRowNamed("Music"));
    ASSERT_EQ(picker->viewControllers().size(), 2u);
    EXPECT_EQ(list()->title(), "Music");
    EXPECT_EQ(list()->path(), "/var/mobile/Downloads/Music");
    EXPECT_EQ(list()->navigationItem()->prompt(), "Choose a file");
    // The back button takes its title from the list below, here the root folder's name.
    EXPECT_EQ(picker->navigationBar()->backButtonTitle(), "Downloads");
    EXPECT_TRUE(driver->findButton("Cancel"));

    ASSERT_TRUE(tapRowNamed("x.mp3"));
    EXPECT_EQ(pickerDelegate->picks, std::vector<std::string> { "/var/mobile/Downloads/Music/x.mp3" });
    EXPECT_EQ(pickerDelegate->dismissingWhenTold, std::vector<bool> { true }) << "dismissed first, then told";
    EXPECT_EQ(pickerDelegate->cancellations, 0);
    EXPECT_EQ(driver->presentedScreen(), nullptr);
}

TEST_F(FolioDirectoryPickerTest, CancelAtAnyDepthDismissesTheWholePickerAndPicksNothing)
{
    addFolder("/var/mobile/Downloads/One/Two");
    // Depth 1 is the root list, depth 2 is inside One and depth 3 is inside Two. The inner loop
    // taps only as many folders as it takes to reach the depth.
    for (int depth = 1; depth <= 3; ++depth) {
        SCOPED_TRACE(depth);
        pickerDelegate = std::make_shared<RecordingPickerDelegate>();
        auto picker = present();
        for (const char* folder : { "One", "Two" }) {
            if (static_cast<int>(picker->viewControllers().size()) < depth) {
                ASSERT_TRUE(tapRowNamed(folder));
            }
        }
        ASSERT_EQ(static_cast<int>(picker->viewControllers().size()), depth);

        ASSERT_TRUE(driver->tap("Cancel"));
        driver->advance(kTransition);
        EXPECT_EQ(pickerDelegate->cancellations, 1);
        EXPECT_EQ(pickerDelegate->dismissingWhenTold, std::vector<bool> { true });
        EXPECT_TRUE(pickerDelegate->picks.empty());
        EXPECT_EQ(driver->presentedScreen(), nullptr);
    }
}

TEST_F(FolioDirectoryPickerTest, WithoutADelegateCancelStillDismissesThePicker)
{
    // No delegate is set, so Cancel has no one to tell but must still dismiss.
    auto picker = FolioDirectoryPickerController::initWithRootDirectory(kDownloads);
    launchScreen()->presentViewController(picker, true);
    driver->advance(kTransition);
    ASSERT_TRUE(driver->tap("Cancel"));
    driver->advance(kTransition);
    EXPECT_EQ(driver->presentedScreen(), nullptr);
}

TEST_F(FolioDirectoryPickerTest, SwipingAFolderAndPressingDeleteRemovesItWithItsContentAndFadesTheRow)
{
    addAudioFile("/var/mobile/Downloads/a.mp3");
    addFolder("/var/mobile/Downloads/Music/Deeper");
    addAudioFile("/var/mobile/Downloads/Music/Deeper/x.mp3");
    present();
    auto row = rowNamed("Music");
    ASSERT_TRUE(row);
    auto cell = table()->cellForRowAtIndexPath(rowPath(*row));

    // Delete removes the folder from disk with everything below it and drops the entry from the
    // list at once. The table row only fades at first.
    ASSERT_TRUE(driver->pressRowButton(table(), rowPath(*row), "Delete"));
    EXPECT_FALSE(std::filesystem::exists(hostPath("/var/mobile/Downloads/Music")));
    EXPECT_TRUE(std::filesystem::exists(hostPath("/var/mobile/Downloads/a.mp3")));
    EXPECT_EQ(listedNames(), std::vector<std::string> { "a.mp3" });
    EXPECT_LT(cell->alpha(), 1.0) << "the row fades out";
    // Waiting for the row animation plus 0.1 s lets the fade finish before the table's row count
    // is checked.
    driver->advance(ui::TableView::kRowAnimationDuration + 0.1);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(driver->findByText("Music"));
    EXPECT_TRUE(driver->findByText("a.mp3"));
    EXPECT_TRUE(pickerDelegate->picks.empty()) << "deleting picks nothing";
}

TEST_F(FolioDirectoryPickerTest, AListIsReadOnceAndRebuiltOnlyWhereADeletionHappens)
{
    addFolder("/var/mobile/Downloads/Music");
    addAudioFile("/var/mobile/Downloads/Music/x.mp3");
    addAudioFile("/var/mobile/Downloads/Music/y.mp3");
    auto picker = present();
    ASSERT_TRUE(tapRowNamed("Music"));

    // These files are added after both lists were read. Only the list where a deletion happens
    // reads its folder again, so it shows late.mp3 while the root list keeps its first reading.
    addAudioFile("/var/mobile/Downloads/late.mp3");
    addAudioFile("/var/mobile/Downloads/Music/late.mp3");
    ASSERT_TRUE(driver->pressRowButton(table(), rowPath(*rowNamed("x.mp3")), "Delete"));
    driver->advance(ui::TableView::kRowAnimationDuration + 0.1);
    auto names = listedNames();
    // Sorted, because the fresh reading comes in the file system's order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "late.mp3", "y.mp3" })) << "the deleting list is read anew";

    picker->popViewControllerAnimated(true);
    driver->advance(kTransition);
    EXPECT_EQ(listedNames(), std::vector<std::string> { "Music" }) << "the list below keeps what it showed";
    EXPECT_FALSE(driver->findByText("late.mp3"));
}

TEST_F(FolioDirectoryPickerTest, EmptyMissingAndHiddenOnlyFoldersGiveAnEmptyListThatOffersCancel)
{
    addFolder("/var/mobile/Downloads/Empty");
    addTextFile("/var/mobile/Downloads/HiddenOnly/.one");
    addFolder("/var/mobile/Downloads/HiddenOnly/.two");
    // An empty folder, a folder that does not exist and a folder with only hidden names each give
    // an empty list, and Cancel still dismisses the picker from it.
    for (const char* root : { "/var/mobile/Downloads/Empty", "/var/mobile/Nowhere", "/var/mobile/Downloads/HiddenOnly" }) {
        SCOPED_TRACE(root);
        present(root);
        EXPECT_TRUE(list()->files().empty());
        EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
        ASSERT_TRUE(driver->tap("Cancel"));
        driver->advance(kTransition);
        EXPECT_EQ(driver->presentedScreen(), nullptr);
    }
}

TEST_F(FolioDirectoryPickerTest, ScrollingALongMixedListNeverShowsADisclosureIndicatorOnAFile)
{
    // Every third index is a folder, giving 14 folders and 26 files among the 40 entries, so
    // reused cells switch between both kinds.
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0)
            addFolder(fmt::format("/var/mobile/Downloads/folder{:02}", i));
        else
            addTextFile(fmt::format("/var/mobile/Downloads/file{:02}.mp3", i));
    }
    present();
    ASSERT_EQ(list()->files().size(), 40u);
    auto table = this->table();
    for (long row = 0; row < 40; row += 3) {
        // Scrolling in steps of three rows makes the table reuse cells. Every visible cell must
        // show its own entry's name, and the indicator only when that entry is a folder.
        table->scrollToRowAtIndexPath(rowPath(row), ui::TableViewScrollPositionBottom, false);
        driver->settle();
        for (const auto& cell : table->visibleCells()) {
            // The row is read back from the cell, so a reused cell that still showed its earlier
            // entry would fail the name check.
            auto indexPath = table->indexPathForCell(*cell);
            ASSERT_TRUE(indexPath);
            const auto& entry = list()->files()[static_cast<std::size_t>(indexPath->row())];
            EXPECT_EQ(cell->textLabel()->text(), entry->name());
            EXPECT_EQ(cell->accessoryType() == ui::TableViewCellAccessoryDisclosureIndicator, entry->isDir()) << entry->name();
        }
    }
}

TEST_F(FolioDirectoryPickerTest, AFolderReachedThroughALinkIsAFileSoTheWalkNeverLeavesTheRoot)
{
    // The link's target lies beside the device root, outside the picker's root.
    std::filesystem::path outside = root().string() + "-outside";
    std::filesystem::create_directories(outside / "secrets");
    ASSERT_TRUE(fixtures::makeTextFile(outside / "secrets" / "keep.txt", "keep"));
    std::filesystem::create_directory_symlink(outside, hostPath("/var/mobile/Downloads/Outside"));
    present();

    auto row = rowNamed("Outside");
    ASSERT_TRUE(row);
    // The link is not taken for a folder, so it cannot be walked into and shows no indicator.
    EXPECT_FALSE(list()->files()[static_cast<std::size_t>(*row)]->isDir());
    EXPECT_EQ(table()->cellForRowAtIndexPath(rowPath(*row))->accessoryType(), ui::TableViewCellAccessoryNone);

    ASSERT_TRUE(driver->pressRowButton(table(), rowPath(*row), "Delete"));
    // symlink_status looks at the link itself, so this passes only once the link is gone, not
    // merely when its target is unreachable.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(hostPath("/var/mobile/Downloads/Outside"))));
    EXPECT_TRUE(std::filesystem::exists(outside / "secrets" / "keep.txt")) << "only the link goes";
    std::error_code ec;
    // The error code form keeps a failed removal from throwing at the end of the test.
    std::filesystem::remove_all(outside, ec);
}

TEST_F(FolioDirectoryPickerTest, TheNewFolderDialogCreatesTheTypedFolderInTheListedOne)
{
    present();
    struct Case {
        const char* name;
        const char* button;
        bool created;
    };
    // A plain name is created. Cancel creates nothing. A name climbing out with .., or one that is
    // .. itself, creates nothing, either in the listed folder or above it.
    for (const auto& c : { Case { "Ringtones", "Create", true }, Case { "Later", "Cancel", false }, Case { "../Escape", "Create", false },
             Case { "..", "Create", false } }) {
        SCOPED_TRACE(c.name);
        // The dialog's action is called directly, not through a button on screen.
        list()->newFolderButtonTapped();
        driver->settle();
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "New Folder");
        EXPECT_EQ(alert->message(), std::nullopt);
        EXPECT_EQ(alert->alertViewStyle(), ui::AlertViewStylePlainTextInput);
        EXPECT_EQ(alert->textFieldAtIndex(0)->placeholder(), "New Folder");
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "Create");
        ASSERT_TRUE(driver->fillAlertField(0, c.name));
        ASSERT_TRUE(driver->chooseAlertButton(c.button));
        // A created folder appears in the list at once; a rejected or cancelled name appears
        // nowhere.
        EXPECT_EQ(rowNamed(c.name).has_value(), c.created);
        EXPECT_EQ(driver->findByText(c.name) != nullptr, c.created);
    }
    EXPECT_TRUE(std::filesystem::is_directory(hostPath("/var/mobile/Downloads/Ringtones")));
    EXPECT_FALSE(std::filesystem::exists(hostPath("/var/mobile/Later")));
    EXPECT_FALSE(std::filesystem::exists(hostPath("/var/mobile/Escape")));
    EXPECT_FALSE(std::filesystem::exists(hostPath("/var/mobile/Downloads/Later")));
}

TEST_F(FolioDirectoryPickerTest, TheDoneActionHandsOverTheFolderShownOnTop)
{
    addFolder("/var/mobile/Downloads/Music");
    auto picker = present();
    // The done button has a title but nothing on screen shows it, so it is reached by calling its
    // action.
    EXPECT_EQ(picker->doneButtonTitle(), "Done");
    EXPECT_FALSE(driver->findByText("Done")) << "nothing shows it";
    ASSERT_TRUE(tapRowNamed("Music"));

    picker->doneButtonTapped();
    driver->advance(kTransition);
    // The path handed over is that of the list on top, the folder walked into, not the root.
    EXPECT_EQ(pickerDelegate->picks, std::vector<std::string> { "/var/mobile/Downloads/Music" });
    EXPECT_EQ(driver->presentedScreen(), nullptr);
}

TEST_F(FolioDirectoryPickerTest, ThePlainInitStartsAtTheDocumentsFolder)
{
    addTextFile("/var/mobile/Documents/memo.txt");
    // The plain init reads its first list when the picker is built, before anything presents it.
    auto picker = FolioDirectoryPickerController::init();
    EXPECT_EQ(picker->rootDirectory(), "/var/mobile/Documents");
    auto first = std::dynamic_pointer_cast<FolioDirectoryListViewController>(picker->topViewController());
    ASSERT_TRUE(first);
    ASSERT_EQ(first->files().size(), 1u);
    EXPECT_EQ(first->files()[0]->path(), "/var/mobile/Documents/memo.txt");
}

}
