#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/IndexPath.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TableViewCell.h"

namespace ui {

class TableView;

// What a table tells and asks its delegate (held weakly; it is also the table's scroll-view
// delegate). Every method is optional; the defaults are the table's own behaviour.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // The table's rowHeight unless answered.
    virtual double tableViewHeightForRowAtIndexPath(const std::shared_ptr<TableView>& tableView, const IndexPath& indexPath);

    // The edit a swipe offers for an editable row: the delete confirmation. A row whose style is
    // not delete cannot be swiped open.
    virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
        const IndexPath& indexPath)
    {
        return TableViewCellEditingStyleDelete;
    }
    virtual std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
        const IndexPath& indexPath)
    {
        return "Delete";
    }

    // Selection by a tap. will-select may redirect the selection to another row, or refuse it
    // (none).
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
        const IndexPath& indexPath)
    {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<TableView>& tableView, const IndexPath& indexPath) { }
    // A tap on another row took the selection away from this one.
    virtual void tableViewDidDeselectRowAtIndexPath(const std::shared_ptr<TableView>& tableView, const IndexPath& indexPath) { }

    // A cell is about to show its row, and has stopped showing it (scrolled away, deleted,
    // reloaded).
    virtual void tableViewWillDisplayCellForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
        const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath)
    {
    }
    virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
        const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath)
    {
    }

    // The detail disclosure button of a row was tapped.
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(const std::shared_ptr<TableView>& tableView,
        const IndexPath& indexPath)
    {
    }
};

}
