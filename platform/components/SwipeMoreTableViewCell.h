#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/components/SwipeMoreTableViewCellDelegate.h"
#include "platform/uikit/TableViewCell.h"

namespace components {

// A table cell whose swipe uncovers a second button (grey) beside the table's delete
// confirmation. Its delegate (held weakly) titles the button for the row and hears when it is
// pressed; the swipe itself, and Delete, are the table's as for any editable row.
class SwipeMoreTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<SwipeMoreTableViewCell> initWithStyle(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier);

    std::shared_ptr<SwipeMoreTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<SwipeMoreTableViewCellDelegate>& delegate) { m_delegate = delegate; }

protected:
    SwipeMoreTableViewCell() = default;
    std::vector<std::shared_ptr<ui::Button>> makeSwipeAccessoryButtons(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath) override;

private:
    void accessoryButtonPushed();

    std::weak_ptr<SwipeMoreTableViewCellDelegate> m_delegate;
};

}
