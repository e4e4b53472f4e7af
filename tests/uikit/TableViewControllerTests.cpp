/*
 * Tests a table view controller: its view is a table that uses the controller as both data source
 * and delegate. Returning to it in a navigation stack clears or keeps the selected row according
 * to its setting. FiveRows supplies five cells labelled by row number, reusing them by the
 * identifier "Cell", so the navigation test has real rows to select and check.
 */
#include <gtest/gtest.h>

#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/TableViewController.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::IndexPath;
using ui::TableView;
using ui::TableViewController;

// A table screen of five rows.
class FiveRows : public TableViewController {
public:
    static std::shared_ptr<FiveRows> make() { return std::shared_ptr<FiveRows>(new FiveRows); }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return 5; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& table, const IndexPath& indexPath) override
    {
        // A queued cell is reused when one exists and a new one is made otherwise. The text is set
        // in both cases, so a reused cell shows its new row.
        auto cell = table->dequeueReusableCellWithIdentifier("Cell");
        if (!cell)
            cell = ui::TableViewCell::initWithStyle(ui::TableViewCellStyleDefault, "Cell");
        cell->textLabel()->setText(fmt::format("Row {}", indexPath.row()));
        return cell;
    }

private:
    FiveRows()
        : TableViewController(ui::TableViewStylePlain)
    {
    }
};

using TableViewControllerTest = WindowFixture;

TEST_F(TableViewControllerTest, ItsViewIsATableItFeedsAndWatches)
{
    auto controller = TableViewController::initWithStyle(ui::TableViewStyleGrouped);
    auto table = controller->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(controller->view(), table);
    EXPECT_EQ(table->style(), ui::TableViewStyleGrouped);
    // Each pointer is compared through its base type, because the address the table stores for a
    // base can differ from the controller's own.
    EXPECT_EQ(table->dataSource().get(), static_cast<ui::TableViewDataSource*>(controller.get()));
    EXPECT_EQ(table->delegate().get(), static_cast<ui::TableViewDelegate*>(controller.get()));
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0) << "a bare table screen has no rows";
}

TEST_F(TableViewControllerTest, ComingBackIntoViewClearsTheSelectionUnlessTold)
{
    for (bool clears : { true, false }) {
        SCOPED_TRACE(clears);
        auto list = FiveRows::make();
        list->setClearsSelectionOnViewWillAppear(clears);
        auto navigation = ui::NavigationController::initWithRootViewController(list);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // A pass lets the window lay out the table, so row 2 has a cell before it is looked up and
        // selected.
        runPass();
        auto table = list->tableView();
        ASSERT_NE(table->cellForRowAtIndexPath(IndexPath::indexPathForRowInSection(2, 0)), nullptr);
        table->selectRowAtIndexPath(IndexPath::indexPathForRowInSection(2, 0), false, ui::TableViewScrollPositionNone);

        // A push then pop without animation makes the list appear again, which is when
        // clearsSelectionOnViewWillAppear acts.
        navigation->pushViewController(ui::ViewController::init(), false);
        runPass();
        navigation->popViewControllerAnimated(false);
        runPass();
        EXPECT_EQ(table->indexPathForSelectedRow().has_value(), !clears);
        EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::indexPathForRowInSection(2, 0))->isSelected(), !clears);
    }
}

}
