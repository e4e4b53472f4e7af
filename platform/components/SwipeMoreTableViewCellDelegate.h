#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/IndexPath.h"

namespace ui {
class TableView;
}

namespace components {

// What a swipe cell asks and tells its delegate about its second swipe button.
class SwipeMoreTableViewCellDelegate {
public:
    virtual ~SwipeMoreTableViewCellDelegate() = default;

    // The title of the button beside Delete for a row ("More"); none shows no second button.
    virtual std::optional<std::string> tableViewTitleForSwipeAccessoryButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath)
        = 0;
    // The button was pressed on the row (the row has closed).
    virtual void tableViewSwipeAccessoryButtonPushedForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath)
        = 0;
};

}
