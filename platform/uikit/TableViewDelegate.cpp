/*
 * Holds the single out-of-line default: every row is the table's uniform rowHeight.
 */
#include "platform/uikit/TableViewDelegate.h"

#include "platform/uikit/TableView.h"

namespace ui {

double TableViewDelegate::tableViewHeightForRowAtIndexPath(const std::shared_ptr<TableView>& tableView, const IndexPath&)
{
    return tableView->rowHeight();
}

}
