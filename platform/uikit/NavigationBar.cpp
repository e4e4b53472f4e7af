/*
 * Builds the navigation bar and keeps its subviews in step with its stack of navigation items. Any
 * change to the stack, or to a watched item or bar button item, runs rebuild. rebuild recreates
 * the item views, sets the title, prompt and back button from the top two items, and marks the bar
 * for layout. layoutSubviews then places the back button and left items from the left edge, the
 * right items from the right edge, and the title between them.
 */
#include "platform/uikit/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Context.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Toolbar.h"

namespace ui {

namespace {

// Space between the bar's edges and the outermost views.
constexpr double kSideMargin = 8;
// Space between neighbouring item views, and between the back button and the first left item.
constexpr double kItemGap = 6;

cg::Color defaultBarColor(BarStyle style)
{
    return style == BarStyleBlack ? cg::Color::white(0.1, 0.95) : cg::Color::white(0.97, 0.98);
}

// The back button's chevron, in the system blue.
ImagePtr backChevron()
{
    // Built once on first use and shared; if the bitmap context cannot be made, the null image is
    // what stays cached.
    static const ImagePtr chevron = [] {
        auto context = cg::Context::bitmapContext({ 13, 21 }, 2.0);
        if (!context)
            return ImagePtr {};
        context->setStrokeColor(cg::Color::rgba(0, 122.0 / 255, 1));
        context->setLineWidth(3);
        context->setLineCap(cg::LineCap::Round);
        context->setLineJoin(cg::LineJoin::Round);
        context->beginPath();
        context->moveToPoint({ 10, 2 });
        context->addLineToPoint({ 2, 10.5 });
        context->addLineToPoint({ 10, 19 });
        context->strokePath();
        return context->image();
    }();
    return chevron;
}

}

std::shared_ptr<NavigationBar> NavigationBar::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<NavigationBar> bar(new NavigationBar);
    bar->initializeWithFrame(frame);
    return bar;
}

std::shared_ptr<NavigationBar> NavigationBar::initWithCoder(const Coder& coder)
{
    std::shared_ptr<NavigationBar> bar(new NavigationBar);
    bar->initializeWithCoder(coder);
    return bar;
}

void NavigationBar::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    setOpaque(false);
    // Item views go in this content view, which follows the bar's size.
    m_contentView = View::initWithFrame(bounds());
    m_contentView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    addSubview(m_contentView);

    m_promptLabel = Label::init();
    m_promptLabel->setFont(cg::Font::systemFontOfSize(13));
    m_promptLabel->setTextAlignment(TextAlignmentCenter);
    m_promptLabel->setHidden(true);
    m_contentView->addSubview(m_promptLabel);

    m_titleLabel = Label::init();
    m_titleLabel->setFont(cg::Font::boldSystemFontOfSize(17));
    m_titleLabel->setTextAlignment(TextAlignmentCenter);
    m_contentView->addSubview(m_titleLabel);

    m_backButton = Button::buttonWithType(ButtonTypeSystem);
    m_backButton->setImage(backChevron(), ControlStateNormal);
    m_backButton->titleLabel()->setFont(cg::Font::systemFontOfSize(17));
    m_backButton->setContentEdgeInsets({ 0, 0, 0, 2 });
    m_backButton->setHidden(true);
    // sharedAs needs the bar to be held by a shared_ptr already, and initWithFrame does that
    // before calling here. The action holds the bar weakly, as the bar holds the button that keeps
    // the action.
    std::weak_ptr<NavigationBar> weakSelf = sharedAs<NavigationBar>();
    m_backButton->addAction([weakSelf](const std::shared_ptr<ns::Object>&) {
        if (auto self = weakSelf.lock(); self && self->m_onBack) {
            // The handler is copied before the call so it keeps running even if it replaces
            // m_onBack.
            auto handler = self->m_onBack;
            handler();
        }
    },
        ControlEventTouchUpInside);
    m_contentView->addSubview(m_backButton);
}

// MARK: Items

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool)
{
    // Items leaving the stack lose their change handler, so they no longer rebuild this bar. Every
    // item kept or added gets a fresh handler from watch.
    for (auto& old : m_items) {
        if (std::find(items.begin(), items.end(), old) == items.end())
            old->setChangeHandler({});
    }
    m_items = std::move(items);
    for (auto& item : m_items)
        watch(item);
    rebuild();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated)
{
    auto items = m_items;
    items.push_back(std::move(item));
    setItems(std::move(items), animated);
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool animated)
{
    if (m_items.empty())
        return nullptr;
    auto items = m_items;
    auto popped = items.back();
    items.pop_back();
    setItems(std::move(items), animated);
    return popped;
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const
{
    return m_items.empty() ? nullptr : m_items.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const
{
    // The back item is the one just below the top.
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
}

void NavigationBar::watch(const std::shared_ptr<NavigationItem>& item)
{
    std::weak_ptr<NavigationBar> weakSelf = sharedAs<NavigationBar>();
    item->setChangeHandler([weakSelf] {
        if (auto self = weakSelf.lock())
            self->rebuild();
    });
}

std::optional<std::string> NavigationBar::backButtonTitle() const
{
    auto top = topItem();
    auto back = backItem();
    // There is no back button without an item below the top, or when the top item hides it or
    // brings its own left items.
    if (!top || !back || top->hidesBackButton() || !top->leftBarButtonItems().empty())
        return std::nullopt;
    std::optional<std::string> title = back->title();
    // A back bar button item's title wins even when it is missing, so such an item with no title
    // shows "Back". Otherwise the back item's own title shows, and an empty or missing one also
    // becomes "Back".
    if (auto& item = back->backBarButtonItem())
        title = item->title();
    if (!title || title->empty())
        return "Back";
    return title;
}

std::shared_ptr<View> NavigationBar::makeItemView(const std::shared_ptr<BarButtonItem>& item)
{
    auto view = Toolbar::makeViewForItem(item, tintColor());
    if (view) {
        std::weak_ptr<NavigationBar> weakSelf = sharedAs<NavigationBar>();
        // Only items that got a view are watched; a change to any of them rebuilds the whole bar.
        item->setChangeHandler([weakSelf] {
            if (auto self = weakSelf.lock())
                self->rebuild();
        });
    }
    return view;
}

void NavigationBar::rebuild()
{
    auto top = topItem();
    for (auto& [item, view] : m_leftViews)
        view->removeFromSuperview();
    for (auto& [item, view] : m_rightViews)
        view->removeFromSuperview();
    m_leftViews.clear();
    m_rightViews.clear();
    // Once the item views are gone, the only extra subview left is the previous title view, so the
    // first one found is removed.
    for (auto& subview : m_contentView->subviews()) {
        if (subview != m_titleLabel && subview != m_promptLabel && subview != m_backButton) {
            subview->removeFromSuperview();
            break; // the previous title view
        }
    }

    m_titleLabel->setText(top && top->title() ? *top->title() : "");
    // A title view replaces the label rather than sitting beside it.
    m_titleLabel->setHidden(top && top->titleView());
    if (top && top->titleView())
        m_contentView->addSubview(top->titleView());
    bool hasPrompt = top && top->prompt();
    m_promptLabel->setText(hasPrompt ? *top->prompt() : "");
    m_promptLabel->setHidden(!hasPrompt);

    auto backTitle = backButtonTitle();
    m_backButton->setTitle(backTitle, ControlStateNormal);
    m_backButton->setHidden(!backTitle);

    if (top) {
        for (auto& item : top->leftBarButtonItems()) {
            if (auto view = makeItemView(item)) {
                m_contentView->addSubview(view);
                m_leftViews.emplace_back(item, view);
            }
        }
        for (auto& item : top->rightBarButtonItems()) {
            if (auto view = makeItemView(item)) {
                m_contentView->addSubview(view);
                m_rightViews.emplace_back(item, view);
            }
        }
    }
    setNeedsLayout();
    setNeedsDisplay();
    // The bar's height changes only when a prompt appears or goes, so only then is the handler
    // called. It is copied first, for the same reason as the back action.
    if (hasPrompt != m_hadPrompt) {
        m_hadPrompt = hasPrompt;
        if (m_onHeightChange) {
            auto handler = m_onHeightChange;
            handler();
        }
    }
}

std::shared_ptr<View> NavigationBar::viewForItem(const BarButtonItem* item) const
{
    for (auto* views : { &m_leftViews, &m_rightViews }) {
        for (auto& [weakItem, view] : *views) {
            if (weakItem.lock().get() == item)
                return view;
        }
    }
    return nullptr;
}

// MARK: Look

void NavigationBar::setBarStyle(BarStyle style)
{
    m_barStyle = style;
    // Black bars take white title and prompt text; every other style takes black.
    m_titleLabel->setTextColor(style == BarStyleBlack ? cg::Color::whiteColor() : cg::Color::blackColor());
    m_promptLabel->setTextColor(style == BarStyleBlack ? cg::Color::whiteColor() : cg::Color::blackColor());
    setNeedsDisplay();
}

void NavigationBar::setBarTintColor(std::optional<cg::Color> color)
{
    m_barTintColor = std::move(color);
    setNeedsDisplay();
}

double NavigationBar::heightForOrientation(InterfaceOrientation orientation) const
{
    // A prompt adds its height on top of the bar height for either orientation.
    double height = isLandscape(orientation) ? kNavigationBarLandscapeHeight : kNavigationBarHeight;
    auto top = topItem();
    if (top && top->prompt())
        height += kNavigationBarPromptHeight;
    return height;
}

cg::Size NavigationBar::sizeThatFits(cg::Size size) const
{
    return { size.width, heightForOrientation(InterfaceOrientationPortrait) };
}

void NavigationBar::layoutSubviews()
{
    cg::Rect bar = bounds();
    double promptHeight = m_promptLabel->isHidden() ? 0 : kNavigationBarPromptHeight;
    // The prompt sits 6 points below the top, with 8 points taken from its band. The rest of the
    // bar is the row that the items and the title share.
    m_promptLabel->setFrame({ bar.minX() + kSideMargin, bar.minY() + 6, bar.size.width - 2 * kSideMargin, promptHeight - 8 });
    cg::Rect row { bar.minX(), bar.minY() + promptHeight, bar.size.width, bar.size.height - promptHeight };

    // Uses the view's own frame size when it has one, else its fitting size. The height is capped
    // to the row, and the view is centred in the row on whole points. Returns the width used.
    auto place = [&](const std::shared_ptr<View>& view, double x) {
        cg::Size size = view->frame().size;
        if (size.width <= 0 || size.height <= 0)
            size = view->sizeThatFits({});
        size.height = std::min(size.height, row.size.height);
        view->setFrame({ x, std::round(row.midY() - size.height / 2), size.width, size.height });
        return size.width;
    };

    double left = row.minX() + kSideMargin;
    if (!m_backButton->isHidden()) {
        cg::Size size = m_backButton->sizeThatFits({});
        // The back button gets at most a third of the bar's width.
        m_backButton->setFrame({ left, std::round(row.midY() - size.height / 2), std::min(size.width, row.size.width / 3), size.height });
        left += m_backButton->frame().size.width + kItemGap;
    }
    for (auto& [item, view] : m_leftViews)
        left += place(view, left) + kItemGap;
    double right = row.maxX() - kSideMargin;
    // Right items go inward from the right edge, so the first one listed is the rightmost.
    for (auto& [item, view] : m_rightViews) {
        double width = view->frame().size.width > 0 ? view->frame().size.width : view->sizeThatFits({}).width;
        right -= width;
        place(view, right);
        right -= kItemGap;
    }

    // The title is centred on the bar when it fits between the items, else in the room left.
    std::shared_ptr<View> title = m_titleLabel;
    // The title is the last content subview that is not one of the labels, the back button or an
    // item view, which is the top item's title view when it has one.
    for (auto& subview : m_contentView->subviews()) {
        if (subview != m_titleLabel && subview != m_promptLabel && subview != m_backButton
            && std::none_of(m_leftViews.begin(), m_leftViews.end(), [&](auto& entry) { return entry.second == subview; })
            && std::none_of(m_rightViews.begin(), m_rightViews.end(), [&](auto& entry) { return entry.second == subview; }))
            title = subview;
    }
    cg::Size titleSize = title == m_titleLabel ? m_titleLabel->sizeThatFits({}) : title->frame().size;
    double room = std::max(0.0, right - left);
    titleSize.width = std::min(std::ceil(titleSize.width), room);
    titleSize.height = std::min(std::ceil(titleSize.height), row.size.height);
    double x = row.midX() - titleSize.width / 2;
    // For example, take a row from 0 to 320 with the left items ending at 100 and the right items
    // starting at 260. A title 100 wide centres at x 110. If the left side ends at 150 instead,
    // the clamp moves the title to 150. A title 200 wide is cut to the 160 of room and set at 100.
    x = std::clamp(x, left, std::max(left, right - titleSize.width));
    title->setFrame({ std::round(x), std::round(row.midY() - titleSize.height / 2), titleSize.width, titleSize.height });
}

void NavigationBar::drawRect(cg::Context& context, const cg::Rect&)
{
    // The bar's colour reaches up under the status bar.
    double above = std::max(0.0, frame().origin.y);
    // A bar at y 20 extends its fill 20 points above its bounds.
    cg::Rect area { bounds().minX(), bounds().minY() - above, bounds().size.width, bounds().size.height + above };
    // A background colour wins over the tint, and the tint over the style's default. With a
    // background colour, only the strip above the bounds is filled here.
    context.setFillColor(backgroundColor().value_or(m_barTintColor.value_or(defaultBarColor(m_barStyle))));
    context.fillRect(backgroundColor() ? cg::Rect { area.minX(), area.minY(), area.size.width, above } : area);
    // A half-point light-grey line marks the bar's bottom edge.
    context.setFillColor(cg::Color::white(0.7));
    context.fillRect({ bounds().minX(), bounds().maxY() - 0.5, bounds().size.width, 0.5 });
}

}
