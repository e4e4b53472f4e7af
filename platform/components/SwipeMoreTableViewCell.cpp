/*
 * Supplies the cell's extra swipe button and passes its press to the delegate. The table asks
 * makeSwipeAccessoryButtons for the row's buttons. The button's action finds the cell's current
 * row, closes the swipe, then tells the delegate.
 */
#include "platform/components/SwipeMoreTableViewCell.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/TableView.h"

namespace components {

namespace {

const cg::Color kMoreButtonColor = cg::Color::white(0.78);

}

std::shared_ptr<SwipeMoreTableViewCell> SwipeMoreTableViewCell::initWithStyle(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    auto cell = std::shared_ptr<SwipeMoreTableViewCell>(new SwipeMoreTableViewCell());
    cell->initializeWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

std::vector<std::shared_ptr<ui::Button>> SwipeMoreTableViewCell::makeSwipeAccessoryButtons(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath)
{
    auto delegate = this->delegate();
    // No delegate, no table, or no title below each mean no extra button.
    if (!delegate || !table)
        return {};
    auto title = delegate->tableViewTitleForSwipeAccessoryButtonForRowAtIndexPath(table, indexPath);
    if (!title)
        return {};
    auto button = makeSwipeButton(*title, kMoreButtonColor);
    // Captured weakly so the button's action does not keep the cell alive; a press after the cell
    // is gone does nothing.
    std::weak_ptr<SwipeMoreTableViewCell> weakCell = sharedAs<SwipeMoreTableViewCell>();
    button->addAction([weakCell](const std::shared_ptr<ns::Object>&) {
        if (auto cell = weakCell.lock())
            cell->accessoryButtonPushed();
    },
        ui::ControlEventTouchUpInside);
    return { button };
}

void SwipeMoreTableViewCell::accessoryButtonPushed()
{
    auto table = tableView();
    auto delegate = this->delegate();
    // The row is looked up at press time, since a reused cell may now stand for another row; a
    // cell no longer in the table does nothing.
    auto indexPath = table ? table->indexPathForCell(*this) : std::nullopt;
    if (!indexPath)
        return;
    table->hideSwipeButtons(true);
    if (delegate)
        delegate->tableViewSwipeAccessoryButtonPushedForRowAtIndexPath(table, *indexPath);
}

}
