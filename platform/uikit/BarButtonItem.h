#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/uikit/Forward.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/TargetAction.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {

// A button of a navigation bar or a toolbar: a title or an image, a system item (flexible or
// fixed space among them) or a custom view, with one target-action (the item is the sender).
// The bar that shows the item makes the button; it hears of the item's changes. Main thread only.
class BarButtonItem : public ns::Object {
public:
    template<typename T, typename Method>
    static std::shared_ptr<BarButtonItem> initWithTitle(std::string title, BarButtonItemStyle style,
        const std::shared_ptr<T>& target, Method method)
    {
        return initWithTitle(std::move(title), style, TargetAction::member(target, method));
    }
    static std::shared_ptr<BarButtonItem> initWithTitle(std::string title, BarButtonItemStyle style,
        std::optional<TargetAction> action = std::nullopt);
    template<typename T, typename Method>
    static std::shared_ptr<BarButtonItem> initWithImage(ImagePtr image, BarButtonItemStyle style,
        const std::shared_ptr<T>& target, Method method)
    {
        return initWithImage(std::move(image), style, TargetAction::member(target, method));
    }
    static std::shared_ptr<BarButtonItem> initWithImage(ImagePtr image, BarButtonItemStyle style,
        std::optional<TargetAction> action = std::nullopt);
    template<typename T, typename Method>
    static std::shared_ptr<BarButtonItem> initWithBarButtonSystemItem(BarButtonSystemItem item,
        const std::shared_ptr<T>& target, Method method)
    {
        return initWithBarButtonSystemItem(item, TargetAction::member(target, method));
    }
    static std::shared_ptr<BarButtonItem> initWithBarButtonSystemItem(BarButtonSystemItem item,
        std::optional<TargetAction> action = std::nullopt);
    static std::shared_ptr<BarButtonItem> initWithCustomView(std::shared_ptr<View> view);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);
    const ImagePtr& image() const { return m_image; }
    void setImage(ImagePtr image);
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style);
    std::optional<BarButtonSystemItem> systemItem() const { return m_systemItem; }
    bool isFlexibleSpace() const { return m_systemItem == BarButtonSystemItemFlexibleSpace; }
    bool isFixedSpace() const { return m_systemItem == BarButtonSystemItemFixedSpace; }
    // The width of a fixed space, or of the button (0: as wide as its content).
    double width() const { return m_width; }
    void setWidth(double width);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    const std::optional<cg::Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<cg::Color> color);
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view);

    // The one action; replaces the previous one.
    template<typename T, typename Method>
    void setTarget(const std::shared_ptr<T>& target, Method method)
    {
        setAction(TargetAction::member(target, method));
    }
    void setAction(std::optional<TargetAction> action);
    const void* target() const { return m_action ? m_action->target() : nullptr; }
    bool hasAction() const { return m_action.has_value(); }

    // What a tap on the item's button does: sends the action with the item as sender.
    void sendAction();

    // The text a system item shows ("Done", "Cancel", "+", a glyph for the icons); empty for spaces.
    static std::string titleForSystemItem(BarButtonSystemItem item);

    // The bar showing the item is told of changes through this (set by the bar).
    void setChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

protected:
    BarButtonItem() = default;

private:
    void changed();

    std::optional<std::string> m_title;
    ImagePtr m_image;
    BarButtonItemStyle m_style = BarButtonItemStylePlain;
    std::optional<BarButtonSystemItem> m_systemItem;
    double m_width = 0;
    bool m_enabled = true;
    long m_tag = 0;
    std::optional<cg::Color> m_tintColor;
    std::shared_ptr<View> m_customView;
    std::optional<TargetAction> m_action;
    std::function<void()> m_onChange;
};

}
