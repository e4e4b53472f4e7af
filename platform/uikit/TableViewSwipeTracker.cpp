/*
 * Drives a table's swipe-to-delete from one custom pan recogniser. The recogniser's begin
 * predicate decides, for each drag, whether the swipe or the table's scroll pan takes the
 * movement. handleSwipe routes the recogniser's states to beginSwipe, moveSwipe and endSwipe,
 * which set the cell's swipe offset, clamped between zero and the width of its buttons. m_swipe
 * records the open row and, only while a drag is moving it, the offset the drag started from. The
 * table's own calls (touchBegan, touchEnded, contentDidScroll, forgetRow) read and clear that same
 * state, and the delete button's action leads back through commitDeletionOfCell to the data
 * source.
 */
#include "platform/uikit/TableViewSwipeTracker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/uikit/Button.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/TableViewSwipeGestureRecognizer.h"

namespace ui {

namespace {

// Fill of the delete confirmation button built in openButtons.
const cg::Color kDeleteButtonColor = cg::Color::rgba(1.0, 0.23, 0.19);

}

std::shared_ptr<TableViewSwipeTracker> TableViewSwipeTracker::initWithTable(const std::shared_ptr<TableView>& table)
{
    // Built with new because the constructor is private, which make_shared cannot reach. The
    // tracker must be owned by a shared_ptr before weak_from_this in openButtons can return
    // anything.
    auto tracker = std::shared_ptr<TableViewSwipeTracker>(new TableViewSwipeTracker());
    tracker->m_table = table;
    // The predicate and the button action capture the tracker weakly. The tracker owns the
    // recogniser, so a strong capture would form a cycle that is never freed.
    std::weak_ptr<TableViewSwipeTracker> weakTracker = tracker;
    tracker->m_recognizer = TableViewSwipeGestureRecognizer::initWithPredicate([weakTracker](cg::Point touchDown, cg::Point movement) {
        auto tracker = weakTracker.lock();
        // Once the tracker has gone, no swipe begins.
        return tracker && tracker->shouldBegin(touchDown, movement);
    });
    tracker->m_recognizer->addTarget(tracker, &TableViewSwipeTracker::handleSwipe);
    return tracker;
}

std::optional<IndexPath> TableViewSwipeTracker::swipedRow() const
{
    if (!m_swipe)
        return std::nullopt;
    return m_swipe->row;
}

void TableViewSwipeTracker::close()
{
    // m_swipe is cleared before the cell is touched, so the row counts as closed even when the
    // table or its cell no longer exists. A second close finds nothing and returns.
    auto swipe = std::exchange(m_swipe, std::nullopt);
    auto table = m_table.lock();
    if (!swipe || !table)
        return;
    if (auto cell = table->cellForRowAtIndexPath(swipe->row))
        cell->removeSwipeButtons();
}

void TableViewSwipeTracker::forget()
{
    m_swipe.reset();
}

void TableViewSwipeTracker::forgetRow(const IndexPath& indexPath)
{
    // Only the open row is let go; forgetting any other row leaves the swipe in place.
    if (m_swipe && m_swipe->row == indexPath)
        m_swipe.reset();
}

bool TableViewSwipeTracker::allowsScrollPan(const GestureRecognizer& pan) const
{
    auto table = m_table.lock();
    auto touchDown = m_recognizer->touchDownLocation();
    if (!table || !touchDown)
        return true;
    const cg::Point location = pan.locationInView(nullptr);
    // Compares the pan's current location with the swipe recogniser's touch-down point. With dx 30
    // and dy 10 the drag is horizontal, and the pan is refused unless the content is wider than
    // the table. A tie (dx equal to dy) counts as vertical. With no table or no touch-down point,
    // the pan is always allowed.
    const bool horizontal = std::abs(location.x - touchDown->x) > std::abs(location.y - touchDown->y);
    return !horizontal || table->contentSize().width > table->bounds().width();
}

void TableViewSwipeTracker::contentDidScroll()
{
    // A row being dragged (dragStartOffset set) stays open while the content moves; only a row
    // resting open closes.
    if (m_swipe && !m_swipe->dragStartOffset)
        close();
}

bool TableViewSwipeTracker::touchBegan()
{
    // With no open row, the touch is left to the table. Otherwise it is marked so that its lift
    // closes the row.
    if (!m_swipe)
        return false;
    m_touchClosesRow = true;
    return true;
}

bool TableViewSwipeTracker::touchEnded()
{
    // exchange reads and clears the mark in one step, so one touch closes the row at most once.
    if (!std::exchange(m_touchClosesRow, false))
        return false;
    close();
    return true;
}

void TableViewSwipeTracker::touchCancelled()
{
    // A cancelled touch leaves the open row as it is.
    m_touchClosesRow = false;
}

// The recogniser. The table's scroll pan keeps the vertical drags (and horizontal ones when the
// content is wider than the table); the swipe takes the horizontal ones.

bool TableViewSwipeTracker::shouldBegin(cg::Point touchDown, cg::Point movement)
{
    auto table = m_table.lock();
    // Only drags more horizontal than vertical qualify. A movement of (-12, 5) passes; (4, 9)
    // fails and stays with the scroll pan.
    if (!table || std::abs(movement.x) <= std::abs(movement.y))
        return false;
    if (m_swipe)
        return true; // moves or closes the open row
    // With no row open, only a leftward drag (negative x) can open one.
    if (movement.x >= 0)
        return false;
    // The touch-down point is converted into the table's coordinates to find the row under it. A
    // point that falls on no row gives no swipe.
    auto indexPath = table->indexPathForRowAtPoint(table->convertPointFromView(touchDown, nullptr));
    return indexPath && canSwipeRow(table, *indexPath);
}

bool TableViewSwipeTracker::canSwipeRow(const std::shared_ptr<TableView>& table, const IndexPath& indexPath)
{
    auto dataSource = table->dataSource();
    // The data source must allow editing the row; without a data source, no row swipes.
    if (!dataSource || !dataSource->tableViewCanEditRowAtIndexPath(table, indexPath))
        return false;
    auto delegate = table->delegate();
    // With no delegate the style counts as delete; any other style the delegate returns blocks the
    // swipe.
    auto style = delegate ? delegate->tableViewEditingStyleForRowAtIndexPath(table, indexPath) : TableViewCellEditingStyleDelete;
    return style == TableViewCellEditingStyleDelete;
}

void TableViewSwipeTracker::handleSwipe(const std::shared_ptr<PanGestureRecognizer>& recognizer)
{
    auto table = m_table.lock();
    if (!table)
        return;
    const cg::Point translation = recognizer->translationInView(table);
    switch (recognizer->state()) {
    case GestureRecognizerStateBegan:
        // The start point is the current location minus the translation so far. A finger at (80,
        // 40) after moving (-20, 0) began at (100, 40), so the row picked is the one the drag
        // started on.
        beginSwipe(table, recognizer->locationInView(table).offsetBy(-translation.x, -translation.y), translation.x);
        break;
    case GestureRecognizerStateChanged:
        moveSwipe(table, translation.x);
        break;
    case GestureRecognizerStateEnded:
    case GestureRecognizerStateCancelled:
    case GestureRecognizerStateFailed:
        // Only Ended counts as a lift. Cancelled and Failed pass false, so endSwipe returns the
        // row to the state it had before.
        endSwipe(table, recognizer->state() == GestureRecognizerStateEnded);
        break;
    case GestureRecognizerStatePossible:
        break;
    }
}

void TableViewSwipeTracker::beginSwipe(const std::shared_ptr<TableView>& table, cg::Point start, double translation)
{
    auto indexPath = table->indexPathForRowAtPoint(start);
    // A drag that begins while a row is open, but over another row or over no row, only closes the
    // open row and opens nothing.
    if (m_swipe && swipedRow() != indexPath) {
        close();
        return;
    }
    auto cell = indexPath ? table->cellForRowAtIndexPath(*indexPath) : nullptr;
    if (!cell)
        return;
    if (onSwipeBegan)
        onSwipeBegan();
    // The swipe takes over from a pending tap-to-close, so the lift of this finger does not close
    // the row a second time.
    m_touchClosesRow = false;
    // Buttons are installed once per opening. A row already open keeps its buttons and the drag
    // continues from its current offset.
    if (cell->swipeButtons().empty())
        openButtons(table, *indexPath, cell);
    const double startOffset = cell->swipeOffset();
    m_swipe = Swipe { *indexPath, startOffset };
    // The offset grows as the finger moves left. Starting closed (0) with translation -30 and
    // buttons 80 wide gives 30. A translation of -120 clamps to 80, and +10 clamps to 0.
    cell->setSwipeOffset(std::clamp(startOffset - translation, 0.0, cell->swipeButtonsWidth()));
}

void TableViewSwipeTracker::moveSwipe(const std::shared_ptr<TableView>& table, double translation)
{
    // Nothing moves unless beginSwipe recorded a drag start.
    if (!m_swipe || !m_swipe->dragStartOffset)
        return;
    // A copy: finding the cell may tile the rows, which forgets a row that left the screen.
    const Swipe swipe = *m_swipe;
    if (auto cell = table->cellForRowAtIndexPath(swipe.row))
        cell->setSwipeOffset(std::clamp(*swipe.dragStartOffset - translation, 0.0, cell->swipeButtonsWidth()));
}

void TableViewSwipeTracker::endSwipe(const std::shared_ptr<TableView>& table, bool ended)
{
    if (!m_swipe || !m_swipe->dragStartOffset)
        return;
    const IndexPath row = m_swipe->row;
    // Clearing the drag start returns the row to resting, so contentDidScroll may close it from
    // now on.
    const double startOffset = *std::exchange(m_swipe->dragStartOffset, std::nullopt);
    // No cell when the row scrolled away during the swipe: then it stays closed. A swipe that
    // did not end by lifting the finger leaves the row as it found it.
    auto cell = table->cellForRowAtIndexPath(row);
    // After a lift, the row opens when it is past half the buttons' width: with buttons 80 wide,
    // 41 opens and 40 closes. After a cancel or fail, the row opens only if it was already open
    // when the drag began.
    const bool open = cell && (ended ? cell->swipeOffset() > cell->swipeButtonsWidth() / 2 : startOffset > 0);
    if (open)
        cell->setSwipeOffset(cell->swipeButtonsWidth());
    else
        close();
}

void TableViewSwipeTracker::openButtons(const std::shared_ptr<TableView>& table, const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell)
{
    auto delegate = table->delegate();
    // The delegate supplies the button title; with no delegate it is Delete.
    std::string title = delegate ? delegate->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(table, indexPath) : "Delete";
    auto button = TableViewCell::makeSwipeButton(title, kDeleteButtonColor);
    std::weak_ptr<TableViewSwipeTracker> weakTracker = weak_from_this();
    std::weak_ptr<TableViewCell> weakCell = cell;
    // Both the tracker and the cell are captured weakly, so the button held by the cell keeps
    // neither alive. A press after either has gone does nothing.
    button->addAction([weakTracker, weakCell](const std::shared_ptr<ns::Object>&) {
        auto tracker = weakTracker.lock();
        auto cell = weakCell.lock();
        if (tracker && cell)
            tracker->commitDeletionOfCell(cell);
    },
        ControlEventTouchUpInside);
    cell->installSwipeButtons(std::move(button), indexPath);
}

void TableViewSwipeTracker::commitDeletionOfCell(const std::shared_ptr<TableViewCell>& cell)
{
    auto table = m_table.lock();
    // The row is looked up from the cell at the moment of the press, so the deletion targets the
    // row that cell shows now. A cell the table no longer places commits nothing.
    auto indexPath = table ? table->indexPathForCell(*cell) : std::nullopt;
    if (!indexPath)
        return;
    // The swipe is dropped before the data source runs, because the data source may reload or
    // remove rows.
    m_swipe.reset();
    if (auto dataSource = table->dataSource())
        dataSource->tableViewCommitEditingStyleForRowAtIndexPath(table, TableViewCellEditingStyleDelete, *indexPath);
    // A row that the data source kept closes; a deleted one leaves with its buttons.
    if (table->indexPathForCell(*cell))
        cell->removeSwipeButtons();
}

}
