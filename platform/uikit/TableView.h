#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableViewCell.h"

namespace ui {

class TableViewDataSource;
class TableViewDelegate;
class TableViewSwipeTracker;

enum TableViewStyle : int {
    TableViewStylePlain = 0,
    TableViewStyleGrouped = 1,
};

enum TableViewRowAnimation : int {
    TableViewRowAnimationFade = 0,
    TableViewRowAnimationRight = 1,
    TableViewRowAnimationLeft = 2,
    TableViewRowAnimationTop = 3,
    TableViewRowAnimationBottom = 4,
    TableViewRowAnimationNone = 5,
    TableViewRowAnimationMiddle = 6,
    TableViewRowAnimationAutomatic = 100,
};

enum TableViewScrollPosition : int {
    TableViewScrollPositionNone = 0,
    TableViewScrollPositionTop = 1,
    TableViewScrollPositionMiddle = 2,
    TableViewScrollPositionBottom = 3,
};

enum TableViewCellSeparatorStyle : int {
    TableViewCellSeparatorStyleNone = 0,
    TableViewCellSeparatorStyleSingleLine = 1,
};

// A scroll view of rows in sections, filled by its data source and watched by its delegate
// (both held weakly). The rows' heights make the content size; only the rows on screen have
// cells, which the table places as subviews and takes back into a pool by reuse identifier as
// their rows scroll away. The data is read on the first layout and again on reloadData; row
// insertions and deletions are checked against the data source's new counts (a mismatch is
// logged and the table reloads instead).
//
// The user's touches: a tap on a row highlights it, then selects it (will-select, did-select);
// a horizontal swipe to the left on an editable row uncovers its delete confirmation (and the
// buttons its cell adds), and pressing that commits the deletion through the data source; a tap
// anywhere or a scroll closes an open row (TableViewSwipeTracker). Vertical drags scroll. Main
// thread only.
class TableView : public ScrollView, public GestureRecognizerDelegate {
public:
    static constexpr double kDefaultRowHeight = 44;
    // How long deleted rows take to leave.
    static constexpr double kRowAnimationDuration = 0.3;
    // The space above each section of a grouped table, and below the last one.
    static constexpr double kGroupedSectionSpacing = 20;

    static std::shared_ptr<TableView> initWithFrame(const cg::Rect& frame) { return initWithFrame(frame, TableViewStylePlain); }
    static std::shared_ptr<TableView> initWithFrame(const cg::Rect& frame, TableViewStyle style);
    // Reads "style" (a number, "plain" or "grouped"), "rowHeight", "separatorStyle".
    static std::shared_ptr<TableView> initWithCoder(const Coder& coder);

    TableViewStyle style() const { return m_style; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);
    // "dataSource" and "delegate" links of interface files.
    bool connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target) override;

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    const cg::Color& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const cg::Color& color);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    // Data.
    void reloadData();
    long numberOfSections();
    long numberOfRowsInSection(long section);
    // The data source has already changed: deleted rows are numbered as before the change,
    // inserted rows as after it. Between beginUpdates and endUpdates the changes are gathered
    // and applied together at endUpdates.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();

    // Cells.
    // A cell from the pool (after its prepareForReuse), or none.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(std::string_view identifier);
    // The cell of a row on screen; none when the row is off screen.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    // The cells and rows on screen, in row order.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // The row under a point of the content; none between or past the rows.
    std::optional<IndexPath> indexPathForRowAtPoint(cg::Point point);
    // The row's rectangle in the content; null for a row that does not exist.
    cg::Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // Selection (one row at most). Selecting by code tells the delegate nothing.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selectedRow; }
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // The row swiped open (or being swiped); none when every row is closed.
    std::optional<IndexPath> indexPathForSwipedRow() const;
    void hideSwipeButtons(bool animated);

    // A cell's detail disclosure button was tapped (the cell says so).
    void accessoryButtonTappedForCell(ns::PassKey<TableViewCell>, const TableViewCell& cell);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    bool gestureRecognizerShouldBegin(const std::shared_ptr<GestureRecognizer>& recognizer) override;

protected:
    TableView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;
    void boundsDidChange(const cg::Rect& oldBounds) override;
    void drawAfterSubviews(cg::Context& context) override;

private:
    struct Section {
        double top = 0;
        std::vector<double> rowTops; // rows + 1 entries, from the section's top
        double height() const { return rowTops.back(); }
        long rowCount() const { return static_cast<long>(rowTops.size()) - 1; }
    };
    struct PendingUpdate {
        std::vector<IndexPath> deletions;
        std::vector<IndexPath> insertions;
        TableViewRowAnimation deletionAnimation = TableViewRowAnimationAutomatic;
    };

    std::shared_ptr<TableView> self() { return sharedAs<TableView>(); }
    void loadDataIfNeeded();
    void loadData();
    void updateContentSize();
    bool isValidIndexPath(const IndexPath& indexPath) const;
    void tileRows();
    void updateVisibleCellsIfNeeded();
    void enqueueCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath);
    void discardVisibleCells();
    void finishDyingCells();
    void removeDyingCell(const std::shared_ptr<TableViewCell>& cell);
    void animateCellAway(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath, TableViewRowAnimation animation);
    void applyUpdate(const PendingUpdate& update);

    void selectRowByUser(const IndexPath& indexPath);
    void endTouchTracking();

    TableViewStyle m_style = TableViewStylePlain;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    double m_rowHeight = kDefaultRowHeight;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyleSingleLine;
    cg::Color m_separatorColor = cg::Color::white(0.78);
    bool m_allowsSelection = true;

    bool m_dataLoaded = false;
    bool m_tiling = false;
    std::vector<Section> m_sections;
    double m_contentHeight = 0;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>, std::less<>> m_reusePool;
    std::vector<std::shared_ptr<TableViewCell>> m_dyingCells; // deleted rows on their way out
    int m_updateDepth = 0;
    PendingUpdate m_pendingUpdate;

    std::optional<IndexPath> m_selectedRow;
    std::optional<IndexPath> m_touchedRow; // highlighted under a finger
    cg::Point m_touchStart;

    std::shared_ptr<TableViewSwipeTracker> m_swipeTracker;
};

}
