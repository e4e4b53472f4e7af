/*
 * Creates bar button items from a title, an image, a system item or a custom view, and keeps their
 * properties. Every setter but setAction stores the value and then runs the change handler, so
 * whatever shows the item can update. sendAction delivers the action only while the item is
 * enabled.
 */
#include "platform/uikit/BarButtonItem.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::initWithTitle(std::string title, BarButtonItemStyle style, std::optional<TargetAction> action)
{
    std::shared_ptr<BarButtonItem> item(new BarButtonItem);
    item->m_title = std::move(title);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithImage(ImagePtr image, BarButtonItemStyle style, std::optional<TargetAction> action)
{
    std::shared_ptr<BarButtonItem> item(new BarButtonItem);
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithBarButtonSystemItem(BarButtonSystemItem systemItem, std::optional<TargetAction> action)
{
    std::shared_ptr<BarButtonItem> item(new BarButtonItem);
    item->m_systemItem = systemItem;
    // Only the Done system item gets the Done style; every other system item is bordered.
    item->m_style = systemItem == BarButtonSystemItemDone ? BarButtonItemStyleDone : BarButtonItemStyleBordered;
    auto title = titleForSystemItem(systemItem);
    // A system item with no title in the table keeps no title at all.
    if (!title.empty())
        item->m_title = title;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithCustomView(std::shared_ptr<View> view)
{
    std::shared_ptr<BarButtonItem> item(new BarButtonItem);
    item->m_customView = std::move(view);
    return item;
}

std::string BarButtonItem::titleForSystemItem(BarButtonSystemItem item)
{
    // Items not listed here give an empty string.
    switch (item) {
    case BarButtonSystemItemDone:
        return "Done";
    case BarButtonSystemItemCancel:
        return "Cancel";
    case BarButtonSystemItemEdit:
        return "Edit";
    case BarButtonSystemItemSave:
        return "Save";
    case BarButtonSystemItemUndo:
        return "Undo";
    case BarButtonSystemItemRedo:
        return "Redo";
    case BarButtonSystemItemAdd:
        return "+";
    case BarButtonSystemItemRefresh:
        return "\u21BB";
    case BarButtonSystemItemStop:
        return "\u2715";
    case BarButtonSystemItemPlay:
        return "\u25B6";
    case BarButtonSystemItemPause:
        return "\u275A\u275A";
    case BarButtonSystemItemRewind:
        return "\u25C0\u25C0";
    case BarButtonSystemItemFastForward:
        return "\u25B6\u25B6";
    case BarButtonSystemItemReply:
        return "\u21A9";
    default:
        return {};
    }
}

void BarButtonItem::setTitle(std::optional<std::string> title)
{
    m_title = std::move(title);
    changed();
}

void BarButtonItem::setImage(ImagePtr image)
{
    m_image = std::move(image);
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style)
{
    m_style = style;
    changed();
}

void BarButtonItem::setWidth(double width)
{
    m_width = width;
    changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
}

void BarButtonItem::setTintColor(std::optional<cg::Color> color)
{
    m_tintColor = std::move(color);
    changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view)
{
    m_customView = std::move(view);
    changed();
}

void BarButtonItem::setAction(std::optional<TargetAction> action)
{
    // Changing the action does not run the change handler.
    m_action = std::move(action);
}

void BarButtonItem::sendAction()
{
    // Disabled or without an action, nothing is sent.
    if (!m_enabled || !m_action)
        return;
    // The copy keeps the action being sent alive even if setAction replaces the stored one during
    // the send.
    auto action = *m_action; // the action may replace itself
    action.send(shared_from_this());
}

void BarButtonItem::changed()
{
    if (m_onChange) {
        // Copied so that the handler can replace or clear the stored handler while it runs.
        auto handler = m_onChange;
        handler();
    }
}

}
