#pragma once

#include "platform/uikit/Control.h"

namespace ui {

enum TableViewCellAccessoryType : int {
    TableViewCellAccessoryNone = 0,
    TableViewCellAccessoryDisclosureIndicator = 1,
    TableViewCellAccessoryDetailDisclosureButton = 2,
    TableViewCellAccessoryCheckmark = 3,
};

// The standard accessory of a table row, drawn for its type: a grey chevron (disclosure
// indicator), a tinted check mark, or an "i" in a tinted ring before a chevron (the detail
// disclosure button, the one kind that takes touches: it sends touch-up-inside).
class TableViewCellAccessory : public Control {
public:
    static std::shared_ptr<TableViewCellAccessory> initWithType(TableViewCellAccessoryType type);

    TableViewCellAccessoryType accessoryType() const { return m_type; }

    // The size the accessory takes for a type (zero for none).
    static cg::Size sizeForType(TableViewCellAccessoryType type);

    cg::Size sizeThatFits(cg::Size size) const override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

protected:
    TableViewCellAccessory() = default;
    void stateDidChange() override { setNeedsDisplay(); }

private:
    TableViewCellAccessoryType m_type = TableViewCellAccessoryNone;
};

}
