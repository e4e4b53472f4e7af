#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/uikit/Forward.h"

namespace ui {

// What a navigation bar shows for one controller: title (or a title view), prompt, back button
// (hidden or not; the back item of the controller below titles it) and left and right items.
// The bar that shows the item hears of its changes. Main thread only.
class NavigationItem : public ns::Object {
public:
    static std::shared_ptr<NavigationItem> initWithTitle(std::optional<std::string> title);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& prompt() const { return m_prompt; }
    void setPrompt(std::optional<std::string> prompt);
    const std::shared_ptr<View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View> view);

    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);
    void setHidesBackButton(bool hides, bool animated);
    // The item that a controller above this one shows as its back button.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return m_backBarButtonItem; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated);
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return m_leftItems; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return m_rightItems; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);

    // The bar showing the item is told of changes through this (set by the bar).
    void setChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

protected:
    NavigationItem() = default;

private:
    void changed();

    std::optional<std::string> m_title;
    std::optional<std::string> m_prompt;
    std::shared_ptr<View> m_titleView;
    bool m_hidesBackButton = false;
    std::shared_ptr<BarButtonItem> m_backBarButtonItem;
    std::vector<std::shared_ptr<BarButtonItem>> m_leftItems;
    std::vector<std::shared_ptr<BarButtonItem>> m_rightItems;
    std::function<void()> m_onChange;
};

}
