#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/TableViewCellAccessory.h"
#include "platform/uikit/View.h"

namespace ui {

class TableView;

enum TableViewCellStyle : int {
    TableViewCellStyleDefault = 0, // image, text
    TableViewCellStyleValue1 = 1, // image, text on the left, grey detail on the right
    TableViewCellStyleValue2 = 2, // small tinted text in a left column, detail beside it
    TableViewCellStyleSubtitle = 3, // image, text, smaller grey detail below it
};

enum TableViewCellSelectionStyle : int {
    TableViewCellSelectionStyleNone = 0,
    TableViewCellSelectionStyleBlue = 1,
    TableViewCellSelectionStyleGray = 2,
};

enum TableViewCellEditingStyle : int {
    TableViewCellEditingStyleNone = 0,
    TableViewCellEditingStyleDelete = 1,
    TableViewCellEditingStyleInsert = 2,
};

// One row of a table: a content view holding an image view and a text label (and a detail
// text label in the styles that have one), an accessory at the right edge (a standard one by
// type, or a custom view), and a selection look. A cell with a reuse identifier goes back to
// its table's pool when its row scrolls away, and is handed out again by
// TableView::dequeueReusableCellWithIdentifier after prepareForReuse.
//
// A swipe on the row slides the content to the left and uncovers the row's buttons: the
// table's delete confirmation at the right edge, and whatever buttons a subclass adds
// (makeSwipeAccessoryButtons) to its left. Main thread only.
class TableViewCell : public View {
public:
    static constexpr double kMargin = 15;
    static constexpr double kDefaultHeight = 44;

    static std::shared_ptr<TableViewCell> initWithStyle(TableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The default style without a reuse identifier.
    static std::shared_ptr<TableViewCell> initWithFrame(const cg::Rect& frame);
    // Reads "style" (a number or "default", "value1", "value2", "subtitle"), "reuseIdentifier",
    // "text", "detailText", "accessoryType", "selectionStyle".
    static std::shared_ptr<TableViewCell> initWithCoder(const Coder& coder);

    TableViewCellStyle style() const { return m_style; }
    const std::optional<std::string>& reuseIdentifier() const { return m_reuseIdentifier; }

    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    const std::shared_ptr<Label>& textLabel() const { return m_textLabel; }
    // Empty in the default style, which has no detail text.
    const std::shared_ptr<Label>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A custom view in place of the standard accessory: centred vertically at the right edge,
    // scaled down (keeping its proportions) when it is taller than the row.
    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> view);

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // Called before the table hands the cell out again: the selection and the swipe are
    // undone. Subclasses reset what they show, base first.
    virtual void prepareForReuse();

    // The swipe: how far the content is slid left, and the buttons it uncovers (the delete
    // confirmation first, then the subclass's, right to left). Empty while closed.
    double swipeOffset() const { return m_swipeOffset; }
    const std::vector<std::shared_ptr<Button>>& swipeButtons() const { return m_swipeButtons; }
    bool showingDeleteConfirmation() const { return m_swipeOffset > 0 && !m_swipeButtons.empty(); }
    // The total width of the swipe buttons.
    double swipeButtonsWidth() const;

    // The table that shows the cell (empty when none).
    std::shared_ptr<TableView> tableView() const { return m_tableView.lock(); }

    // Internal, for the table.
    void setTableView(const std::shared_ptr<TableView>& table) { m_tableView = table; }
    // Puts the row's swipe buttons in place (closed): the delete confirmation, then the
    // subclass's buttons for the row.
    void installSwipeButtons(std::shared_ptr<Button> deleteButton, const IndexPath& indexPath);
    // Slides the content left by `offset` (0: back in place), within the buttons' width.
    void setSwipeOffset(double offset);
    // Closes the swipe: the content back in place, the buttons gone.
    void removeSwipeButtons();
    // A button of the swipe row, with the platform's look.
    static std::shared_ptr<Button> makeSwipeButton(const std::string& title, const cg::Color& background);

    void layoutSubviews() override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

protected:
    TableViewCell() = default;
    // A subclass's factory constructs the cell and runs this (it runs initializeWithFrame).
    void initializeWithStyle(TableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;

    // Further buttons for the swipe of a row, placed left of the delete confirmation (the first
    // one next to it). None by default.
    virtual std::vector<std::shared_ptr<Button>> makeSwipeAccessoryButtons(const std::shared_ptr<TableView>& table, const IndexPath& indexPath);

private:
    void makeContentViews();
    void updateHighlight();
    void updateStandardAccessory();
    std::shared_ptr<View> shownAccessory() const;
    cg::Rect accessoryFrame(const std::shared_ptr<View>& accessory) const;
    void layoutContent(const cg::Rect& contentBounds);
    void accessoryButtonTapped();
    bool showsSelection() const;

    TableViewCellStyle m_style = TableViewCellStyleDefault;
    std::optional<std::string> m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessoryType = TableViewCellAccessoryNone;
    std::shared_ptr<TableViewCellAccessory> m_standardAccessory;
    std::shared_ptr<View> m_accessoryView;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyleBlue;
    bool m_selected = false;
    bool m_highlighted = false;
    std::weak_ptr<TableView> m_tableView;

    double m_swipeOffset = 0;
    std::shared_ptr<View> m_swipeButtonsView; // clips the buttons to the uncovered area
    std::vector<std::shared_ptr<Button>> m_swipeButtons;
};

}
