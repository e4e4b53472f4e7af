/*
 * Tests the tone library screen against three tones lasting 1, 2 and 1 seconds: how the rows look,
 * how a tap plays a tone while a progress ring in its row fills, how stopping, switching, deleting
 * and leaving stop playback, and what More offers. Playback and the ring run on a repeating timer
 * that the tests step with driver->advance, so each expected progress is the elapsed time divided
 * by the tone's duration. Rows are found by title because the list's order is not assumed, and
 * rowsWithRing and timerRunning show that no ring or timer outlives playback.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ToneLibraryFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NavigationItem.h"

namespace {

// Log lines the screen writes on a row tap and on its destruction; matching them proves those
// paths ran.
constexpr const char* kPlayLine = "-[CHMToneManagerTableViewController tableView:didSelectRowAtIndexPath:]";
constexpr const char* kReleaseLine = "-[CHMToneManagerTableViewController dealloc]";

class ToneLibraryScreenTest : public ToneLibraryFixture {
protected:
    void SetUp() override
    {
        ToneLibraryFixture::SetUp();
        // Only this tone gets the third argument, and the display test expects only A - One to
        // show a picture.
        addTone("A - One.m4r", 1.0, 1);
        addTone("B - Two.m4r", 2.0);
        addTone("C - Three.m4r", 1.0);
        openLibrary();
        ASSERT_EQ(library->fileList().size(), 3u);
    }

    // Taps the row of a tone by its title.
    void play(std::string_view title)
    {
        // rowOf gives -1 for a title with no row, as the delete test expects, so this assertion
        // fails with the title named.
        const long index = rowOf(title);
        ASSERT_GE(index, 0) << title;
        ASSERT_TRUE(driver->tapRow(table(), row(index)));
    }

    // True only while the screen holds a timer that is still valid; an invalidated timer that is
    // still referenced counts as stopped.
    bool timerRunning() const { return library->updateTimer() && library->updateTimer()->isValid(); }
};

TEST_F(ToneLibraryScreenTest, ShowsEachToneInARowWithItsArtworkTitleAndDuration)
{
    EXPECT_EQ(library->navigationItem()->title(), "Ringtones");
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(ui::Application::sharedApplication()->statusBarStyle(), ui::StatusBarStyleLightContent);
    EXPECT_EQ(table()->numberOfSections(), 1);

    auto sorted = rowTitles();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string> { "A - One", "B - Two", "C - Three" }));
    for (long index = 0; index < 3; ++index) {
        const auto& tone = library->fileList()[static_cast<std::size_t>(index)];
        auto cell = table()->cellForRowAtIndexPath(row(index));
        ASSERT_TRUE(cell);
        SCOPED_TRACE(tone->title());
        EXPECT_EQ(table()->rectForRowAtIndexPath(row(index)).height(), 65);
        EXPECT_EQ(cell->textLabel()->text(), tone->title());
        ASSERT_TRUE(tone->duration());
        // duration is optional on the record; every tone here is real audio, so it must be present
        // before its text is compared.
        EXPECT_EQ(cell->detailTextLabel()->text(), *tone->duration() + " s");
        EXPECT_EQ(cell->imageView()->image() != nullptr, tone->title() == "A - One") << "only the first tone carries a picture";
        EXPECT_EQ(cell->accessoryView(), nullptr);
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyleNone);
    }

    // The swipe uncovers Delete and, beside it, More.
    ASSERT_TRUE(driver->swipeRow(table(), row(1)));
    std::vector<std::optional<std::string>> buttons;
    for (const auto& button : table()->cellForRowAtIndexPath(row(1))->swipeButtons())
        buttons.push_back(button->currentTitle());
    EXPECT_EQ(buttons, (std::vector<std::optional<std::string>> { "Delete", "More" }));
}

TEST_F(ToneLibraryScreenTest, ATapPlaysTheToneWhileTheRingFillsOverItsDuration)
{
    play("B - Two");
    const long index = rowOf("B - Two");
    ASSERT_TRUE(library->player());
    EXPECT_TRUE(library->player()->isPlaying());
    EXPECT_EQ(library->player()->url(), ns::URL::fileURLWithPath("/Library/Ringtones/B - Two.m4r"));
    EXPECT_EQ(library->currentIndex(), row(index));
    EXPECT_EQ(table()->indexPathForSelectedRow(), std::nullopt) << "the tapped row is deselected";
    EXPECT_TRUE(driver->logContains(kPlayLine));
    auto ring = ringIn(index);
    ASSERT_TRUE(ring);
    EXPECT_EQ(library->progressView(), ring);
    EXPECT_EQ(ring->progress(), 0.0f);
    // The timer fires a hundred times over the tone: for B - Two's 2 seconds, that is every 0.02
    // s.
    EXPECT_DOUBLE_EQ(library->updateTimer()->timeInterval(), library->player()->duration() / 100);

    // The ring counts ticks of a hundredth of the tone's duration.
    driver->advance(0.5);
    // 0.5 s at 0.02 s a tick is 25 ticks, so 0.25; 1.5 s in all gives 75 ticks and 0.75, with
    // about one tick of tolerance.
    EXPECT_NEAR(ring->progress(), 0.25, 0.015);
    driver->advance(1.0);
    EXPECT_NEAR(ring->progress(), 0.75, 0.015);
    EXPECT_NEAR(library->player()->currentTime(), 1.5, 0.01);

    // At the end of the tone the ring goes and nothing keeps ticking.
    driver->advance(0.6);
    // 2.1 s has now passed, beyond the 2 s tone, so the player has finished, the ring is gone, the
    // current row is cleared and the timer has stopped.
    EXPECT_FALSE(library->player()->isPlaying());
    EXPECT_EQ(rowsWithRing(), std::vector<long> {});
    EXPECT_EQ(library->currentIndex(), std::nullopt);
    EXPECT_FALSE(timerRunning());

    // Another tap plays it again from its start.
    play("B - Two");
    EXPECT_TRUE(library->player()->isPlaying());
    driver->advance(0.2);
    // A currentTime near 0.2 rather than 2.2 shows that playback restarted from zero, with the
    // ring back in the same row.
    EXPECT_NEAR(library->player()->currentTime(), 0.2, 0.01);
    EXPECT_EQ(rowsWithRing(), std::vector<long> { index });
}

TEST_F(ToneLibraryScreenTest, ASecondTapOnThePlayingRowStopsIt)
{
    play("A - One");
    driver->advance(0.3);
    auto player = library->player();
    play("A - One");

    EXPECT_FALSE(player->isPlaying());
    // The same player stays referenced after the stop; only its playing state and the ring change.
    EXPECT_EQ(library->player(), player) << "the stopped player is kept";
    EXPECT_EQ(library->currentIndex(), std::nullopt);
    EXPECT_EQ(rowsWithRing(), std::vector<long> {});
    EXPECT_FALSE(timerRunning());
    driver->advance(1.0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(rowsWithRing(), std::vector<long> {});
}

TEST_F(ToneLibraryScreenTest, ATapOnAnotherRowMovesPlaybackAndTheRing)
{
    play("B - Two");
    driver->advance(0.5);
    auto first = library->player();
    auto firstRing = library->progressView();
    play("C - Three");

    EXPECT_FALSE(first->isPlaying());
    // Switching rows creates a new player for the new file instead of reusing the old one.
    ASSERT_NE(library->player(), first);
    EXPECT_TRUE(library->player()->isPlaying());
    EXPECT_EQ(library->player()->url(), ns::URL::fileURLWithPath("/Library/Ringtones/C - Three.m4r"));
    const long index = rowOf("C - Three");
    EXPECT_EQ(library->currentIndex(), row(index));
    EXPECT_EQ(rowsWithRing(), std::vector<long> { index }) << "never two rings";
    EXPECT_NE(library->progressView(), firstRing);
    EXPECT_EQ(library->progressView()->progress(), 0.0f);

    driver->advance(0.5);
    // C - Three lasts 1 s, so ticks come every 0.01 s and 0.5 s gives 0.5; a further 0.6 s ends it
    // at 1.1 s.
    EXPECT_NEAR(library->progressView()->progress(), 0.5, 0.015);
    driver->advance(0.6);
    EXPECT_EQ(rowsWithRing(), std::vector<long> {});
    EXPECT_FALSE(timerRunning());
}

TEST_F(ToneLibraryScreenTest, TheRingWaitsWhileTheTableIsTracked)
{
    play("B - Two");
    driver->advance(0.5);
    const float before = library->progressView()->progress();
    // In tracking mode, as while the table is dragged, the timer does not fire, so progress holds;
    // back in default mode it moves again within 0.1 s.
    ns::RunLoop::main().setCurrentMode(ns::RunLoopMode::Tracking);
    driver->advance(0.5);
    EXPECT_EQ(library->progressView()->progress(), before);
    ns::RunLoop::main().setCurrentMode(ns::RunLoopMode::Default);
    driver->advance(0.1);
    EXPECT_GT(library->progressView()->progress(), before);
}

TEST_F(ToneLibraryScreenTest, LeavingTheScreenStopsTheToneAndReleasesTheScreen)
{
    play("B - Two");
    driver->advance(0.5);
    auto player = library->player();
    std::weak_ptr<CHMToneManagerTableViewController> weakLibrary = library;
    // Dropping the test's own strong reference leaves the navigation stack as the only owner, so
    // the weak pointer expiring after the pop shows that nothing else, the running timer included,
    // holds the screen.
    library = nullptr;

    navigation->popViewControllerAnimated(true);
    driver->advance(kTransition);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(weakLibrary.expired()) << "no timer keeps a popped screen alive";
    EXPECT_TRUE(driver->logContains(kReleaseLine));
}

TEST_F(ToneLibraryScreenTest, DeleteRemovesTheFileStopsPlaybackAndFadesTheRow)
{
    play("B - Two");
    driver->advance(0.3);
    auto player = library->player();
    const long index = rowOf("A - One");
    auto cell = table()->cellForRowAtIndexPath(row(index));
    const auto frame = cell->frame();

    // Deleting A - One while B - Two plays also stops playback, even though another row was the
    // one playing.
    ASSERT_TRUE(driver->pressRowButton(table(), row(index), "Delete"));
    EXPECT_FALSE(exists("/Library/Ringtones/A - One.m4r"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(library->currentIndex(), std::nullopt);
    EXPECT_FALSE(timerRunning());
    EXPECT_EQ(listedTitles().size(), 2u);
    EXPECT_EQ(rowOf("A - One"), -1);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 2);

    // The row fades where it stood, then leaves the table.
    EXPECT_EQ(cell->superview(), table());
    EXPECT_EQ(cell->alpha(), 0.0);
    EXPECT_EQ(cell->frame(), frame);
    driver->advance(ui::TableView::kRowAnimationDuration);
    EXPECT_EQ(cell->superview(), nullptr);
    auto shown = rowTitles();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string> { "B - Two", "C - Three" }));
    EXPECT_EQ(rowsWithRing(), std::vector<long> {});
}

TEST_F(ToneLibraryScreenTest, DeleteOfTheLastToneLeavesAnEmptyTable)
{
    for (const char* title : { "A - One", "B - Two", "C - Three" }) {
        // rowOf is asked again each time because rows shift after every deletion, and each fade is
        // allowed to finish before the next press.
        ASSERT_TRUE(driver->pressRowButton(table(), row(rowOf(title)), "Delete")) << title;
        driver->advance(ui::TableView::kRowAnimationDuration);
    }
    EXPECT_TRUE(library->fileList().empty());
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(table()->visibleCells().empty());
}

TEST_F(ToneLibraryScreenTest, MoreOffersEditRenameAndShareUnderAnEmptyTitle)
{
    const long index = rowOf("B - Two");
    ASSERT_TRUE(driver->pressRowButton(table(), row(index), "More"));
    // The doubled braces are literal, so for index 1 the expected line is "MORE button pushed in
    // row at: {length = 2, path = 0 - 1}".
    EXPECT_TRUE(driver->logContains(fmt::format("MORE button pushed in row at: {{length = 2, path = 0 - {}}}", index)));
    // The screen remembers the row and the tone the sheet is about until a button or a dismissal
    // clears them.
    EXPECT_EQ(library->actionSheetObjIndex(), row(index));
    EXPECT_EQ(library->actionSheetObj()->title(), "B - Two");

    auto sheet = driver->visibleSheet();
    ASSERT_TRUE(sheet);
    // The title is empty rather than absent, and there is no destructive button, so the four
    // buttons are Edit, Rename and Share, counted from firstOtherButtonIndex, plus Cancel.
    EXPECT_EQ(sheet->title(), std::optional<std::string>(""));
    EXPECT_EQ(sheet->destructiveButtonIndex(), -1);
    ASSERT_EQ(sheet->numberOfButtons(), 4);
    const long first = sheet->firstOtherButtonIndex();
    EXPECT_EQ(sheet->buttonTitleAtIndex(first), "Edit");
    EXPECT_EQ(sheet->buttonTitleAtIndex(first + 1), "Rename");
    EXPECT_EQ(sheet->buttonTitleAtIndex(first + 2), "Share");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "Cancel");

    ASSERT_TRUE(driver->chooseSheetButton("Cancel"));
    EXPECT_EQ(library->actionSheetObjIndex(), std::nullopt) << "Cancel forgets the row";
    EXPECT_EQ(driver->topScreen(), library);
    EXPECT_EQ(driver->visibleAlert(), nullptr);

    // A tap beside the sheet cancels it as well.
    ASSERT_TRUE(driver->pressRowButton(table(), row(0), "More"));
    EXPECT_EQ(library->actionSheetObjIndex(), row(0));
    ASSERT_TRUE(driver->dismissSheet());
    EXPECT_EQ(library->actionSheetObjIndex(), std::nullopt);
}

TEST_F(ToneLibraryScreenTest, AnEmptyFolderGivesAnEmptyTable)
{
    for (const char* name : { "A - One.m4r", "B - Two.m4r", "C - Three.m4r" })
        std::filesystem::remove(hostPath(devicePath(name)));
    reopenLibrary();
    EXPECT_TRUE(library->fileList().empty());
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(table()->visibleCells().empty());
}

TEST_F(ToneLibraryScreenTest, ATapOnAToneThatCannotPlayStillShowsAFullRing)
{
    // A text file with the tone extension is listed but cannot be played.
    ASSERT_TRUE(fixtures::makeTextFile(hostPath(devicePath("Broken.m4r")), "not audio"));
    reopenLibrary();
    const long index = rowOf("Broken");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(driver->tapRow(table(), row(index)));

    // No player is kept for it, yet the row becomes current and its ring is drawn full at once,
    // with no timer running.
    EXPECT_FALSE(library->player());
    EXPECT_EQ(library->currentIndex(), row(index));
    driver->advance(0.1);
    ASSERT_TRUE(ringIn(index));
    EXPECT_GE(ringIn(index)->progress(), 1.0f);
    EXPECT_FALSE(timerRunning());

    // The ring stays until its row is tapped again.
    ASSERT_TRUE(driver->tapRow(table(), row(index)));
    EXPECT_EQ(rowsWithRing(), std::vector<long> {});
}

TEST_F(ToneLibraryScreenTest, DoVolumeFadeLowersTheVolumeThenRewindsTheTone)
{
    play("B - Two");
    driver->advance(0.5);
    auto player = library->player();
    // The fade first takes 0.01 off the volume, then keeps lowering it by about 0.01 each
    // hundredth of a second: 0.99 less 0.45 gives 0.54.
    library->doVolumeFade();
    EXPECT_NEAR(player->volume(), 0.99f, 1e-4);
    driver->advance(0.45);
    EXPECT_NEAR(player->volume(), 0.54f, 0.02);
    EXPECT_TRUE(player->isPlaying());
    // Within the next 0.5 s the tone stops, is rewound to 0 and has its volume set back to 1.
    driver->advance(0.5);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    EXPECT_EQ(player->volume(), 1.0f);
}

// The covers are decoded when their rows are first drawn, from what the list read with each
// tone: a list of many tones is ready at once, and every row still shows its cover.
TEST_F(ToneLibraryFixture, ACoverIsDecodedWhenItsRowIsFirstDrawn)
{
    constexpr long kTones = 14; // more rows than the screen shows
    for (long i = 0; i < kTones; ++i)
        addTone(fmt::format("Band - Song {:02}.m4r", i), 1.0, 1);
    openLibrary();
    // Counts log lines that start with "array description is"; the test treats each one as one
    // cover decoded.
    const auto decodings = [&] {
        const auto lines = driver->log().lines();
        return std::count_if(lines.begin(), lines.end(), [](const auto& line) { return line.starts_with("array description is"); });
    };
    const auto shown = table()->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    ASSERT_LT(shown.size(), static_cast<std::size_t>(kTones));
    for (const auto& indexPath : shown)
        EXPECT_TRUE(table()->cellForRowAtIndexPath(indexPath)->imageView()->image()) << "row " << indexPath.row();
    // Opening the screen decodes only the covers of the visible rows, not all fourteen.
    EXPECT_EQ(decodings(), static_cast<long>(shown.size())) << "only the rows drawn have decoded their covers";

    table()->scrollToRowAtIndexPath(row(kTones - 1), ui::TableViewScrollPositionBottom, false);
    driver->settle();
    for (const auto& cell : table()->visibleCells())
        EXPECT_TRUE(cell->imageView()->image()) << cell->textLabel()->text();
    table()->scrollToRowAtIndexPath(row(0), ui::TableViewScrollPositionTop, false);
    driver->settle();
    EXPECT_TRUE(table()->cellForRowAtIndexPath(row(0))->imageView()->image());
    // Scrolling to the end and back draws every row at least once and row 0 twice, yet the count
    // is exactly 14, one for each tone.
    EXPECT_EQ(decodings(), kTones) << "a cover is decoded once, however often its row is drawn";
}
}
