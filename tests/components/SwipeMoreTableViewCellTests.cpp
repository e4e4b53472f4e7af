/*
 * Tests a table cell that can show a second swipe button beside Delete. Tones serves as the
 * table's data source, the table's delegate and the cell's delegate at once: it answers row
 * counts, cells and the optional "More" title, and it logs each Delete or More action in events.
 * The fixture builds a table of 65-point rows that fills the window. swipeOpen drags one row
 * leftwards and returns its cell, and press taps a button at its centre in window coordinates. The
 * tests check the buttons' layout and order, the delegate call on More, deletion through the
 * table, and that the title is asked for again on each swipe.
 */
#include <gtest/gtest.h>

#include "platform/components/SwipeMoreTableViewCell.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "uikit/WindowFixture.h"

namespace {

using components::SwipeMoreTableViewCell;
using ui::IndexPath;
using ui::TableView;

// A list of tones whose cells offer "More" beside "Delete" (none on the rows named "Locked").
class Tones : public ns::Object, public ui::TableViewDataSource, public ui::TableViewDelegate, public components::SwipeMoreTableViewCellDelegate {
public:
    // The constructor is private, so every Tones is owned by a shared_ptr from here;
    // shared_from_this in tableViewCellForRowAtIndexPath depends on that owner existing.
    static std::shared_ptr<Tones> make() { return std::shared_ptr<Tones>(new Tones); }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return static_cast<long>(names.size()); }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& table, const IndexPath& indexPath) override
    {
        // Cells are reused by the identifier "Cell". Only a newly made cell gets its style and
        // delegate, so a reused cell keeps the delegate it was created with.
        auto cell = std::dynamic_pointer_cast<SwipeMoreTableViewCell>(table->dequeueReusableCellWithIdentifier("Cell"));
        if (!cell) {
            cell = SwipeMoreTableViewCell::initWithStyle(ui::TableViewCellStyleSubtitle, "Cell");
            cell->setSelectionStyle(ui::TableViewCellSelectionStyleNone);
            cell->setDelegate(std::static_pointer_cast<Tones>(shared_from_this()));
        }
        // The text is set on every call, so a reused cell shows the name of its current row rather
        // than the one it showed before.
        cell->textLabel()->setText(names[indexPath.row()]);
        return cell;
    }
    bool tableViewCanEditRowAtIndexPath(const std::shared_ptr<TableView>&, const IndexPath&) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<TableView>& table, ui::TableViewCellEditingStyle,
        const IndexPath& indexPath) override
    {
        // The event is logged before the erase because the name is read by row index. Erasing
        // first would log the following row's name, or read past the end for the last row.
        events.push_back("delete " + names[indexPath.row()]);
        names.erase(names.begin() + indexPath.row());
        // The model shrinks first, so the count the table asks for after the deletion is already
        // one less (3 names become 2).
        table->deleteRowsAtIndexPaths({ indexPath }, ui::TableViewRowAnimationFade);
    }
    std::optional<std::string> tableViewTitleForSwipeAccessoryButtonForRowAtIndexPath(const std::shared_ptr<TableView>&, const IndexPath& indexPath) override
    {
        // Returning nullopt leaves the swipe with Delete alone; returning a title adds a second
        // button with that text.
        if (names[indexPath.row()] == "Locked")
            return std::nullopt;
        return "More";
    }
    void tableViewSwipeAccessoryButtonPushedForRowAtIndexPath(const std::shared_ptr<TableView>& table, const IndexPath& indexPath) override
    {
        // The log records whether any row is still swiped open when this is called. The tests
        // expect "false", so the cell must close before it notifies the delegate.
        events.push_back(fmt::format("more {} open {}", names[indexPath.row()], table->indexPathForSwipedRow().has_value()));
    }

    // Rows 0, 1 and 2 are Bells, Chime and Locked; the tests address rows by these indices.
    std::vector<std::string> names { "Bells", "Chime", "Locked" };
    std::vector<std::string> events;

private:
    Tones() = default;
};

class SwipeMoreTableViewCellTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        tones = Tones::make();
        table = TableView::initWithFrame(window->bounds());
        table->setRowHeight(65);
        table->setDataSource(tones);
        table->setDelegate(tones);
        window->addSubview(table);
        // A layout pass creates the visible cells before any test swipes one.
        runPass();
    }

    std::shared_ptr<SwipeMoreTableViewCell> swipeOpen(long row)
    {
        // This is the vertical middle of the row: for row 1, y = 65 + 32 = 97, which lies inside
        // 65 to 130.
        const double y = row * 65 + 32;
        int touch = window->beginTouch({ 300, y });
        // Ten moves of 20 points carry the touch from x 300 to x 100, a 200-point leftward swipe.
        for (int step = 1; step <= 10; ++step)
            window->moveTouch(touch, { 300 - 20.0 * step, y });
        window->endTouch(touch);
        // The pass lets the swipe settle before the cell is looked up.
        runPass();
        return std::dynamic_pointer_cast<SwipeMoreTableViewCell>(table->cellForRowAtIndexPath(IndexPath::indexPathForRowInSection(row, 0)));
    }

    void press(const std::shared_ptr<ui::Button>& button)
    {
        window->tapAt(button->convertRectToView(button->bounds(), nullptr).center());
    }

    std::shared_ptr<Tones> tones;
    std::shared_ptr<TableView> table;
};

// Button 0 is Delete at the window's right edge (320), and button 1 is More directly to its left.
// The swipe offset equals their combined width.
TEST_F(SwipeMoreTableViewCellTest, TheSwipeUncoversMoreLeftOfDelete)
{
    auto cell = swipeOpen(1);
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    ASSERT_EQ(cell->swipeButtons().size(), 2u);
    auto deleteButton = cell->swipeButtons()[0];
    auto moreButton = cell->swipeButtons()[1];
    EXPECT_EQ(deleteButton->currentTitle(), "Delete");
    EXPECT_EQ(moreButton->currentTitle(), "More");
    const cg::Rect deleteFrame = deleteButton->convertRectToView(deleteButton->bounds(), nullptr);
    const cg::Rect moreFrame = moreButton->convertRectToView(moreButton->bounds(), nullptr);
    EXPECT_EQ(deleteFrame.maxX(), 320);
    EXPECT_EQ(moreFrame.maxX(), deleteFrame.minX());
    EXPECT_EQ(moreFrame.height(), 65);
    EXPECT_EQ(cell->swipeOffset(), deleteFrame.width() + moreFrame.width());
}

TEST_F(SwipeMoreTableViewCellTest, MoreTellsTheDelegateTheRowAfterClosingIt)
{
    // Row 1 is Chime; the single log entry shows that More reached the delegate once, with the row
    // already closed, and that no row was deleted.
    auto cell = swipeOpen(1);
    press(cell->swipeButtons()[1]);
    EXPECT_EQ(tones->events, (std::vector<std::string> { "more Chime open false" }));
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_EQ(tones->names.size(), 3u);
}

TEST_F(SwipeMoreTableViewCellTest, DeleteStillCommitsThroughTheTable)
{
    auto cell = swipeOpen(0);
    press(cell->swipeButtons()[0]);
    EXPECT_EQ(tones->events, (std::vector<std::string> { "delete Bells" }));
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(SwipeMoreTableViewCellTest, WithoutATitleOnlyDeleteShows)
{
    auto cell = swipeOpen(2);
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    ASSERT_EQ(cell->swipeButtons().size(), 1u);
    EXPECT_EQ(cell->swipeButtons()[0]->currentTitle(), "Delete");
}

TEST_F(SwipeMoreTableViewCellTest, TheTitleIsAskedAtEachSwipe)
{
    auto cell = swipeOpen(2);
    EXPECT_EQ(cell->swipeButtons().size(), 1u);
    // Three rows of 65 points end at y 195, so a tap at y 400 falls outside every cell and closes
    // the open swipe.
    window->tapAt({ 100, 400 });
    EXPECT_TRUE(cell->swipeButtons().empty());
    // Renaming the Locked row makes the next title query return "More". This shows the title is
    // requested on each swipe rather than kept from the first.
    tones->names[2] = "Open";
    cell = swipeOpen(2);
    EXPECT_EQ(cell->swipeButtons().size(), 2u);
}

}
