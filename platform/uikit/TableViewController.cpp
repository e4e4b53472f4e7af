/*
 * Gives a table controller its table. It builds one in code with the controller as both data
 * source and delegate, or loads the named interface file. tableView() casts the view, so it is
 * empty whenever the view is not a table. viewWillAppear drops the previous selection while
 * clearsSelectionOnViewWillAppear is set.
 */
#include "platform/uikit/TableViewController.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/Screen.h"

namespace ui {

std::shared_ptr<TableViewController> TableViewController::initWithStyle(TableViewStyle style)
{
    return std::shared_ptr<TableViewController>(new TableViewController(style));
}

TableViewController::TableViewController(TableViewStyle style, std::optional<std::string> nibName)
    : ViewController(std::move(nibName))
    , m_style(style)
{
    // The table starts below the bars, so that no row lies under them.
    setEdgesForExtendedLayout(RectEdgeNone);
}

std::shared_ptr<TableView> TableViewController::tableView()
{
    return std::dynamic_pointer_cast<TableView>(view());
}

void TableViewController::setTableView(const std::shared_ptr<TableView>& tableView)
{
    setView(tableView);
}

void TableViewController::loadView()
{
    // A non-table root view from the file is only logged and kept, so tableView() returns empty
    // afterwards.
    if (nibName()) {
        ViewController::loadView();
        if (!std::dynamic_pointer_cast<TableView>(view()))
            ns::logf("{} loaded the interface file \"{}\", whose view is not a table", className(), *nibName());
        return;
    }
    // The table is sized to the application frame and stretches in both directions, so it follows
    // its superview's size later.
    auto table = TableView::initWithFrame(Screen::mainScreen().applicationFrame(), m_style);
    table->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    // The table holds both roles weakly, so the controller has to be kept alive by its owner.
    auto self = sharedAs<TableViewController>();
    table->setDataSource(self);
    table->setDelegate(self);
    setView(table);
}

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Nothing is cleared when the flag is off or the view has not been loaded.
    if (!m_clearsSelectionOnViewWillAppear || !isViewLoaded())
        return;
    auto table = tableView();
    if (!table)
        return;
    // Only the one selected row is deselected, animated like the appearance.
    if (auto selected = table->indexPathForSelectedRow())
        table->deselectRowAtIndexPath(*selected, animated);
}

std::shared_ptr<TableViewCell> TableViewController::tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>&, const IndexPath&)
{
    // The controller's own table has no rows; a subclass that gives rows gives their cells.
    return nullptr;
}

}
