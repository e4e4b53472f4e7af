#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/Point.h"
#include "platform/uikit/IndexPath.h"

namespace ui {

class GestureRecognizer;
class PanGestureRecognizer;
class TableView;
class TableViewCell;
class TableViewSwipeGestureRecognizer;

// A table's swipe-to-delete: a horizontal swipe to the left on an editable row slides its content
// aside and uncovers the delete confirmation (and the buttons its cell adds); pressing that
// commits the deletion through the data source. At most one row is open; a tap on the table,
// a scroll or a swipe on another row closes it.
//
// The table owns its tracker, adds the tracker's recogniser to itself and tells it of touches,
// scrolls and rows that leave; the tracker holds the table weakly. Main thread only.
class TableViewSwipeTracker : public std::enable_shared_from_this<TableViewSwipeTracker> {
public:
    static std::shared_ptr<TableViewSwipeTracker> initWithTable(const std::shared_ptr<TableView>& table);

    const std::shared_ptr<TableViewSwipeGestureRecognizer>& recognizer() const { return m_recognizer; }

    // The row swiped open (or being swiped); none when every row is closed.
    std::optional<IndexPath> swipedRow() const;
    // Closes the open row: its content back in place, its buttons gone.
    void close();
    // Lets go of the open row without touching its cell: the cell is reloaded, reused or leaving
    // with its row.
    void forget();
    void forgetRow(const IndexPath& indexPath);

    // The table's scroll pan begins unless the finger goes sideways over content that does not
    // scroll sideways: that movement belongs to the swipe.
    bool allowsScrollPan(const GestureRecognizer& pan) const;
    // The content moved: an open row closes, unless the swipe itself is moving it.
    void contentDidScroll();

    // A finger on the table. True when it goes down with a row open: it closes the row when it
    // lifts and does nothing else.
    bool touchBegan();
    // True when the finger that lifted closed the open row.
    bool touchEnded();
    void touchCancelled();

    // The swipe takes a row: a tap that began on it is no tap any more.
    std::function<void()> onSwipeBegan;

private:
    // The row open or being swiped. While the recogniser moves it, how far it was open when the
    // swipe took it.
    struct Swipe {
        IndexPath row;
        std::optional<double> dragStartOffset;
    };

    TableViewSwipeTracker() = default;

    bool shouldBegin(cg::Point touchDown, cg::Point movement);
    bool canSwipeRow(const std::shared_ptr<TableView>& table, const IndexPath& indexPath);
    void handleSwipe(const std::shared_ptr<PanGestureRecognizer>& recognizer);
    void beginSwipe(const std::shared_ptr<TableView>& table, cg::Point start, double translation);
    void moveSwipe(const std::shared_ptr<TableView>& table, double translation);
    void endSwipe(const std::shared_ptr<TableView>& table, bool ended);
    void openButtons(const std::shared_ptr<TableView>& table, const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell);
    void commitDeletionOfCell(const std::shared_ptr<TableViewCell>& cell);

    std::weak_ptr<TableView> m_table;
    std::shared_ptr<TableViewSwipeGestureRecognizer> m_recognizer;
    std::optional<Swipe> m_swipe;
    bool m_touchClosesRow = false;
};

}
