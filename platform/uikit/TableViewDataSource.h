#pragma once

#include <memory>

#include "platform/uikit/IndexPath.h"
#include "platform/uikit/TableViewCell.h"

namespace ui {

class TableView;

// What a table asks its data source (held weakly). The row count and the cells are required;
// the rest are optional with the defaults below.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>& tableView, long section) = 0;
    // The cell that shows a row: usually one taken from dequeueReusableCellWithIdentifier, else
    // a new one. A source that gives none leaves the row empty (logged).
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
        const IndexPath& indexPath)
        = 0;

    virtual long numberOfSectionsInTableView(const std::shared_ptr<TableView>& tableView) { return 1; }

    // Whether a row may be edited: swiped open for its delete confirmation. No row may by
    // default; a source that commits edits answers true for its editable rows.
    virtual bool tableViewCanEditRowAtIndexPath(const std::shared_ptr<TableView>& tableView, const IndexPath& indexPath)
    {
        return false;
    }
    // The user confirmed an edit of a row (pressed its delete confirmation). The source changes
    // its data and then tells the table (deleteRowsAtIndexPaths, or reloadData).
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
        TableViewCellEditingStyle editingStyle, const IndexPath& indexPath)
    {
    }
};

}
