/*
 * Builds a table row's cell: a content view holding an image view, a text label and, for the
 * value1, value2 and subtitle styles, a detail label, laid out by style, with an optional
 * accessory at the right and a selection fill drawn behind when selected or highlighted. All three
 * factories end in makeContentViews, so the style must be set before initializing. Taps on the
 * standard accessory go to the owning table's accessoryButtonTappedForCell. For the swipe,
 * installSwipeButtons builds the button strip, setSwipeOffset slides content and accessory left to
 * uncover it, and removeSwipeButtons closes it; prepareForReuse clears selection, highlight and
 * swipe.
 */
#include "platform/uikit/TableViewCell.h"

#include <algorithm>

#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayout.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"

namespace ui {

namespace {

// Space kept between the content view's right edge and the accessory.
constexpr double kAccessoryGap = 5;
constexpr double kValue1Gap = 10;
// Width of the value2 style's text label column, shrunk when the content is narrower.
constexpr double kValue2Column = 67;
constexpr double kValue2Gap = 6;
constexpr double kSubtitleGap = 2;
// Swipe buttons are at least this wide and pad their title by kSwipeButtonPadding on each side.
constexpr double kSwipeButtonMinimumWidth = 74;
constexpr double kSwipeButtonPadding = 15;
const cg::Font kSwipeButtonFont = cg::Font::systemFontOfSize(15);
// Fills drawn by drawRect for the blue and gray selection styles.
const cg::Color kBlueSelection = cg::Color::rgba(0.0, 0.48, 1.0);
const cg::Color kGraySelection = cg::Color::white(0.85);
const cg::Color kDetailGray = cg::Color::white(0.56);

}

std::shared_ptr<TableViewCell> TableViewCell::initWithStyle(TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    // The cell is owned by a shared_ptr before it is initialized, because setting an accessory
    // (possible from the coder) takes a weak reference to it through sharedAs.
    auto cell = std::shared_ptr<TableViewCell>(new TableViewCell());
    cell->initializeWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<TableViewCell> TableViewCell::initWithFrame(const cg::Rect& frame)
{
    auto cell = std::shared_ptr<TableViewCell>(new TableViewCell());
    cell->initializeWithFrame(frame);
    return cell;
}

std::shared_ptr<TableViewCell> TableViewCell::initWithCoder(const Coder& coder)
{
    auto cell = std::shared_ptr<TableViewCell>(new TableViewCell());
    // The style is decoded before initializeWithCoder because makeContentViews, run from it, picks
    // the labels by m_style; an out-of-range value is reported and the default style kept.
    if (auto style = coder.decodeEnumForKey("style", { "default", "value1", "value2", "subtitle" })) {
        if (*style >= TableViewCellStyleDefault && *style <= TableViewCellStyleSubtitle)
            cell->m_style = static_cast<TableViewCellStyle>(*style);
        else
            coder.reportInvalid("style");
    }
    cell->m_reuseIdentifier = coder.decodeStringForKey("reuseIdentifier");
    cell->initializeWithCoder(coder);
    return cell;
}

void TableViewCell::initializeWithStyle(TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    m_style = style;
    m_reuseIdentifier = std::move(reuseIdentifier);
    // A placeholder frame at the default height; the content views are then built for this style.
    initializeWithFrame({ 0, 0, 320, kDefaultHeight });
}

void TableViewCell::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    makeContentViews();
}

void TableViewCell::initializeWithCoder(const Coder& coder)
{
    // Labels exist from here on; detail text is dropped for the default style, which has no detail
    // label.
    View::initializeWithCoder(coder); // runs initializeWithFrame
    if (auto text = coder.decodeStringForKey("text"))
        m_textLabel->setText(*text);
    if (auto detail = coder.decodeStringForKey("detailText"); detail && m_detailTextLabel)
        m_detailTextLabel->setText(*detail);
    if (auto type = coder.decodeEnumForKey("accessoryType", { "none", "disclosureIndicator", "detailDisclosureButton", "checkmark" })) {
        if (*type >= TableViewCellAccessoryNone && *type <= TableViewCellAccessoryCheckmark)
            setAccessoryType(static_cast<TableViewCellAccessoryType>(*type));
        else
            coder.reportInvalid("accessoryType");
    }
    if (auto style = coder.decodeEnumForKey("selectionStyle", { "none", "blue", "gray" })) {
        if (*style >= TableViewCellSelectionStyleNone && *style <= TableViewCellSelectionStyleGray)
            setSelectionStyle(static_cast<TableViewCellSelectionStyle>(*style));
        else
            coder.reportInvalid("selectionStyle");
    }
}

void TableViewCell::makeContentViews()
{
    // A background set before this point is kept; otherwise the cell is opaque white.
    if (!backgroundColor())
        setBackgroundColor(cg::Color::whiteColor());
    // Image and labels live in one content view so layoutSubviews can slide them all left by the
    // swipe offset.
    m_contentView = View::initWithFrame(bounds());
    addSubview(m_contentView);
    m_imageView = ImageView::init();
    m_contentView->addSubview(m_imageView);
    m_textLabel = Label::init();
    m_contentView->addSubview(m_textLabel);

    // Only the default style leaves m_detailTextLabel null, so the code checks it everywhere
    // except the style cases that create it.
    switch (m_style) {
    case TableViewCellStyleDefault:
        break;
    case TableViewCellStyleValue1:
        m_detailTextLabel = Label::init();
        m_detailTextLabel->setTextColor(kDetailGray);
        m_detailTextLabel->setTextAlignment(TextAlignmentRight);
        break;
    case TableViewCellStyleValue2:
        m_textLabel->setFont(cg::Font::boldSystemFontOfSize(12));
        m_textLabel->setTextColor(tintColor());
        m_textLabel->setTextAlignment(TextAlignmentRight);
        m_detailTextLabel = Label::init();
        m_detailTextLabel->setFont(cg::Font::systemFontOfSize(15));
        break;
    case TableViewCellStyleSubtitle:
        m_detailTextLabel = Label::init();
        m_detailTextLabel->setFont(cg::Font::systemFontOfSize(12));
        m_detailTextLabel->setTextColor(cg::Color::white(0.33));
        break;
    }
    if (m_detailTextLabel)
        m_contentView->addSubview(m_detailTextLabel);
    // Gives the new labels the highlighted text colour of the current selection style.
    setSelectionStyle(m_selectionStyle);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    if (m_accessoryType == type)
        return;
    m_accessoryType = type;
    updateStandardAccessory();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    // A custom accessory view replaces the standard one; the old view leaves the cell first.
    if (m_accessoryView == view)
        return;
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    updateStandardAccessory();
}

void TableViewCell::updateStandardAccessory()
{
    // A standard accessory exists only for a type other than none and with no custom view; one of
    // the wrong type is rebuilt. Example: a checkmark cell given a custom view loses its standard
    // checkmark, and clearing the view recreates it.
    const bool wanted = m_accessoryType != TableViewCellAccessoryNone && !m_accessoryView;
    if (m_standardAccessory && (!wanted || m_standardAccessory->accessoryType() != m_accessoryType)) {
        m_standardAccessory->removeFromSuperview();
        m_standardAccessory.reset();
    }
    if (wanted && !m_standardAccessory) {
        m_standardAccessory = TableViewCellAccessory::initWithType(m_accessoryType);
        // Captured weakly: the cell owns the accessory, which owns this action, so a strong
        // capture would keep the cell alive forever.
        std::weak_ptr<TableViewCell> weakCell = sharedAs<TableViewCell>();
        m_standardAccessory->addAction([weakCell](const std::shared_ptr<ns::Object>&) {
            if (auto cell = weakCell.lock())
                cell->accessoryButtonTapped();
        },
            ControlEventTouchUpInside);
        addSubview(m_standardAccessory);
    }
    setNeedsLayout();
}

void TableViewCell::accessoryButtonTapped()
{
    // Outside a table the tap is ignored.
    if (auto table = tableView())
        table->accessoryButtonTappedForCell({}, *this);
}

// A custom accessory view wins over the standard one.
std::shared_ptr<View> TableViewCell::shownAccessory() const
{
    if (m_accessoryView)
        return m_accessoryView;
    return m_standardAccessory;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style)
{
    m_selectionStyle = style;
    std::optional<cg::Color> highlighted;
    // Only the blue style turns label text white while shown selected; other styles clear the
    // highlighted colour.
    if (style == TableViewCellSelectionStyleBlue)
        highlighted = cg::Color::whiteColor();
    m_textLabel->setHighlightedTextColor(highlighted);
    if (m_detailTextLabel)
        m_detailTextLabel->setHighlightedTextColor(highlighted);
    updateHighlight();
}

// The animated flag is not used; the change is immediate.
void TableViewCell::setSelected(bool selected, bool)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateHighlight();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    updateHighlight();
}

// The none style never shows selection, even when selected.
bool TableViewCell::showsSelection() const
{
    return (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyleNone;
}

void TableViewCell::updateHighlight()
{
    const bool shown = showsSelection();
    m_textLabel->setHighlighted(shown);
    if (m_detailTextLabel)
        m_detailTextLabel->setHighlighted(shown);
    m_imageView->setHighlighted(shown);
    // Redraw so drawRect paints or removes the selection fill.
    setNeedsDisplay();
}

// Puts a pooled cell back to unselected, unhighlighted and closed before it serves another row.
void TableViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
    removeSwipeButtons();
}

// The swipe.

std::shared_ptr<Button> TableViewCell::makeSwipeButton(const std::string& title, const cg::Color& background)
{
    // Width is the title's measured width plus padding, but at least the minimum: a 50-point title
    // gives 80, a 30-point title 74. Height is stretched to the cell in layoutSubviews.
    auto button = Button::buttonWithType(ButtonTypeCustom);
    button->setTitle(title, ControlStateNormal);
    button->setTitleColor(cg::Color::whiteColor(), ControlStateNormal);
    button->titleLabel()->setFont(kSwipeButtonFont);
    button->setBackgroundColor(background);
    cg::TextStyle style;
    style.font = kSwipeButtonFont;
    style.numberOfLines = 1;
    const double width = std::max(kSwipeButtonMinimumWidth, cg::TextLayout::measure(title, style, {}).width + 2 * kSwipeButtonPadding);
    button->setFrame({ 0, 0, width, kDefaultHeight });
    return button;
}

std::vector<std::shared_ptr<Button>> TableViewCell::makeSwipeAccessoryButtons(const std::shared_ptr<TableView>&, const IndexPath&)
{
    // Adds no extra buttons, so the delete button is the only one.
    return {};
}

void TableViewCell::installSwipeButtons(std::shared_ptr<Button> deleteButton, const IndexPath& indexPath)
{
    // The delete button goes first, which layoutSubviews places at the far right; null buttons
    // from makeSwipeAccessoryButtons are skipped.
    removeSwipeButtons();
    m_swipeButtons.push_back(std::move(deleteButton));
    for (auto& button : makeSwipeAccessoryButtons(tableView(), indexPath)) {
        if (button)
            m_swipeButtons.push_back(std::move(button));
    }
    // The strip starts with zero width at the cell's right edge, hidden until the offset grows;
    // laid out now so every frame is right before the first offset.
    m_swipeButtonsView = View::initWithFrame({ bounds().width(), 0, 0, bounds().height() });
    m_swipeButtonsView->setClipsToBounds(true);
    for (auto& button : m_swipeButtons)
        m_swipeButtonsView->addSubview(button);
    addSubview(m_swipeButtonsView);
    setNeedsLayout();
    layoutIfNeeded();
}

double TableViewCell::swipeButtonsWidth() const
{
    double width = 0;
    // The sum of button widths is how far the cell can be swiped open.
    for (auto& button : m_swipeButtons)
        width += button->frame().width();
    return width;
}

void TableViewCell::setSwipeOffset(double offset)
{
    // Clamped to the strip: with buttons of 74 and 80, an offset of 200 becomes 154; with no
    // buttons it stays 0.
    m_swipeOffset = std::clamp(offset, 0.0, swipeButtonsWidth());
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::removeSwipeButtons()
{
    // Offset reset before the relayout so content and accessory return to their resting places.
    m_swipeOffset = 0;
    if (m_swipeButtonsView) {
        m_swipeButtonsView->removeFromSuperview();
        m_swipeButtonsView.reset();
    }
    m_swipeButtons.clear();
    setNeedsLayout();
    layoutIfNeeded();
}

// Layout and drawing.

cg::Rect TableViewCell::accessoryFrame(const std::shared_ptr<View>& accessory) const
{
    const cg::Rect cell = bounds();
    // The standard accessory is sized by its type, a custom one by its own frame; one taller than
    // the cell is scaled to fit keeping its aspect (30 by 60 in a 44-point cell becomes 22 by 44),
    // then centred vertically kMargin from the right edge.
    cg::Size size = accessory == m_standardAccessory ? TableViewCellAccessory::sizeForType(m_accessoryType) : accessory->frame().size;
    if (size.height > cell.height() && size.height > 0) {
        const double scale = cell.height() / size.height;
        size = { size.width * scale, cell.height() };
    }
    return { cell.width() - kMargin - size.width, (cell.height() - size.height) / 2, size.width, size.height };
}

void TableViewCell::layoutSubviews()
{
    const cg::Rect cell = bounds();
    double contentWidth = cell.width();
    if (auto accessory = shownAccessory()) {
        cg::Rect frame = accessoryFrame(accessory);
        // Content stops kAccessoryGap short of the accessory, never below zero width.
        contentWidth = std::max(0.0, frame.minX() - kAccessoryGap);
        accessory->setFrame(frame.offsetBy(-m_swipeOffset, 0));
    }
    m_contentView->setFrame({ -m_swipeOffset, 0, contentWidth, cell.height() });
    layoutContent(m_contentView->bounds());

    if (m_swipeButtonsView) {
        // The strip grows leftward from the right edge with the offset; buttons are laid right to
        // left from its right edge and clipped. Example: offset 100 with buttons 74 and 80 puts
        // delete at 26 to 100 and the second at -54 to 26, half hidden.
        m_swipeButtonsView->setFrame({ cell.width() - m_swipeOffset, 0, m_swipeOffset, cell.height() });
        double right = m_swipeOffset;
        for (auto& button : m_swipeButtons) {
            const double width = button->frame().width();
            right -= width;
            button->setFrame({ right, 0, width, cell.height() });
        }
    }
}

void TableViewCell::layoutContent(const cg::Rect& content)
{
    double x = kMargin;
    // With an accessory the right margin is dropped, since the content view already ends a gap
    // before it.
    const double right = content.width() - (shownAccessory() ? 0 : kMargin);
    if (const auto& image = m_imageView->image()) {
        cg::Size size = image->size();
        const double limit = content.height();
        // An image taller or wider than the content height is scaled to fit, keeping its aspect;
        // with no image the text starts at kMargin.
        if (size.width > limit || size.height > limit) {
            const double scale = limit / std::max(size.width, size.height);
            size = { size.width * scale, size.height * scale };
        }
        m_imageView->setFrame({ kMargin, (content.height() - size.height) / 2, size.width, size.height });
        x = m_imageView->frame().maxX() + kMargin;
    } else {
        m_imageView->setFrame({ kMargin, content.height() / 2, 0, 0 });
    }
    const double width = std::max(0.0, right - x);

    switch (m_style) {
    case TableViewCellStyleDefault:
        m_textLabel->setFrame({ x, 0, width, content.height() });
        break;
    case TableViewCellStyleSubtitle: {
        // With no detail text the subtitle cell centres the title alone and collapses the detail
        // label to zero height at the bottom.
        if (m_detailTextLabel->text().empty()) {
            m_textLabel->setFrame({ x, 0, width, content.height() });
            m_detailTextLabel->setFrame({ x, content.height(), width, 0 });
            break;
        }
        const double textHeight = m_textLabel->font().lineHeight();
        const double detailHeight = m_detailTextLabel->font().lineHeight();
        // Title and subtitle are centred together as one block.
        const double top = (content.height() - textHeight - kSubtitleGap - detailHeight) / 2;
        m_textLabel->setFrame({ x, top, width, textHeight });
        m_detailTextLabel->setFrame({ x, top + textHeight + kSubtitleGap, width, detailHeight });
        break;
    }
    case TableViewCellStyleValue1: {
        const double textWidth = m_textLabel->sizeThatFits({}).width;
        const double detailWidth = m_detailTextLabel->sizeThatFits({}).width;
        double shownText = textWidth;
        // When both do not fit, the text shrinks but keeps at least half the width, and the detail
        // gets the rest at the right. Width 200, text 150, detail 80: text 110, detail 80; with
        // detail 150: text 100, detail 90.
        if (textWidth + kValue1Gap + detailWidth > width)
            shownText = std::max(width - kValue1Gap - detailWidth, width / 2);
        shownText = std::min(shownText, width);
        const double shownDetail = std::max(0.0, std::min(detailWidth, width - shownText - kValue1Gap));
        m_textLabel->setFrame({ x, 0, shownText, content.height() });
        m_detailTextLabel->setFrame({ x + width - shownDetail, 0, shownDetail, content.height() });
        break;
    }
    case TableViewCellStyleValue2: {
        const double column = std::min(kValue2Column, width);
        m_textLabel->setFrame({ x, 0, column, content.height() });
        // The detail label starts a gap after the text column and runs to the content's right
        // limit.
        const double detailX = x + column + kValue2Gap;
        m_detailTextLabel->setFrame({ detailX, 0, std::max(0.0, right - detailX), content.height() });
        break;
    }
    }
}

void TableViewCell::drawRect(cg::Context& context, const cg::Rect&)
{
    // Only the selection fill is drawn; the saved graphics state is restored when the guard leaves
    // scope.
    if (!showsSelection())
        return;
    auto guard = context.saveScope();
    context.setFillColor(m_selectionStyle == TableViewCellSelectionStyleBlue ? kBlueSelection : kGraySelection);
    context.fillRect(bounds());
}

}
