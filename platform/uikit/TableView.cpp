/*
 * Lays out rows from the data source as per-section tables of row offsets and keeps cells only for
 * rows inside the bounds. loadData builds m_sections (each section's top and cumulative row tops)
 * and the content height. tileRows, run on layout, turns the visible range into cells, which the
 * data source may take from m_reusePool. Row updates are batched between beginUpdates and
 * endUpdates and checked against the data source's new counts. A valid batch remaps visible cells
 * and selection to the new rows; an invalid one falls back to a full reload. Touches highlight and
 * select rows, while open swipe buttons belong to a swipe tracker that the table consults first.
 */
#include "platform/uikit/TableView.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/graphics/Context.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/TableViewSwipeGestureRecognizer.h"
#include "platform/uikit/TableViewSwipeTracker.h"
#include "platform/uikit/Touch.h"

namespace ui {

namespace {

// A touch that moves further than this is no tap on a row.
constexpr double kTapSlop = 10;
// Separators start at the cell margin, except under the last row of a grouped section, where they
// run full width.
constexpr double kSeparatorInset = TableViewCell::kMargin;
// Separator thickness in points, drawn inside the bottom edge of each row.
constexpr double kHairline = 0.5;

}

// The style is set before initialisation because initializeWithFrame picks the background colour
// from it.
std::shared_ptr<TableView> TableView::initWithFrame(const cg::Rect& frame, TableViewStyle style)
{
    auto table = std::shared_ptr<TableView>(new TableView());
    table->m_style = style;
    table->initializeWithFrame(frame);
    return table;
}

// Style is decoded first so it is in place for the rest of initialisation. A value other than
// plain or grouped is reported to the coder and the default is kept.
std::shared_ptr<TableView> TableView::initWithCoder(const Coder& coder)
{
    auto table = std::shared_ptr<TableView>(new TableView());
    if (auto style = coder.decodeEnumForKey("style", { "plain", "grouped" })) {
        if (*style == TableViewStylePlain || *style == TableViewStyleGrouped)
            table->m_style = static_cast<TableViewStyle>(*style);
        else
            coder.reportInvalid("style");
    }
    table->initializeWithCoder(coder);
    return table;
}

void TableView::initializeWithFrame(const cg::Rect& frame)
{
    auto table = self();
    // Before the frame: setting it already tells the tracker that the bounds changed.
    m_swipeTracker = TableViewSwipeTracker::initWithTable(table);
    ScrollView::initializeWithFrame(frame);
    // A background colour already set, for example a decoded one, is kept. Otherwise grouped
    // tables get white(0.94) and plain ones white.
    if (!backgroundColor())
        setBackgroundColor(m_style == TableViewStyleGrouped ? cg::Color::white(0.94) : cg::Color::whiteColor());
    // The table always bounces vertically, so even a short table can be pulled and springs back.
    setAlwaysBounceVertical(true);
    // The table is the pan's delegate so that gestureRecognizerShouldBegin can let the swipe
    // tracker stop scrolling.
    panGestureRecognizer()->setDelegate(table);
    std::weak_ptr<TableView> weakTable = table;
    // When a swipe begins, the highlighted touch row is released so the same touch cannot also
    // select it. The table is held weakly so the tracker's callback does not keep it alive.
    m_swipeTracker->onSwipeBegan = [weakTable] {
        if (auto table = weakTable.lock())
            table->endTouchTracking();
    };
    addGestureRecognizer(m_swipeTracker->recognizer());
}

void TableView::initializeWithCoder(const Coder& coder)
{
    ScrollView::initializeWithCoder(coder); // runs initializeWithFrame
    if (auto height = coder.decodeDoubleForKey("rowHeight"))
        setRowHeight(*height);
    if (auto style = coder.decodeEnumForKey("separatorStyle", { "none", "singleLine" }))
        setSeparatorStyle(*style == TableViewCellSeparatorStyleNone ? TableViewCellSeparatorStyleNone : TableViewCellSeparatorStyleSingleLine);
}

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource)
{
    // A new data source only marks the data stale; rows are read again lazily on the next layout
    // or query.
    m_dataSource = dataSource;
    m_dataLoaded = false;
    setNeedsLayout();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate)
{
    // Row heights come from the delegate, so a new delegate also invalidates the loaded data. The
    // same object becomes the scroll view's delegate too.
    m_delegate = delegate;
    ScrollView::setDelegate(delegate);
    m_dataLoaded = false;
    setNeedsLayout();
}

// A dataSource target of the wrong type fails outright. A delegate target that is not a
// TableViewDelegate still goes on to ScrollView, which may take it as a plain scroll view
// delegate.
bool TableView::connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target)
{
    if (name == "dataSource") {
        auto dataSource = std::dynamic_pointer_cast<TableViewDataSource>(target);
        if (!dataSource)
            return false;
        setDataSource(dataSource);
        return true;
    }
    if (name == "delegate") {
        if (auto delegate = std::dynamic_pointer_cast<TableViewDelegate>(target)) {
            setDelegate(delegate);
            return true;
        }
    }
    return ScrollView::connectNibDelegate(name, target);
}

void TableView::setRowHeight(double height)
{
    // Negative heights become zero. Loaded data is rebuilt at once so row positions and content
    // size follow; data not yet loaded picks up the height when it loads.
    m_rowHeight = std::max(0.0, height);
    if (m_dataLoaded)
        loadData();
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    m_separatorStyle = style;
    setNeedsDisplay();
}

void TableView::setSeparatorColor(const cg::Color& color)
{
    m_separatorColor = color;
    setNeedsDisplay();
}

// Data.

void TableView::loadDataIfNeeded()
{
    if (!m_dataLoaded)
        loadData();
}

void TableView::loadData()
{
    auto table = self();
    auto dataSource = this->dataSource();
    auto delegate = this->delegate();
    // Reading the data may ask the table for its row height or counts: they come from what is
    // being built, so the table counts as loaded from here on.
    m_dataLoaded = true;
    m_sections.clear();
    // Negative counts from the data source count as zero.
    const long sectionCount = dataSource ? std::max(0L, dataSource->numberOfSectionsInTableView(table)) : 0;
    // Grouped tables put spacing before each section and once more after the last. Two sections of
    // three 44-point rows with spacing s get tops s and 132 + 2s, and a total height of 264 + 3s.
    const double spacing = m_style == TableViewStyleGrouped ? kGroupedSectionSpacing : 0;
    double y = 0;
    std::vector<Section> sections;
    sections.reserve(sectionCount);
    for (long section = 0; section < sectionCount; ++section) {
        y += spacing;
        Section info;
        info.top = y;
        const long rows = std::max(0L, dataSource->tableViewNumberOfRowsInSection(table, section));
        // rowTops holds rowCount + 1 entries relative to the section's top: row r spans rowTops[r]
        // to rowTops[r + 1]. Rows of 44 and 60 give 0, 44, 104.
        info.rowTops.reserve(rows + 1);
        info.rowTops.push_back(0);
        double height = 0;
        for (long row = 0; row < rows; ++row) {
            auto indexPath = IndexPath::indexPathForRowInSection(row, section);
            // With a delegate, its answer is used for every row and m_rowHeight is ignored.
            // Non-finite or negative heights count as zero.
            double rowHeight = delegate ? delegate->tableViewHeightForRowAtIndexPath(table, indexPath) : m_rowHeight;
            height += std::isfinite(rowHeight) ? std::max(0.0, rowHeight) : 0.0;
            info.rowTops.push_back(height);
        }
        y += height;
        sections.push_back(std::move(info));
    }
    if (sectionCount > 0)
        y += spacing;
    m_sections = std::move(sections);
    m_contentHeight = y;
    // The content width follows the bounds width; the height is the total just built.
    updateContentSize();
    // Fewer rows than before may leave the offset past the end: the content settles back (a
    // finger pulling on it keeps it where it is).
    if (!isDragging()) {
        const cg::Point settled = clampedContentOffset(contentOffset());
        if (settled != contentOffset())
            setContentOffset(settled);
    }
}

void TableView::updateContentSize()
{
    // Also called from tiling and scrolling, since the bounds width may have changed after
    // loadData ran.
    cg::Size size { bounds().width(), m_contentHeight };
    if (contentSize() != size)
        setContentSize(size);
}

void TableView::reloadData()
{
    // Order matters. Dying cells are finished and visible ones enqueued before loadData, so every
    // shown cell returns to the pool and the delegate hears did-end-displaying with its old index
    // path. The touch highlight and swipe state are dropped too, as their rows may no longer
    // exist.
    finishDyingCells();
    endTouchTracking();
    m_swipeTracker->forget();
    discardVisibleCells();
    // Selection is cleared on reload, not remapped.
    m_selectedRow.reset();
    loadData();
    setNeedsLayout();
}

long TableView::numberOfSections()
{
    loadDataIfNeeded();
    return static_cast<long>(m_sections.size());
}

long TableView::numberOfRowsInSection(long section)
{
    loadDataIfNeeded();
    // Sections out of range answer 0 rows.
    if (section < 0 || section >= static_cast<long>(m_sections.size()))
        return 0;
    return m_sections[section].rowCount();
}

bool TableView::isValidIndexPath(const IndexPath& indexPath) const
{
    // Checks only against the sections already loaded and loads nothing itself, so before the
    // first load every index path is invalid.
    return indexPath.section() >= 0 && indexPath.section() < static_cast<long>(m_sections.size())
        && indexPath.row() >= 0 && indexPath.row() < m_sections[indexPath.section()].rowCount();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation)
{
    // Outside beginUpdates and endUpdates the change applies at once; inside, it waits in
    // m_pendingUpdate. std::exchange hands the batch over and resets the pending one before
    // applyUpdate runs.
    m_pendingUpdate.insertions.insert(m_pendingUpdate.insertions.end(), indexPaths.begin(), indexPaths.end());
    if (m_updateDepth == 0)
        applyUpdate(std::exchange(m_pendingUpdate, {}));
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    m_pendingUpdate.deletions.insert(m_pendingUpdate.deletions.end(), indexPaths.begin(), indexPaths.end());
    // A batch keeps only the last deletion animation given to it; insertions take none.
    m_pendingUpdate.deletionAnimation = animation;
    if (m_updateDepth == 0)
        applyUpdate(std::exchange(m_pendingUpdate, {}));
}

void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // An unbalanced endUpdates is logged and ignored, leaving the depth at zero. Only the
    // outermost endUpdates applies the batch.
    if (m_updateDepth == 0) {
        ns::log("Table view: endUpdates without beginUpdates");
        return;
    }
    if (--m_updateDepth == 0)
        applyUpdate(std::exchange(m_pendingUpdate, {}));
}

void TableView::applyUpdate(const PendingUpdate& update)
{
    // Validates the whole batch before touching any state. The section count must be unchanged,
    // deletions must name existing rows, and insertions must be in existing sections. Each
    // section's new count must equal the old count minus deletions plus insertions, and no
    // insertion may lie past the new end. Any failure logs and falls back to reloadData.
    if (update.deletions.empty() && update.insertions.empty())
        return;
    if (!m_dataLoaded) {
        // Nothing was shown yet: the data as it is now is all there is to show.
        loadData();
        setNeedsLayout();
        return;
    }

    auto table = self();
    auto dataSource = this->dataSource();
    auto rejectUpdate = [this](const std::string& reason) {
        ns::logf("Invalid table update: {}. The table reloads its data instead.", reason);
        reloadData();
    };

    const std::size_t sectionCount = m_sections.size();
    const long newSectionCount = dataSource ? dataSource->numberOfSectionsInTableView(table) : 0;
    if (newSectionCount != static_cast<long>(sectionCount))
        return rejectUpdate(fmt::format("the table had {} sections before the update and has {} after it", sectionCount, newSectionCount));

    // Gathered per section into sets, so a row named twice counts once and rbegin gives the
    // largest inserted row.
    std::vector<std::set<long>> deleted(sectionCount);
    std::vector<std::set<long>> inserted(sectionCount);
    for (const auto& indexPath : update.deletions) {
        if (!isValidIndexPath(indexPath))
            return rejectUpdate(fmt::format("row {} of section {} cannot be deleted: there is no such row", indexPath.row(), indexPath.section()));
        deleted[indexPath.section()].insert(indexPath.row());
    }
    for (const auto& indexPath : update.insertions) {
        if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(sectionCount) || indexPath.row() < 0)
            return rejectUpdate(fmt::format("row {} of section {} cannot be inserted: there is no such section", indexPath.row(), indexPath.section()));
        inserted[indexPath.section()].insert(indexPath.row());
    }
    for (std::size_t section = 0; section < sectionCount; ++section) {
        const long before = m_sections[section].rowCount();
        const long after = dataSource->tableViewNumberOfRowsInSection(table, static_cast<long>(section));
        const long deletedCount = static_cast<long>(deleted[section].size());
        const long insertedCount = static_cast<long>(inserted[section].size());
        // Example: a section of 5 rows with deletions {1, 3} and insertion {0} must now report 4
        // rows.
        if (after != before - deletedCount + insertedCount) {
            return rejectUpdate(fmt::format("section {} has {} rows after the update, but it had {} before it, with {} inserted and {} deleted",
                section, after, before, insertedCount, deletedCount));
        }
        // Inserted rows index the new section, so each must be below the new count.
        if (!inserted[section].empty() && *inserted[section].rbegin() >= after)
            return rejectUpdate(fmt::format("row {} of section {} cannot be inserted: the section has {} rows", *inserted[section].rbegin(), section, after));
    }

    // Where each old row goes: the rows that stay keep their order around the inserted ones.
    std::vector<std::vector<long>> oldToNew(sectionCount);
    // Walks the old rows in order, skips deleted ones, and gives each remaining row the next new
    // index not taken by an insertion. Example: 5 rows, delete {1, 3}, insert {0}: old rows 0, 2
    // and 4 go to 1, 2 and 3, while old rows 1 and 3 map to -1.
    for (std::size_t section = 0; section < sectionCount; ++section) {
        const long before = m_sections[section].rowCount();
        oldToNew[section].assign(before, -1);
        long newRow = 0;
        for (long oldRow = 0; oldRow < before; ++oldRow) {
            if (deleted[section].contains(oldRow))
                continue;
            while (inserted[section].contains(newRow))
                ++newRow;
            oldToNew[section][oldRow] = newRow++;
        }
    }
    // Gives nothing for a deleted row; it expects an index path that was valid before the update.
    auto newIndexPath = [&](const IndexPath& indexPath) -> std::optional<IndexPath> {
        long row = oldToNew[indexPath.section()][indexPath.row()];
        if (row < 0)
            return std::nullopt;
        return IndexPath::indexPathForRowInSection(row, indexPath.section());
    };

    // Any highlighted touch is dropped, since its row may move.
    endTouchTracking();
    if (auto swiped = m_swipeTracker->swipedRow()) {
        // A row that stays closes; a deleted one leaves as it is, buttons and all.
        if (newIndexPath(*swiped))
            m_swipeTracker->close();
        else
            m_swipeTracker->forget();
    }
    // The selection follows its row to the new index, or is cleared if that row was deleted.
    if (m_selectedRow)
        m_selectedRow = newIndexPath(*m_selectedRow);

    std::map<IndexPath, std::shared_ptr<TableViewCell>> staying;
    std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> leaving;
    // Cells of surviving rows are rekeyed to their new index paths and kept; cells of deleted rows
    // are set aside to leave with the deletion animation.
    for (auto& [indexPath, cell] : m_visibleCells) {
        if (auto moved = newIndexPath(indexPath))
            staying.emplace(*moved, cell);
        else
            leaving.emplace_back(cell, indexPath);
    }
    m_visibleCells = std::move(staying);

    // loadData runs only after the remap, which reads the old row counts from m_sections.
    loadData();
    for (auto& [cell, indexPath] : leaving)
        animateCellAway(cell, indexPath, update.deletionAnimation);
    // Moves the kept cells to their new rows and asks the data source for cells of inserted or
    // newly visible rows.
    tileRows();
}

// Cells.

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(std::string_view identifier)
{
    // A missing identifier and an empty pool both give nullptr. Otherwise the most recently
    // enqueued cell is reused, after prepareForReuse.
    auto it = m_reusePool.find(identifier);
    if (it == m_reusePool.end() || it->second.empty())
        return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::enqueueCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath)
{
    // Takes the cell off screen and tells the delegate which row it showed. Cells without a reuse
    // identifier are not kept by the table.
    cell->removeFromSuperview();
    if (auto delegate = this->delegate())
        delegate->tableViewDidEndDisplayingCellForRowAtIndexPath(self(), cell, indexPath);
    if (const auto& identifier = cell->reuseIdentifier())
        m_reusePool[*identifier].push_back(cell);
}

void TableView::discardVisibleCells()
{
    // Swaps the map out first, then enqueues each cell under the index path it had.
    auto cells = std::exchange(m_visibleCells, {});
    for (auto& [indexPath, cell] : cells)
        enqueueCell(cell, indexPath);
}

// Tells the delegate at once that the cell stopped displaying, then keeps the cell in m_dyingCells
// until it goes to the reuse pool. With no animation it is removed at once. Otherwise it is sent
// behind live cells and slid, collapsed or faded over kRowAnimationDuration.
void TableView::animateCellAway(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath, TableViewRowAnimation animation)
{
    if (auto delegate = this->delegate())
        delegate->tableViewDidEndDisplayingCellForRowAtIndexPath(self(), cell, indexPath);
    m_dyingCells.push_back(cell);
    if (animation == TableViewRowAnimationNone) {
        removeDyingCell(cell);
        return;
    }
    // Sent to the back so moving and new rows draw over it; tileRows inserts new cells at index
    // m_dyingCells.size(), above the dying ones.
    sendSubviewToBack(cell);
    const cg::Rect frame = cell->frame();
    std::weak_ptr<TableView> weakTable = self();
    std::weak_ptr<TableViewCell> weakCell = cell;
    View::animateWithDuration(
        kRowAnimationDuration, [&] {
        switch (animation) {
        case TableViewRowAnimationRight:
            cell->setFrame(frame.offsetBy(frame.width(), 0));
            break;
        case TableViewRowAnimationLeft:
            cell->setFrame(frame.offsetBy(-frame.width(), 0));
            break;
        case TableViewRowAnimationTop:
            cell->setFrame({ frame.minX(), frame.minY(), frame.width(), 0 });
            break;
        case TableViewRowAnimationBottom:
            cell->setFrame({ frame.minX(), frame.maxY(), frame.width(), 0 });
            break;
        case TableViewRowAnimationMiddle:
            cell->setFrame({ frame.minX(), frame.midY(), frame.width(), 0 });
            break;
        default:
            cell->setAlpha(0);
            break;
        } }, [weakTable, weakCell](bool) {
        // If the table or the cell is already gone, nothing is pooled. If finishDyingCells removed
        // the cell first, removeDyingCell finds nothing and returns.
        auto table = weakTable.lock();
        auto cell = weakCell.lock();
        if (table && cell)
            table->removeDyingCell(cell); });
}

void TableView::removeDyingCell(const std::shared_ptr<TableViewCell>& cell)
{
    // Only cells still listed count, so a second removal does nothing.
    auto it = std::find(m_dyingCells.begin(), m_dyingCells.end(), cell);
    if (it == m_dyingCells.end())
        return;
    m_dyingCells.erase(it);
    cell->removeFromSuperview();
    // Alpha goes back to 1 because the default fade leaves it at 0, and a reused cell must show.
    cell->setAlpha(1);
    if (const auto& identifier = cell->reuseIdentifier())
        m_reusePool[*identifier].push_back(cell);
}

void TableView::finishDyingCells()
{
    // Iterates over a copy because removeDyingCell erases from m_dyingCells.
    auto cells = m_dyingCells;
    for (auto& cell : cells)
        removeDyingCell(cell);
}

void TableView::tileRows()
{
    // m_tiling blocks re-entry, since asking for cells or setting frames may lead back here
    // through layout or queries. Tiling has three passes. First it collects the rows that overlap
    // the bounds, section by section and row by row. Then it enqueues visible cells not among
    // them. Finally it creates the missing cells and gives every visible cell its current frame.
    if (m_tiling)
        return;
    m_tiling = true;
    loadDataIfNeeded();
    updateContentSize();

    auto table = self();
    const cg::Rect visible = bounds();
    std::vector<IndexPath> wanted;
    for (std::size_t section = 0; section < m_sections.size(); ++section) {
        const Section& info = m_sections[section];
        // Sections with no rows, or lying wholly above or below the visible area, are skipped.
        if (info.rowCount() == 0 || info.top + info.height() <= visible.minY() || info.top >= visible.maxY())
            continue;
        // upper_bound finds the first row top past the visible top, and the row before it contains
        // that top. Example: tops 0, 44, 88, 132 with the visible top 50 into the section land on
        // 88, so the first row is 1. Rows are then added while their top is above the visible
        // bottom.
        auto first = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), visible.minY() - info.top);
        long row = std::max(0L, static_cast<long>(first - info.rowTops.begin()) - 1);
        for (; row < info.rowCount() && info.top + info.rowTops[row] < visible.maxY(); ++row)
            wanted.push_back(IndexPath::indexPathForRowInSection(row, static_cast<long>(section)));
    }

    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        // binary_search assumes wanted is sorted by IndexPath's ordering; wanted is built section
        // by section and row by row.
        if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            ++it;
            continue;
        }
        auto [indexPath, cell] = *it;
        it = m_visibleCells.erase(it);
        // A row scrolled out of view loses its swipe state and touch highlight along with its
        // cell.
        m_swipeTracker->forgetRow(indexPath);
        if (m_touchedRow == indexPath)
            m_touchedRow.reset();
        enqueueCell(cell, indexPath);
    }

    auto dataSource = this->dataSource();
    auto delegate = this->delegate();
    for (const auto& indexPath : wanted) {
        if (m_visibleCells.contains(indexPath) || !dataSource)
            continue;
        auto cell = dataSource->tableViewCellForRowAtIndexPath(table, indexPath);
        // A missing cell is logged and the row left empty; the next tiling pass asks again.
        if (!cell) {
            ns::logf("Table view: the data source gave no cell for row {} of section {}", indexPath.row(), indexPath.section());
            continue;
        }
        cell->setTableView(table);
        // Selection is set from m_selectedRow without animation, so a reused cell does not keep
        // its old row's selection.
        cell->setSelected(m_selectedRow == indexPath, false);
        cell->setFrame(rectForRowAtIndexPath(indexPath));
        if (delegate)
            delegate->tableViewWillDisplayCellForRowAtIndexPath(table, cell, indexPath);
        // Inserted above the dying cells, which sit at the back of the subviews.
        insertSubviewAtIndex(cell, m_dyingCells.size());
        m_visibleCells[indexPath] = cell;
    }
    // Every visible cell gets its frame again, so cells kept across an update or a width change
    // move to their rows.
    for (auto& [indexPath, cell] : m_visibleCells)
        cell->setFrame(rectForRowAtIndexPath(indexPath));
    setNeedsDisplay();
    m_tiling = false;
}

void TableView::updateVisibleCellsIfNeeded()
{
    // Tiles only when the data is unloaded or layout is pending, so queries right after a change
    // see current cells without waiting for the next layout pass.
    if (!m_tiling && (!m_dataLoaded || needsLayout()))
        tileRows();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath)
{
    // Gives only on-screen cells; a valid row outside the visible range gives nullptr.
    updateVisibleCellsIfNeeded();
    auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    updateVisibleCellsIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    cells.reserve(m_visibleCells.size());
    for (auto& [indexPath, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    updateVisibleCellsIfNeeded();
    std::vector<IndexPath> indexPaths;
    indexPaths.reserve(m_visibleCells.size());
    for (auto& [indexPath, cell] : m_visibleCells)
        indexPaths.push_back(indexPath);
    return indexPaths;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // Compares by identity against visible cells only; a cell that is off screen or in the pool
    // gives nothing.
    for (auto& [indexPath, visibleCell] : m_visibleCells) {
        if (visibleCell.get() == &cell)
            return indexPath;
    }
    return std::nullopt;
}

// Finds the section containing the y coordinate, then the row by binary search on rowTops; x is
// ignored. Points in grouped spacing, above the first section or below the last give nothing.
// Example: section top 10 and tops 0, 44, 88 put y 60 at 50 into the section, which is row 1.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(cg::Point point)
{
    loadDataIfNeeded();
    for (std::size_t section = 0; section < m_sections.size(); ++section) {
        const Section& info = m_sections[section];
        const double y = point.y - info.top;
        if (y < 0 || y >= info.height())
            continue;
        auto above = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), y);
        // A point exactly on a boundary belongs to the row that starts there; the clamp keeps the
        // result within the section's rows.
        long row = std::clamp(static_cast<long>(above - info.rowTops.begin()) - 1, 0L, info.rowCount() - 1);
        return IndexPath::indexPathForRowInSection(row, static_cast<long>(section));
    }
    return std::nullopt;
}

cg::Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath)
{
    loadDataIfNeeded();
    // Rows span the full bounds width from x 0; an invalid index path gives the null rect, which
    // scrollToRowAtIndexPath checks.
    if (!isValidIndexPath(indexPath))
        return cg::Rect::null();
    const Section& info = m_sections[indexPath.section()];
    const double top = info.rowTops[indexPath.row()];
    return { 0, info.top + top, bounds().width(), info.rowTops[indexPath.row() + 1] - top };
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    // Top, Middle and Bottom place the row at that part of the view. None scrolls only when the
    // row is partly hidden, and by the least amount. The result is clamped, so rows near the ends
    // may stop short of the asked position. Example: height 548, row y 1000..1044 and Middle give
    // offset y 1022 - 274 = 748.
    const cg::Rect row = rectForRowAtIndexPath(indexPath);
    if (row.isNull()) {
        ns::logf("Table view: cannot scroll to row {} of section {}: there is no such row", indexPath.row(), indexPath.section());
        return;
    }
    // The content size is updated first so that clamping uses the current height.
    updateContentSize();
    cg::Point offset = contentOffset();
    const double height = bounds().height();
    switch (position) {
    case TableViewScrollPositionTop:
        offset.y = row.minY();
        break;
    case TableViewScrollPositionMiddle:
        offset.y = row.midY() - height / 2;
        break;
    case TableViewScrollPositionBottom:
        offset.y = row.maxY() - height;
        break;
    case TableViewScrollPositionNone:
        if (row.minY() < offset.y)
            offset.y = row.minY();
        else if (row.maxY() > offset.y + height)
            offset.y = row.maxY() - height;
        break;
    }
    setContentOffset(clampedContentOffset(offset), animated);
}

// Selection.

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position)
{
    // Programmatic selection sends no delegate calls. The old row's cell is deselected before the
    // new index path is checked, so an empty or invalid index path clears the selection.
    loadDataIfNeeded();
    if (m_selectedRow && m_selectedRow != indexPath) {
        if (auto cell = cellForRowAtIndexPath(*m_selectedRow))
            cell->setSelected(false, animated);
    }
    if (!indexPath || !isValidIndexPath(*indexPath)) {
        m_selectedRow.reset();
        return;
    }
    m_selectedRow = indexPath;
    if (auto cell = cellForRowAtIndexPath(*indexPath))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPositionNone)
        scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    // Any row other than the selected one is ignored.
    if (m_selectedRow != indexPath)
        return;
    m_selectedRow.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
}

void TableView::selectRowByUser(const IndexPath& indexPath)
{
    auto table = self();
    auto delegate = this->delegate();
    // The delegate may redirect or refuse the tap through will-select; a refused or invalid target
    // leaves the selection as it was. Did-deselect for a different previous row comes before
    // did-select, and tapping the selected row again sends did-select only.
    std::optional<IndexPath> target = delegate ? delegate->tableViewWillSelectRowAtIndexPath(table, indexPath) : indexPath;
    if (!target || !isValidIndexPath(*target))
        return;
    if (m_selectedRow && m_selectedRow != target) {
        const IndexPath previous = *m_selectedRow;
        deselectRowAtIndexPath(previous, false);
        if (delegate)
            delegate->tableViewDidDeselectRowAtIndexPath(table, previous);
    }
    selectRowAtIndexPath(target, false, TableViewScrollPositionNone);
    if (delegate)
        delegate->tableViewDidSelectRowAtIndexPath(table, *target);
}

void TableView::accessoryButtonTappedForCell(ns::PassKey<TableViewCell>, const TableViewCell& cell)
{
    auto indexPath = indexPathForCell(cell);
    if (auto delegate = this->delegate(); delegate && indexPath)
        delegate->tableViewAccessoryButtonTappedForRowWithIndexPath(self(), *indexPath);
}

// Touches: a tap selects the row under it; with a row swiped open, it closes that row instead.

void TableView::touchesBegan(const TouchSet& touches, const Event&)
{
    // Only single-touch begins are tracked. The start point is recorded before the swipe tracker
    // may take the touch to close an open row. Otherwise, with selection allowed and no drag
    // running, the row under the touch is highlighted and remembered.
    if (touches.size() != 1)
        return;
    m_touchStart = touches.front()->locationInView(self());
    if (m_swipeTracker->touchBegan())
        return;
    if (!m_allowsSelection || isDragging())
        return;
    m_touchedRow = indexPathForRowAtPoint(m_touchStart);
    if (!m_touchedRow)
        return;
    if (auto cell = cellForRowAtIndexPath(*m_touchedRow))
        cell->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches, const Event&)
{
    if (!m_touchedRow || touches.empty())
        return;
    const cg::Point point = touches.front()->locationInView(self());
    // Moving more than kTapSlop from the start cancels the tap; a move of (6, 8) is exactly 10 and
    // still counts as a tap.
    if (std::hypot(point.x - m_touchStart.x, point.y - m_touchStart.y) > kTapSlop)
        endTouchTracking();
}

void TableView::touchesEnded(const TouchSet&, const Event&)
{
    // The swipe tracker gets the touch first. A remembered row is selected only after its
    // highlight is cleared.
    if (m_swipeTracker->touchEnded())
        return;
    if (!m_touchedRow)
        return;
    const IndexPath indexPath = *m_touchedRow;
    endTouchTracking();
    selectRowByUser(indexPath);
}

void TableView::touchesCancelled(const TouchSet&, const Event&)
{
    // A cancel always reaches both the tracker and the highlight.
    m_swipeTracker->touchCancelled();
    endTouchTracking();
}

void TableView::endTouchTracking()
{
    // m_touchedRow is cleared before the cell is touched, so a call made meanwhile finds nothing
    // to end.
    if (auto indexPath = std::exchange(m_touchedRow, std::nullopt)) {
        if (auto cell = cellForRowAtIndexPath(*indexPath))
            cell->setHighlighted(false);
    }
}

// Swipes: the tracker's.

std::optional<IndexPath> TableView::indexPathForSwipedRow() const
{
    return m_swipeTracker->swipedRow();
}

void TableView::hideSwipeButtons(bool)
{
    m_swipeTracker->close();
}

bool TableView::gestureRecognizerShouldBegin(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    // allowsScrollPan decides only for the table's own pan; every other recogniser may begin.
    return recognizer != panGestureRecognizer() || m_swipeTracker->allowsScrollPan(*recognizer);
}

// Layout and drawing.

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Rows are tiled on every layout pass, which boundsDidChange requests on each scroll.
    tileRows();
}

void TableView::boundsDidChange(const cg::Rect& oldBounds)
{
    ScrollView::boundsDidChange(oldBounds);
    // Only origin changes reach the tracker. Size changes still request layout so rows are tiled
    // again.
    if (bounds().origin != oldBounds.origin)
        m_swipeTracker->contentDidScroll();
    setNeedsLayout();
}

void TableView::drawAfterSubviews(cg::Context& context)
{
    // Separators are drawn for visible rows only, along each row's bottom edge; grouped tables
    // also draw a full-width line at the top of each section's first row. The saved state ends
    // with guard's scope, before ScrollView draws its indicators.
    if (m_separatorStyle == TableViewCellSeparatorStyleSingleLine) {
        auto guard = context.saveScope();
        context.setFillColor(m_separatorColor);
        const bool grouped = m_style == TableViewStyleGrouped;
        for (auto& [indexPath, cell] : m_visibleCells) {
            const cg::Rect row = rectForRowAtIndexPath(indexPath);
            const bool lastInSection = indexPath.row() == m_sections[indexPath.section()].rowCount() - 1;
            const double inset = grouped && lastInSection ? 0 : kSeparatorInset;
            context.fillRect({ inset, row.maxY() - kHairline, row.width() - inset, kHairline });
            if (grouped && indexPath.row() == 0)
                context.fillRect({ 0, row.minY(), row.width(), kHairline });
        }
    }
    ScrollView::drawAfterSubviews(context);
}

}
