/*
 * Lays a row of bar button items across the toolbar. For each item it makes a view (the item's
 * custom view, a system button wired to the item's action, or nothing for spaces) and keeps these
 * views in a list parallel to the items. layoutSubviews places them between fixed edge margins
 * with a gap between items, and flexible spaces share the width left over. setItems gives every
 * item a change handler that calls rebuild, so any item change discards and recreates all item
 * views and then asks for layout and display. drawRect fills the bar colour unless a background
 * colour is set, and draws a thin line along the top edge.
 */
#include "platform/uikit/Toolbar.h"

#include <algorithm>

#include "platform/graphics/Context.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"

namespace ui {

namespace {

// Kept clear at both the left and right ends of the bounds.
constexpr double kEdgeMargin = 12;
// Added before every item that is not a flexible space, except the item at index 0, both when
// measuring and when placing.
constexpr double kItemGap = 10;
// Added on each side of a button's fitted width when the item gives no width of its own.
constexpr double kButtonPadding = 4;

// Fill used when no bar tint is set: a nearly opaque dark grey for BarStyleBlack and a very light
// grey for any other style.
cg::Color defaultBarColor(BarStyle style)
{
    return style == BarStyleBlack ? cg::Color::white(0.1, 0.95) : cg::Color::white(0.97, 0.98);
}

}

// The object is built first and initialised after, through the virtual initialiser, because a
// constructor cannot reach overrides such as Toolbar::initializeWithFrame.
std::shared_ptr<Toolbar> Toolbar::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<Toolbar> toolbar(new Toolbar);
    toolbar->initializeWithFrame(frame);
    return toolbar;
}

std::shared_ptr<Toolbar> Toolbar::initWithCoder(const Coder& coder)
{
    std::shared_ptr<Toolbar> toolbar(new Toolbar);
    toolbar->initializeWithCoder(coder);
    return toolbar;
}

// Not opaque because both default bar fills have an alpha below 1.
void Toolbar::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    setOpaque(false);
}

// A custom view is returned as it is, with no tint or size applied. Spaces get no view, and
// rebuild stores that empty entry so indices stay parallel to the items.
std::shared_ptr<View> Toolbar::makeViewForItem(const std::shared_ptr<BarButtonItem>& item, const cg::Color& tint)
{
    if (item->customView())
        return item->customView();
    if (item->isFlexibleSpace() || item->isFixedSpace())
        return nullptr;
    auto button = Button::buttonWithType(ButtonTypeSystem);
    // The button's action does not own the item, so once the item is freed a tap does nothing.
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addAction([weakItem](const std::shared_ptr<ns::Object>&) {
        if (auto item = weakItem.lock())
            item->sendAction();
    },
        ControlEventTouchUpInside);
    updateViewForItem(button, *item, tint);
    return button;
}

void Toolbar::updateViewForItem(const std::shared_ptr<View>& view, const BarButtonItem& item, const cg::Color& tint)
{
    // Does nothing for views that are not buttons, or for the item's own custom view even when
    // that view is a Button, so custom buttons keep their own setup.
    auto button = std::dynamic_pointer_cast<Button>(view);
    if (!button || view == item.customView())
        return;
    // An image takes precedence: when the item has one, the title is cleared.
    button->setTitle(item.image() ? std::nullopt : item.title(), ControlStateNormal);
    button->setImage(item.image(), ControlStateNormal);
    button->titleLabel()->setFont(item.style() == BarButtonItemStyleDone ? cg::Font::boldSystemFontOfSize(17) : cg::Font::systemFontOfSize(17));
    // A tint set on the item overrides the bar's tint.
    button->setTintColor(item.tintColor().value_or(tint));
    button->setEnabled(item.isEnabled());
    button->setTag(item.tag());
    // Example: a fitted size of 40×22 on an item with no width gives a frame of 48×30, since the
    // height is at least 30. The origin is kept, and layoutSubviews positions the button later.
    cg::Size size = button->sizeThatFits({});
    double width = item.width() > 0 ? item.width() : size.width + 2 * kButtonPadding;
    button->setFrame({ button->frame().origin, { width, std::max(size.height, 30.0) } });
}

// The animated flag is ignored. Items that leave the list lose their handler so they stop
// rebuilding this bar; items that stay get a fresh handler below. Each handler holds the bar
// weakly, so items do not keep it alive.
void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    for (auto& old : m_items) {
        if (std::find(items.begin(), items.end(), old) == items.end())
            old->setChangeHandler({});
    }
    m_items = std::move(items);
    std::weak_ptr<Toolbar> weakSelf = sharedAs<Toolbar>();
    for (auto& item : m_items) {
        item->setChangeHandler([weakSelf] {
            if (auto self = weakSelf.lock())
                self->rebuild();
        });
    }
    rebuild();
}

// Every item view is thrown away and made again, so anything set directly on a button is lost at
// the next item change. The bar's tint is read once, at the time of this call.
void Toolbar::rebuild()
{
    for (auto& view : m_itemViews) {
        if (view)
            view->removeFromSuperview();
    }
    m_itemViews.clear();
    for (auto& item : m_items) {
        auto view = makeViewForItem(item, tintColor());
        if (view)
            addSubview(view);
        // Empty entries are pushed too, which keeps m_itemViews index-aligned with m_items.
        m_itemViews.push_back(view);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Items are matched by pointer identity. The result is empty for items not on the bar and for
// spaces.
std::shared_ptr<View> Toolbar::viewForItem(const BarButtonItem* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return m_itemViews[i];
    }
    return nullptr;
}

void Toolbar::setBarStyle(BarStyle style)
{
    m_barStyle = style;
    setNeedsDisplay();
}

void Toolbar::setBarTintColor(std::optional<cg::Color> color)
{
    m_barTintColor = std::move(color);
    setNeedsDisplay();
}

cg::Size Toolbar::sizeThatFits(cg::Size size) const
{
    // The height is always 44, whatever the width; the width passes through unchanged.
    return { size.width, 44 };
}

// Example: a width of 320 with items [button 48, flexible, button 60] gives available = 296 and
// fixed = 48 + 10 + 60 = 118, so the flexible space is 178 wide. The buttons land at x 12–60 and
// 248–308. When the fixed parts need more than the available room, flexible spaces get 0 and the
// items run past the right margin.
void Toolbar::layoutSubviews()
{
    // Widths of the fixed parts; what is left is shared by the flexible spaces.
    double fixed = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isFlexibleSpace()) {
            ++flexible;
            continue;
        }
        // Fixed spaces have no view, so their own width counts instead.
        fixed += m_itemViews[i] ? m_itemViews[i]->frame().size.width : m_items[i]->width();
        if (i > 0)
            fixed += kItemGap;
    }
    double available = bounds().size.width - 2 * kEdgeMargin;
    double flexibleWidth = flexible ? std::max(0.0, (available - fixed) / flexible) : 0;
    double x = bounds().minX() + kEdgeMargin;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isFlexibleSpace()) {
            x += flexibleWidth;
            continue;
        }
        if (i > 0)
            x += kItemGap;
        if (auto& view = m_itemViews[i]) {
            cg::Size size = view->frame().size;
            // Each view keeps its size and is centred vertically in the bounds.
            view->setFrame({ x, bounds().midY() - size.height / 2, size.width, size.height });
            x += size.width;
        } else {
            x += m_items[i]->width();
        }
    }
}

void Toolbar::drawRect(cg::Context& context, const cg::Rect&)
{
    // When a background colour is set, drawRect skips the fill and lets View draw that colour
    // before drawRect runs.
    if (!backgroundColor()) {
        context.setFillColor(m_barTintColor.value_or(defaultBarColor(m_barStyle)));
        context.fillRect(bounds());
    }
    context.setFillColor(cg::Color::white(0.7));
    context.fillRect({ bounds().minX(), bounds().minY(), bounds().size.width, 0.5 });
}

}
