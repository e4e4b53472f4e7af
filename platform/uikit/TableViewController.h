#pragma once

#include <memory>

#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

namespace ui {

// A screen whose view is a table: made in code in the style given (unless the controller names
// an interface file, whose root view must then be a table), with the controller as the table's
// data source and delegate. By default the table has no rows; subclasses answer the data source
// and delegate methods. The table lies between the bars of a navigation controller rather than
// under them. When it is about to appear it deselects the selected row
// (clearsSelectionOnViewWillAppear), so a subclass that overrides viewWillAppear calls this
// class's first.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    static std::shared_ptr<TableViewController> initWithStyle(TableViewStyle style);

    std::string className() const override { return "UITableViewController"; }

    // The view as a table; empty when the view is something else.
    std::shared_ptr<TableView> tableView();
    void setTableView(const std::shared_ptr<TableView>& tableView);
    TableViewStyle tableViewStyle() const { return m_style; }

    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelectionOnViewWillAppear; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelectionOnViewWillAppear = clears; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>& tableView, long section) override { return 0; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& tableView, const IndexPath& indexPath) override;

protected:
    explicit TableViewController(TableViewStyle style = TableViewStylePlain, std::optional<std::string> nibName = std::nullopt);

private:
    TableViewStyle m_style;
    bool m_clearsSelectionOnViewWillAppear = true;
};

}
