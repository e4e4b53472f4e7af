/*
 * Holds what a navigation bar shows for one controller; each setter stores its value and then
 * calls changed, which runs the single handler the bar installs. Single-item setters store a
 * one-element list, or an empty one for null, and the single-item getters return the list's first
 * element. The animated overloads forward to the plain setters.
 */
#include "platform/uikit/NavigationItem.h"

#include "platform/uikit/BarButtonItem.h"

namespace ui {

std::shared_ptr<NavigationItem> NavigationItem::initWithTitle(std::optional<std::string> title)
{
    // The title is stored directly without changed(), since a new item has no handler yet.
    std::shared_ptr<NavigationItem> item(new NavigationItem);
    item->m_title = std::move(title);
    return item;
}

void NavigationItem::setTitle(std::optional<std::string> title)
{
    m_title = std::move(title);
    changed();
}

void NavigationItem::setPrompt(std::optional<std::string> prompt)
{
    m_prompt = std::move(prompt);
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view)
{
    m_titleView = std::move(view);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool)
{
    setHidesBackButton(hides);
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    m_backBarButtonItem = std::move(item);
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const
{
    // Returns null when there are no left items.
    return m_leftItems.empty() ? nullptr : m_leftItems.front();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    // A null item clears all left items rather than storing a null entry.
    setLeftBarButtonItems(item ? std::vector { std::move(item) } : std::vector<std::shared_ptr<BarButtonItem>> {});
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool)
{
    setLeftBarButtonItem(std::move(item));
}

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    m_leftItems = std::move(items);
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const
{
    return m_rightItems.empty() ? nullptr : m_rightItems.front();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    setRightBarButtonItems(item ? std::vector { std::move(item) } : std::vector<std::shared_ptr<BarButtonItem>> {});
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool)
{
    setRightBarButtonItem(std::move(item));
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    m_rightItems = std::move(items);
    changed();
}

void NavigationItem::changed()
{
    if (m_onChange) {
        // The handler is copied before it runs, so it can replace or clear itself through
        // setChangeHandler without destroying the function that is executing.
        auto handler = m_onChange;
        handler();
    }
}

}
