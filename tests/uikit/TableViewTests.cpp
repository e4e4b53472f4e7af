/*
 * Tests a table view's cell loading and reuse, row updates and their animations, touch handling
 * for selection and swipe-to-delete, grouped layout, and scrolling to a row. RowsModel serves as
 * both data source and delegate over a vector of texts. It counts the cells it creates and records
 * selections, deselections and commits in events, so tests can see which callbacks the table made.
 * makeTable puts a 320-wide table at the top of the key window and runs one pass so its visible
 * cells exist. Tests change the model first and tell the table second, because the table checks
 * its new row counts against the data source.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

IndexPath row(long index, long section = 0)
{
    return IndexPath::indexPathForRowInSection(index, section);
}

// A list of texts as a table's data source and delegate: cells of style value1 reused by the
// identifier "Cell", editable rows that delete themselves with a fade, and a record of what the
// table told.
class RowsModel : public ns::Object, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // The constructor is protected, so models are built through make or a subclass and held by
    // shared_ptr.
    static std::shared_ptr<RowsModel> make(std::vector<std::string> rows)
    {
        auto model = std::shared_ptr<RowsModel>(new RowsModel);
        model->rows = std::move(rows);
        return model;
    }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return static_cast<long>(rows.size()); }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& table, const IndexPath& indexPath) override
    {
        auto cell = table->dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = TableViewCell::initWithStyle(ui::TableViewCellStyleValue1, "Cell");
            // Only new cells are counted, so a count that stays the same across a scroll shows
            // that cells were reused.
            ++cellsMade;
        }
        // Only the row index is used and the section is ignored, so every section shows the same
        // texts.
        cell->textLabel()->setText(rows[indexPath.row()]);
        return cell;
    }
    bool tableViewCanEditRowAtIndexPath(const std::shared_ptr<TableView>&, const IndexPath& indexPath) override
    {
        return editable;
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<TableView>& table, ui::TableViewCellEditingStyle style,
        const IndexPath& indexPath) override
    {
        // The style is logged as its number. A commit from the delete button is expected to log 1.
        events.push_back(fmt::format("commit {} {}", static_cast<int>(style), indexPath.row()));
        // The text is removed from rows before the table is told. Otherwise the table's count
        // check would see the old row count.
        rows.erase(rows.begin() + indexPath.row());
        table->deleteRowsAtIndexPaths({ indexPath }, ui::TableViewRowAnimationFade);
    }
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const std::shared_ptr<TableView>& table, const IndexPath& indexPath) override
    {
        // Without a set title it falls back to the delegate's default title, which the swipe test
        // expects to be "Delete".
        return deleteTitle.value_or(ui::TableViewDelegate::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(table, indexPath));
    }
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<TableView>&, const IndexPath& indexPath) override
    {
        events.push_back(fmt::format("select {}", indexPath.row()));
    }
    void tableViewDidDeselectRowAtIndexPath(const std::shared_ptr<TableView>&, const IndexPath& indexPath) override
    {
        events.push_back(fmt::format("deselect {}", indexPath.row()));
    }

    std::vector<std::string> rows;
    std::vector<std::string> events;
    int cellsMade = 0;
    bool editable = true;
    std::optional<std::string> deleteTitle;

protected:
    RowsModel() = default;
};

std::vector<std::string> numberedRows(int count)
{
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(fmt::format("Row {}", i));
    return rows;
}

class TableViewTest : public WindowFixture {
protected:
    // A table of `height` points at the top of the key window over the model.
    std::shared_ptr<TableView> makeTable(const std::shared_ptr<RowsModel>& model, double height = 568)
    {
        window->makeKeyAndVisible();
        auto table = TableView::initWithFrame({ 0, 0, 320, height });
        table->setDataSource(model);
        table->setDelegate(model);
        window->addSubview(table);
        // One pass lays the table out, so its visible cells exist before the test looks them up.
        runPass();
        return table;
    }

    std::vector<std::string> shownTexts(const std::shared_ptr<TableView>& table)
    {
        std::vector<std::string> texts;
        // The texts follow the order of visibleCells, which tests compare as top to bottom.
        for (auto& cell : table->visibleCells())
            texts.push_back(cell->textLabel()->text());
        return texts;
    }

    // A finger from one window point to another in ten moves.
    void dragFinger(cg::Point from, cg::Point to)
    {
        int touch = window->beginTouch(from);
        // Ten equal steps: from x 300 to 100, each move is 20 points, so step 1 lands at 280 and
        // step 10 at 100.
        for (int step = 1; step <= 10; ++step)
            window->moveTouch(touch, { from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10 });
        window->endTouch(touch);
        runPass();
    }
};

TEST_F(TableViewTest, OnlyTheRowsOnScreenHaveCellsAndScrolledAwayCellsAreReused)
{
    auto model = RowsModel::make(numberedRows(100));
    auto table = makeTable(model, 220);

    // 100 rows of the default 44 points give 4400. A 220-point table fits exactly five rows, 0 to
    // 4.
    EXPECT_EQ(table->contentSize().height, 4400);
    EXPECT_EQ(table->indexPathsForVisibleRows(), (std::vector<IndexPath> { row(0), row(1), row(2), row(3), row(4) }));
    EXPECT_EQ(model->cellsMade, 5);
    auto firstCells = table->visibleCells();
    table->selectRowAtIndexPath(row(1), false, ui::TableViewScrollPositionNone);

    // Offset 440 is ten rows down, so rows 10 to 14 show. Row 12 lies at 12 x 44 = 528 in content
    // coordinates.
    table->setContentOffset({ 0, 440 });
    runPass();
    EXPECT_EQ(shownTexts(table), (std::vector<std::string> { "Row 10", "Row 11", "Row 12", "Row 13", "Row 14" }));
    EXPECT_EQ(model->cellsMade, 5) << "the rows that scrolled in took the cells of the rows that left";
    auto laterCells = table->visibleCells();
    EXPECT_EQ(std::set(firstCells.begin(), firstCells.end()), std::set(laterCells.begin(), laterCells.end()));
    EXPECT_EQ(table->cellForRowAtIndexPath(row(1)), nullptr);
    for (auto& cell : laterCells)
        EXPECT_FALSE(cell->isSelected()) << "a reused cell forgets the selection of its earlier row";
    EXPECT_EQ(table->cellForRowAtIndexPath(row(12))->frame(), (cg::Rect { 0, 528, 320, 44 }));

    table->setContentOffset({ 0, 0 });
    runPass();
    // Scrolling back loads row 1 into some cell again, and that cell shows as selected because the
    // table keeps the selection by index path.
    EXPECT_TRUE(table->cellForRowAtIndexPath(row(1))->isSelected()) << "the selection belongs to the row";
}

TEST_F(TableViewTest, DeletedRowFadesOutWhileTheRowsBelowMoveUpAtOnce)
{
    auto model = RowsModel::make(numberedRows(6));
    auto table = makeTable(model);
    table->selectRowAtIndexPath(row(4), false, ui::TableViewScrollPositionNone);
    auto deleted = table->cellForRowAtIndexPath(row(2));
    auto movingUp = table->cellForRowAtIndexPath(row(3));

    model->rows.erase(model->rows.begin() + 2);
    // The model loses "Row 2" before the table is told, so the table finds 5 rows where it had 6,
    // matching one deletion.
    table->deleteRowsAtIndexPaths({ row(2) }, ui::TableViewRowAnimationFade);

    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->contentSize().height, 5 * 44);
    EXPECT_EQ(table->cellForRowAtIndexPath(row(2)), movingUp);
    // The row below takes index 2 at once, at 2 x 44 = 88, while the deleted cell stays at alpha 0
    // until the animation ends.
    EXPECT_EQ(movingUp->frame().minY(), 88);
    EXPECT_EQ(table->indexPathForSelectedRow(), row(3)) << "the selection moves with its row";
    EXPECT_EQ(deleted->superview(), table) << "the deleted row is still fading";
    EXPECT_EQ(deleted->alpha(), 0);
    // A cell that is still fading has no index path, so looking it up by cell finds nothing.
    EXPECT_FALSE(table->indexPathForCell(*deleted));

    runFor(TableView::kRowAnimationDuration);
    EXPECT_EQ(deleted->superview(), nullptr);
    EXPECT_EQ(deleted->alpha(), 1);
    // When the fade ends, the cell is detached, its alpha is set back to 1, and it is queued for
    // reuse under its identifier.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Cell"), deleted) << "the faded cell went back to the pool";
    EXPECT_EQ(shownTexts(table), (std::vector<std::string> { "Row 0", "Row 1", "Row 3", "Row 4", "Row 5" }));
}

TEST_F(TableViewTest, RowAnimationsMoveTheDeletedCellTheirWay)
{
    struct Case {
        ui::TableViewRowAnimation animation;
        cg::Rect frame; // of the deleted cell while it leaves
        double alpha;
    };
    // The deleted row 1 starts at y 44. Left and right slide it a full width away. Top collapses
    // it to zero height at its top edge (44), bottom at its bottom edge (88), and middle at its
    // centre (66). Fade and automatic keep the frame and set alpha 0.
    const std::vector<Case> cases = {
        { ui::TableViewRowAnimationFade, { 0, 44, 320, 44 }, 0 },
        { ui::TableViewRowAnimationAutomatic, { 0, 44, 320, 44 }, 0 },
        { ui::TableViewRowAnimationRight, { 320, 44, 320, 44 }, 1 },
        { ui::TableViewRowAnimationLeft, { -320, 44, 320, 44 }, 1 },
        { ui::TableViewRowAnimationTop, { 0, 44, 320, 0 }, 1 },
        { ui::TableViewRowAnimationBottom, { 0, 88, 320, 0 }, 1 },
        { ui::TableViewRowAnimationMiddle, { 0, 66, 320, 0 }, 1 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.animation));
        auto model = RowsModel::make(numberedRows(3));
        auto table = makeTable(model);
        auto deleted = table->cellForRowAtIndexPath(row(1));
        model->rows.erase(model->rows.begin() + 1);
        table->deleteRowsAtIndexPaths({ row(1) }, test.animation);
        EXPECT_EQ(deleted->frame(), test.frame);
        EXPECT_EQ(deleted->alpha(), test.alpha);
        runFor(TableView::kRowAnimationDuration);
        EXPECT_EQ(deleted->superview(), nullptr);
        // Removing the table keeps each case's table from lying under the next case's.
        table->removeFromSuperview();
    }

    auto model = RowsModel::make(numberedRows(3));
    auto table = makeTable(model);
    auto deleted = table->cellForRowAtIndexPath(row(1));
    model->rows.erase(model->rows.begin() + 1);
    table->deleteRowsAtIndexPaths({ row(1) }, ui::TableViewRowAnimationNone);
    EXPECT_EQ(deleted->superview(), nullptr) << "without an animation the row goes at once";
}

TEST_F(TableViewTest, DeletingTheLastRowsOfAScrolledListBringsTheOffsetBackInRange)
{
    auto model = RowsModel::make(numberedRows(10));
    auto table = makeTable(model, 220);
    // 10 x 44 - 220 = 220, the largest offset that still keeps the content filling the view.
    table->setContentOffset({ 0, 10 * 44 - 220 });
    runPass();
    model->rows.resize(7);
    table->deleteRowsAtIndexPaths({ row(7), row(8), row(9) }, ui::TableViewRowAnimationNone);
    // Three fewer rows leave content 7 x 44 = 308 high, so the offset comes down to 308 - 220 =
    // 88, and row 6 is the last one shown.
    EXPECT_EQ(table->contentOffset().y, 7 * 44 - 220);
    EXPECT_EQ(shownTexts(table).back(), "Row 6");
}

TEST_F(TableViewTest, GatheredInsertionsAndDeletionsKeepTheCellsOfTheRowsThatStay)
{
    auto model = RowsModel::make({ "A", "B", "C", "D" });
    auto table = makeTable(model);
    auto cellA = table->cellForRowAtIndexPath(row(0));
    auto cellD = table->cellForRowAtIndexPath(row(3));

    // A B C D becomes X A C D Y. B, old row 1, is deleted, and X and Y are inserted at new rows 0
    // and 4: deletions use old indexes and insertions use new ones.
    model->rows = { "X", "A", "C", "D", "Y" };
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({ row(1) }, ui::TableViewRowAnimationNone);
    table->insertRowsAtIndexPaths({ row(0), row(4) }, ui::TableViewRowAnimationNone);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4) << "nothing changes before endUpdates";
    table->endUpdates();

    EXPECT_EQ(shownTexts(table), (std::vector<std::string> { "X", "A", "C", "D", "Y" }));
    EXPECT_EQ(table->cellForRowAtIndexPath(row(1)), cellA);
    EXPECT_EQ(table->cellForRowAtIndexPath(row(3)), cellD);
    // One row is deleted and one inserted above D, so D keeps index 3 and its cell stays at 3 x 44
    // = 132.
    EXPECT_EQ(cellD->frame().minY(), 3 * 44);
}

TEST_F(TableViewTest, AnUpdateThatDisagreesWithTheDataSourceIsLoggedAndReloads)
{
    struct Case {
        std::string name;
        std::vector<std::string> rowsAfter;
        std::vector<IndexPath> deletions;
        std::vector<IndexPath> insertions;
        std::string logged;
    };
    // In the first case the model keeps 3 rows while one deletion predicts 2. The other cases name
    // rows or sections outside the table.
    const std::vector<Case> cases = {
        { "count unchanged", { "A", "B", "C" }, { row(1) }, {}, "section 0 has 3 rows after the update, but it had 3 before it, with 0 inserted and 1 deleted" },
        { "no such row", { "A", "B" }, { row(7) }, {}, "row 7 of section 0 cannot be deleted" },
        { "no such section", { "A", "B", "C", "D" }, {}, { row(0, 2) }, "row 0 of section 2 cannot be inserted" },
        { "insertion past the end", { "A", "B", "C", "D" }, {}, { row(9) }, "row 9 of section 0 cannot be inserted: the section has 4 rows" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto model = RowsModel::make({ "A", "B", "C" });
        auto table = makeTable(model);
        // The log is cleared first, so the check sees only this update's message.
        logs().clear();
        model->rows = test.rowsAfter;
        table->beginUpdates();
        table->deleteRowsAtIndexPaths(test.deletions, ui::TableViewRowAnimationFade);
        table->insertRowsAtIndexPaths(test.insertions, ui::TableViewRowAnimationFade);
        table->endUpdates();
        EXPECT_TRUE(logs().contains("Invalid table update: " + test.logged)) << ::testing::PrintToString(logs().lines());
        // After the rejected update the table reloads from the data source, so one pass shows the
        // rows as they stand.
        runPass();
        EXPECT_EQ(shownTexts(table), test.rowsAfter) << "the table shows the data as it is";
        table->removeFromSuperview();
    }
}

TEST_F(TableViewTest, TapHighlightsThenSelectsAndADragDoesNot)
{
    auto model = RowsModel::make(numberedRows(30));
    auto table = makeTable(model, 300);
    auto cell = table->cellForRowAtIndexPath(row(2));

    // Window y 110 falls in row 2 (88 to 132). The cell highlights on touch down and is selected
    // on touch up.
    int touch = window->beginTouch({ 100, 110 });
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    window->endTouch(touch);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), row(2));

    // Tapping row 0 at y 20 deselects row 2 before selecting row 0, as the event order shows.
    window->tapAt({ 100, 20 });
    EXPECT_EQ(model->events, (std::vector<std::string> { "select 2", "deselect 2", "select 0" }));
    EXPECT_FALSE(cell->isSelected());

    model->events.clear();
    // Moving the finger 100 points up scrolls the offset to 100. Being a drag, it selects nothing.
    dragFinger({ 100, 200 }, { 100, 100 });
    EXPECT_TRUE(model->events.empty()) << "a drag scrolls, it selects nothing";
    EXPECT_EQ(table->contentOffset().y, 100);
}

TEST_F(TableViewTest, SwipeToTheLeftUncoversDeleteAndPressingItCommitsTheDeletion)
{
    auto model = RowsModel::make({ "A", "B", "C" });
    auto table = makeTable(model);
    auto cell = table->cellForRowAtIndexPath(row(1));

    // A leftward drag along row 1 (y 66) opens it. The buttons sit at the row's right edge, and
    // the content view shifts left by the swipe offset.
    dragFinger({ 300, 66 }, { 100, 66 });
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(table->indexPathForSwipedRow(), row(1));
    ASSERT_EQ(cell->swipeButtons().size(), 1u);
    auto deleteButton = cell->swipeButtons().front();
    EXPECT_EQ(deleteButton->currentTitle(), "Delete");
    EXPECT_EQ(cell->swipeOffset(), cell->swipeButtonsWidth());
    EXPECT_EQ(deleteButton->convertRectToView(deleteButton->bounds(), nullptr).maxX(), 320) << "at the row's right edge";
    EXPECT_EQ(cell->contentView()->frame().minX(), -cell->swipeOffset());
    EXPECT_EQ(table->contentOffset().x, 0) << "the swipe does not scroll";

    const cg::Rect buttonFrame = deleteButton->convertRectToView(deleteButton->bounds(), nullptr);
    // Pressing the button commits a delete of row 1. The model then deletes the row with a fade,
    // so the shown texts are checked after the animation time.
    window->tapAt(buttonFrame.center());
    EXPECT_EQ(model->events, (std::vector<std::string> { "commit 1 1" }));
    EXPECT_EQ(model->rows, (std::vector<std::string> { "A", "C" }));
    EXPECT_FALSE(table->indexPathForSwipedRow());
    runFor(TableView::kRowAnimationDuration);
    EXPECT_EQ(shownTexts(table), (std::vector<std::string> { "A", "C" }));
}

TEST_F(TableViewTest, AnOpenRowClosesOnATapWithoutSelectingAnything)
{
    auto model = RowsModel::make({ "A", "B", "C" });
    model->deleteTitle = "Remove";
    auto table = makeTable(model);
    auto cell = table->cellForRowAtIndexPath(row(0));

    // A 150-point swipe on row 0 opens it with the delegate's custom "Remove" title.
    dragFinger({ 300, 22 }, { 150, 22 });
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(cell->swipeButtons().front()->currentTitle(), "Remove");

    // A tap on another row while a row is open only closes the open row: there is no select event
    // and no selected row.
    window->tapAt({ 100, 110 });
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_TRUE(cell->swipeButtons().empty());
    EXPECT_TRUE(model->events.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, ShortSwipeSpringsBackAndRowsThatCannotBeEditedDoNotOpen)
{
    auto model = RowsModel::make({ "A", "B" });
    auto table = makeTable(model);
    auto cell = table->cellForRowAtIndexPath(row(0));

    dragFinger({ 300, 22 }, { 280, 22 });
    EXPECT_FALSE(cell->showingDeleteConfirmation()) << "less than half the buttons' width closes again";

    // With editing refused, a full leftward swipe neither opens the row nor scrolls the table.
    model->editable = false;
    dragFinger({ 300, 22 }, { 100, 22 });
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_FALSE(table->indexPathForSwipedRow());
    EXPECT_EQ(table->contentOffset(), (cg::Point { 0, 0 }));
}

TEST_F(TableViewTest, ASwipeCancelledAfterItsOpenRowScrolledAwayEndsWithTheRowClosed)
{
    auto model = RowsModel::make(numberedRows(50));
    auto table = makeTable(model, 220);
    dragFinger({ 300, 22 }, { 100, 22 });
    ASSERT_EQ(table->indexPathForSwipedRow(), row(0));

    // The open row is swiped again, and the table scrolls it away under the finger before the
    // swipe is cancelled.
    int touch = window->beginTouch({ 300, 22 });
    for (double x : { 290.0, 280.0, 270.0 })
        window->moveTouch(touch, { x, 22 });
    // Scrolling to 440 moves row 0 off screen mid-swipe, so the open row has left the visible rows
    // when the touch is cancelled.
    table->setContentOffset({ 0, 440 });
    window->cancelTouch(touch);
    runPass();

    EXPECT_FALSE(table->indexPathForSwipedRow());
    // Scrolling back brings row 0 into a cell again, and that cell must show the row closed.
    table->setContentOffset({ 0, 0 });
    runPass();
    auto cell = table->cellForRowAtIndexPath(row(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    dragFinger({ 300, 66 }, { 100, 66 });
    EXPECT_EQ(table->indexPathForSwipedRow(), row(1)) << "the next swipe opens its row as usual";
}

TEST_F(TableViewTest, GroupedSectionsAreSpacedAndRowsAreFoundByPoint)
{
    // The subclass adds a second section and per-section heights: each section has the model's two
    // rows, 50 points high in section 0 and 30 in section 1.
    class Sections : public RowsModel {
    public:
        long numberOfSectionsInTableView(const std::shared_ptr<TableView>&) override { return 2; }
        double tableViewHeightForRowAtIndexPath(const std::shared_ptr<TableView>&, const IndexPath& indexPath) override
        {
            return indexPath.section() == 0 ? 50 : 30;
        }
    };
    auto model = std::shared_ptr<Sections>(new Sections);
    model->rows = { "A", "B" };
    window->makeKeyAndVisible();
    auto table = TableView::initWithFrame({ 0, 0, 320, 400 }, ui::TableViewStyleGrouped);
    table->setDataSource(model);
    table->setDelegate(model);
    window->addSubview(table);
    runPass();

    const double spacing = TableView::kGroupedSectionSpacing;
    EXPECT_EQ(table->numberOfSections(), 2);
    // Each section is preceded by the spacing. Row 1 of section 0 starts at spacing + 50. Section
    // 1 starts after two spacings and 2 x 50 = 100. A third spacing closes the content: 3 x
    // spacing + 2 x 50 + 2 x 30 = 3 x spacing + 160.
    EXPECT_EQ(table->rectForRowAtIndexPath(row(1, 0)), (cg::Rect { 0, spacing + 50, 320, 50 }));
    EXPECT_EQ(table->rectForRowAtIndexPath(row(0, 1)), (cg::Rect { 0, 2 * spacing + 100, 320, 30 }));
    EXPECT_EQ(table->contentSize().height, 3 * spacing + 160);
    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, spacing + 75 }), row(1, 0));
    EXPECT_FALSE(table->indexPathForRowAtPoint({ 10, spacing / 2 })) << "between sections there is no row";
    // Row 5 of section 1 does not exist, and its rect is the null rect.
    EXPECT_TRUE(table->rectForRowAtIndexPath(row(5, 1)).isNull());
}

TEST_F(TableViewTest, ScrollingToARowBringsItWhereAsked)
{
    auto model = RowsModel::make(numberedRows(50));
    auto table = makeTable(model, 220);
    struct Case {
        ui::TableViewScrollPosition position;
        double offset;
    };
    for (const auto& test : std::vector<Case> { { ui::TableViewScrollPositionTop, 20 * 44 }, { ui::TableViewScrollPositionMiddle, 20 * 44 + 22 - 110 },
             { ui::TableViewScrollPositionBottom, 21 * 44 - 220 } }) {
        // Row 20 spans 880 to 924 in a 220-point view. Top puts 880 at the top. Middle puts its
        // centre 902 at 110, giving 792. Bottom puts 924 at the bottom, giving 704.
        table->scrollToRowAtIndexPath(row(20), test.position, false);
        EXPECT_EQ(table->contentOffset().y, test.offset);
    }
    table->setContentOffset({ 0, 0 });
    // From offset 0, the least scrolling that shows row 20 aligns it to the bottom, giving 704.
    table->scrollToRowAtIndexPath(row(20), ui::TableViewScrollPositionNone, false);
    EXPECT_EQ(table->contentOffset().y, 21 * 44 - 220) << "the least scrolling that shows the row";
    // Row 49 cannot reach the top, so the offset is capped at the content height 2200 less 220,
    // which is 1980.
    table->scrollToRowAtIndexPath(row(49), ui::TableViewScrollPositionTop, false);
    EXPECT_EQ(table->contentOffset().y, 50 * 44 - 220) << "kept within the content";
    EXPECT_NE(table->cellForRowAtIndexPath(row(49)), nullptr);
}

}
