#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/uikit/View.h"

namespace ui {

// A bar of items, left to right: buttons for titled and image items, custom views as they are,
// fixed spaces by their width, and flexible spaces sharing what is left over.
class Toolbar : public View {
public:
    static std::shared_ptr<Toolbar> init() { return initWithFrame({}); }
    static std::shared_ptr<Toolbar> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<Toolbar> initWithCoder(const Coder& coder);

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);

    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    const std::optional<cg::Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<cg::Color> color);

    // The view that shows an item (empty for spaces and items not on the bar).
    std::shared_ptr<View> viewForItem(const BarButtonItem* item) const;

    cg::Size sizeThatFits(cg::Size size) const override;
    void layoutSubviews() override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

    // The view a bar makes for an item: its custom view, or a button that sends its action.
    static std::shared_ptr<View> makeViewForItem(const std::shared_ptr<BarButtonItem>& item, const cg::Color& tint);
    // Updates a button made by makeViewForItem after the item changed.
    static void updateViewForItem(const std::shared_ptr<View>& view, const BarButtonItem& item, const cg::Color& tint);

protected:
    Toolbar() = default;
    void initializeWithFrame(const cg::Rect& frame) override;

private:
    void rebuild();

    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::vector<std::shared_ptr<View>> m_itemViews; // parallel to m_items; empty for spaces
    BarStyle m_barStyle = BarStyleDefault;
    std::optional<cg::Color> m_barTintColor;
};

}
