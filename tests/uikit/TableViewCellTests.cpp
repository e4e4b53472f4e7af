/*
 * Tests a table cell's label layout for each style, image and accessory placement, selection
 * drawing, reset on reuse, and swipe-button sizing. Most tests build a cell with makeCell, which
 * frames it as a 320 x 60 row, fills its labels and lays it out. They then read frames through
 * inCell, so subviews nested in the content view are measured in the cell's coordinates. Selection
 * is checked through the labels' highlight state and also by rendering the cell into a bitmap and
 * sampling one pixel against the expected background colour.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Context.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableViewCell.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::TableViewCell;

// A plain square picture of `side` points.
cg::ImagePtr squareImage(double side)
{
    // The square is filled red in a bitmap of the given side. Only its size matters to the layout
    // test that uses it.
    auto context = cg::Context::bitmapContext({ side, side });
    context->setFillColor(cg::Color::redColor());
    context->fillRect({ 0, 0, side, side });
    return context->image();
}

// A cell of a style, framed as a 320 x 60 row and laid out.
std::shared_ptr<TableViewCell> makeCell(ui::TableViewCellStyle style)
{
    auto cell = TableViewCell::initWithStyle(style, "Cell");
    cell->setFrame({ 0, 0, 320, 60 });
    cell->textLabel()->setText("Title");
    // Only styles that have a detail label get detail text. The default style returns null here,
    // which the first test relies on.
    if (cell->detailTextLabel())
        cell->detailTextLabel()->setText("Detail");
    cell->layoutIfNeeded();
    return cell;
}

// Pixels hold 8 bits a component.
void expectColorNear(const cg::Color& actual, const cg::Color& expected)
{
    // One 8-bit step is 1/255, about 0.004, so a 0.01 tolerance absorbs the rounding of each
    // component.
    EXPECT_NEAR(actual.redComponent(), expected.redComponent(), 0.01);
    EXPECT_NEAR(actual.greenComponent(), expected.greenComponent(), 0.01);
    EXPECT_NEAR(actual.blueComponent(), expected.blueComponent(), 0.01);
}

cg::Rect inCell(const std::shared_ptr<TableViewCell>& cell, const std::shared_ptr<ui::View>& view)
{
    // Converting the view's own bounds into the cell gives its rect relative to the cell, even for
    // labels that sit inside the content view.
    return view->convertRectToView(view->bounds(), cell);
}

using TableViewCellTest = WindowFixture;

TEST_F(TableViewCellTest, StylesPlaceTheirLabels)
{
    auto plain = makeCell(ui::TableViewCellStyleDefault);
    EXPECT_EQ(plain->detailTextLabel(), nullptr) << "the default style has no detail text";
    EXPECT_EQ(inCell(plain, plain->textLabel()).minX(), TableViewCell::kMargin);

    auto subtitle = makeCell(ui::TableViewCellStyleSubtitle);
    const cg::Rect title = inCell(subtitle, subtitle->textLabel());
    const cg::Rect detail = inCell(subtitle, subtitle->detailTextLabel());
    EXPECT_GE(detail.minY(), title.maxY()) << "the subtitle lies under the title";
    EXPECT_EQ(detail.minX(), title.minX());
    // The space above the title equals the space below the detail within a point, which means the
    // pair is centred in the 60-point row.
    EXPECT_NEAR(title.minY() - 0, 60 - detail.maxY(), 1) << "the two lines are centred together";

    auto value1 = makeCell(ui::TableViewCellStyleValue1);
    EXPECT_EQ(inCell(value1, value1->detailTextLabel()).maxX(), 320 - TableViewCell::kMargin) << "the value sits at the right edge";
    EXPECT_LT(inCell(value1, value1->textLabel()).maxX(), inCell(value1, value1->detailTextLabel()).minX());

    auto value2 = makeCell(ui::TableViewCellStyleValue2);
    EXPECT_LT(inCell(value2, value2->textLabel()).maxX(), inCell(value2, value2->detailTextLabel()).minX());
    EXPECT_EQ(value2->textLabel()->textAlignment(), ui::TextAlignmentRight);
}

TEST_F(TableViewCellTest, ImageComesFirstAndIsScaledDownToTheRow)
{
    auto cell = makeCell(ui::TableViewCellStyleSubtitle);
    cell->imageView()->setImage(squareImage(500));
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    const cg::Rect image = inCell(cell, cell->imageView());
    // The 500-point image is scaled down to the 60-point row height and placed one margin in from
    // the left. Both labels then start one margin past its right edge.
    EXPECT_EQ(image, (cg::Rect { TableViewCell::kMargin, 0, 60, 60 }));
    EXPECT_EQ(inCell(cell, cell->textLabel()).minX(), image.maxX() + TableViewCell::kMargin);
    EXPECT_EQ(inCell(cell, cell->detailTextLabel()).minX(), image.maxX() + TableViewCell::kMargin);
}

TEST_F(TableViewCellTest, AccessoriesSitAtTheRightEdgeAndNarrowTheContent)
{
    auto cell = makeCell(ui::TableViewCellStyleDefault);
    cell->setAccessoryType(ui::TableViewCellAccessoryDisclosureIndicator);
    cell->layoutIfNeeded();
    auto chevron = cell->subviews().back();
    // The 8 x 13 chevron is centred vertically, (60 - 13) / 2 = 23.5, and its right edge sits one
    // margin in from x 320.
    EXPECT_EQ(inCell(cell, chevron), (cg::Rect { 320 - TableViewCell::kMargin - 8, 23.5, 8, 13 }));
    EXPECT_LT(cell->contentView()->frame().maxX(), chevron->frame().minX());

    // A custom view replaces the standard accessory; one taller than the row is scaled down.
    auto custom = ui::View::initWithFrame({ 0, 0, 40, 120 });
    cell->setAccessoryView(custom);
    cell->layoutIfNeeded();
    EXPECT_EQ(chevron->superview(), nullptr);
    // The 40 x 120 view is scaled by 60 / 120 to 20 x 60, which keeps its aspect, and is
    // right-aligned at the margin.
    EXPECT_EQ(custom->frame(), (cg::Rect { 320 - TableViewCell::kMargin - 20, 0, 20, 60 }));

    // Clearing the custom view brings the disclosure chevron back, since the accessory type set
    // earlier still holds.
    cell->setAccessoryView(nullptr);
    cell->layoutIfNeeded();
    EXPECT_EQ(custom->superview(), nullptr);
    EXPECT_EQ(inCell(cell, cell->subviews().back()).size, (cg::Size { 8, 13 })) << "the standard accessory is back";
}

TEST_F(TableViewCellTest, SelectionShowsByItsStyle)
{
    struct Case {
        ui::TableViewCellSelectionStyle style;
        bool labelsHighlighted;
        cg::Color background;
    };
    const std::vector<Case> cases = {
        { ui::TableViewCellSelectionStyleBlue, true, cg::Color::rgba(0.0, 0.48, 1.0) },
        { ui::TableViewCellSelectionStyleGray, true, cg::Color::white(0.85) },
        { ui::TableViewCellSelectionStyleNone, false, cg::Color::whiteColor() },
    };
    for (const auto& test : cases) {
        // The loop body is shared, so the trace tags each failure with the style's number.
        SCOPED_TRACE(static_cast<int>(test.style));
        auto cell = makeCell(ui::TableViewCellStyleValue1);
        cell->setSelectionStyle(test.style);
        cell->setSelected(true);
        EXPECT_EQ(cell->textLabel()->isHighlighted(), test.labelsHighlighted);
        EXPECT_EQ(cell->detailTextLabel()->isHighlighted(), test.labelsHighlighted);
        auto context = cg::Context::bitmapContext({ 320, 60 });
        cell->drawHierarchy(*context);
        // Point (2, 2) is near the cell's top-left corner, where the background shows. With the
        // none style it stays white.
        expectColorNear(context->image()->colorAtPoint({ 2, 2 }), test.background);
    }
}

TEST_F(TableViewCellTest, PrepareForReuseUndoesSelectionAndSwipe)
{
    auto cell = makeCell(ui::TableViewCellStyleDefault);
    cell->setSelected(true);
    cell->setHighlighted(true);
    cell->installSwipeButtons(TableViewCell::makeSwipeButton("Delete", cg::Color::redColor()), ui::IndexPath::indexPathForRowInSection(0, 0));
    // 500 is far past the buttons' width, so the offset is clamped to that width, and the delete
    // confirmation counts as showing.
    cell->setSwipeOffset(500);
    EXPECT_EQ(cell->swipeOffset(), cell->swipeButtonsWidth()) << "the content slides no further than the buttons";
    EXPECT_TRUE(cell->showingDeleteConfirmation());

    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_TRUE(cell->swipeButtons().empty());
    EXPECT_EQ(cell->contentView()->frame().minX(), 0);
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
}

TEST_F(TableViewCellTest, SwipeButtonsAreAsWideAsTheirTitles)
{
    auto shortTitle = TableViewCell::makeSwipeButton("X", cg::Color::redColor());
    auto longTitle = TableViewCell::makeSwipeButton("Delete this recording", cg::Color::redColor());
    // 74 is the narrowest width, so a one-letter title still gets a full-size button. A long title
    // grows past it.
    EXPECT_EQ(shortTitle->frame().width(), 74) << "the narrowest button";
    EXPECT_GT(longTitle->frame().width(), 150);
}

}
