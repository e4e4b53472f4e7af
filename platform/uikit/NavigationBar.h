#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/uikit/View.h"

namespace ui {

// The bar at the top of a navigation controller: it shows the top item's title (or title view)
// centred, its prompt in a line above (the bar is then 30 points taller), its left and right
// items, and a back button titled after the item below (its back item's title, else its title,
// else "Back") unless the top item hides it or has left items. A tap on the back button asks
// the bar's owner to go back. Views added to the bar lie above all of that.
class NavigationBar : public View {
public:
    static std::shared_ptr<NavigationBar> init() { return initWithFrame({}); }
    static std::shared_ptr<NavigationBar> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<NavigationBar> initWithCoder(const Coder& coder);

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated);
    std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;

    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    const std::optional<cg::Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<cg::Color> color);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }

    // What the back button says, empty when no back button shows.
    std::optional<std::string> backButtonTitle() const;
    // The bar's own controls, for the driver and the tests.
    std::shared_ptr<Button> backButton() const { return m_backButton; }
    std::shared_ptr<Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<Label> promptLabel() const { return m_promptLabel; }
    // The button that shows an item (empty when the item is not shown).
    std::shared_ptr<View> viewForItem(const BarButtonItem* item) const;

    // The height for the current items in an orientation's bar (44 or 32, plus 30 with a prompt).
    double heightForOrientation(InterfaceOrientation orientation) const;
    cg::Size sizeThatFits(cg::Size size) const override;

    // Called when the back button is tapped (the navigation controller pops).
    void setBackHandler(std::function<void()> handler) { m_onBack = std::move(handler); }
    // Called when the bar's height needs change (a prompt came or went).
    void setHeightChangeHandler(std::function<void()> handler) { m_onHeightChange = std::move(handler); }

    void layoutSubviews() override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

protected:
    NavigationBar() = default;
    void initializeWithFrame(const cg::Rect& frame) override;

private:
    void rebuild();
    void watch(const std::shared_ptr<NavigationItem>& item);
    std::shared_ptr<View> makeItemView(const std::shared_ptr<BarButtonItem>& item);

    std::vector<std::shared_ptr<NavigationItem>> m_items;
    BarStyle m_barStyle = BarStyleDefault;
    std::optional<cg::Color> m_barTintColor;
    bool m_translucent = true;
    std::shared_ptr<View> m_contentView; // the bar's own controls, below any added view
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_promptLabel;
    std::shared_ptr<Button> m_backButton;
    std::vector<std::pair<std::weak_ptr<BarButtonItem>, std::shared_ptr<View>>> m_leftViews;
    std::vector<std::pair<std::weak_ptr<BarButtonItem>, std::shared_ptr<View>>> m_rightViews;
    std::function<void()> m_onBack;
    std::function<void()> m_onHeightChange;
    bool m_hadPrompt = false;
};

}
