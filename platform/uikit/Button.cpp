/*
 * Builds a button from a frame, a type or an interface file, and keeps per-state title, title
 * colour, image and background image in m_content. The current state's values are mirrored into a
 * label and an image view. Every setter writes the map and calls updateContent, which reads back
 * through lookup, sets text, colour, visibility and alpha, and then asks for layout and display.
 * stateDidChange runs the same refresh when the control state changes. layoutSubviews centres
 * image and title together inside the inset bounds, sizeThatFits adds up their sizes and the
 * insets, and drawRect paints only the background image.
 */
#include "platform/uikit/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Context.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"

namespace ui {

namespace {

// lookup uses this test to decide whether a member is set, so a state entry that holds nullopt or
// a null image does not block the fallback to another state.
template<typename T>
bool isSet(const std::optional<T>& value)
{
    return value.has_value();
}

bool isSet(const ImagePtr& image)
{
    return image != nullptr;
}

// The states an interface file may name.
const std::vector<std::pair<std::string_view, ControlState>>& stateNames()
{
    // Built once, on the first call; its order is the order in which decodePerState applies
    // states, normal first.
    static const std::vector<std::pair<std::string_view, ControlState>> names = {
        { "normal", ControlStateNormal },
        { "highlighted", ControlStateHighlighted },
        { "disabled", ControlStateDisabled },
        { "selected", ControlStateSelected },
    };
    return names;
}

// Reads a per-state property: one value for the normal state, or {"normal": ..., ...}.
template<typename Read>
void decodePerState(const Coder& coder, std::string_view key, Read read)
{
    // An absent key leaves every state untouched, and read is never called.
    if (!coder.containsValueForKey(key))
        return;
    const auto& value = coder.decodeObjectForKey(key);
    // A value counts as per-state only if it is a dictionary with at least one state name as a
    // key, so an image dictionary such as {"name": "icon"} is read whole as the normal state's
    // value. Example: {"normal": "Play", "selected": "Pause"} gives two reads, while "Play" gives
    // one read, for normal.
    bool perState = value.isDictionary() && std::any_of(stateNames().begin(), stateNames().end(), [&](auto& entry) {
        return !value[std::string(entry.first)].isNull();
    });
    if (!perState) {
        read(value, ControlStateNormal);
        return;
    }
    // In a per-state dictionary, keys other than the four state names are ignored.
    for (auto& [name, state] : stateNames()) {
        const auto& entry = value[std::string(name)];
        if (!entry.isNull())
            read(entry, state);
    }
}

}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type)
{
    std::shared_ptr<Button> button(new Button);
    // The type is set before initializeWithFrame so that the first updateContent, run from
    // makeContentViews, already chooses colours and alpha for this type.
    button->m_buttonType = type;
    button->initializeWithFrame({});
    return button;
}

std::shared_ptr<Button> Button::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<Button> button(new Button);
    button->initializeWithFrame(frame);
    return button;
}

std::shared_ptr<Button> Button::initWithCoder(const Coder& coder)
{
    std::shared_ptr<Button> button(new Button);
    button->initializeWithCoder(coder);
    return button;
}

void Button::initializeWithFrame(const cg::Rect& frame)
{
    Control::initializeWithFrame(frame);
    setOpaque(false);
    // The label and image view are made only after the base initialisation, so any updateContent
    // call before this point returns early.
    makeContentViews();
}

void Button::initializeWithCoder(const Coder& coder)
{
    // The type is read before the base class decodes, so anything the base initialisation triggers
    // already sees it; the value is either the name's index in this list or a raw number.
    if (auto type = coder.decodeEnumForKey("buttonType", { "custom", "system", "detailDisclosure", "infoLight", "infoDark", "contactAdd" }))
        m_buttonType = static_cast<ButtonType>(*type);
    Control::initializeWithCoder(coder);
    // Per-state properties are applied after Control's own keys. A value of the wrong kind is
    // logged with its key and skipped, and the other states keep what was read for them.
    decodePerState(coder, "title", [&](const ns::Value& value, ControlState state) {
        if (auto* text = value.asString())
            setTitle(*text, state);
        else
            coder.reportInvalid("title");
    });
    decodePerState(coder, "titleColor", [&](const ns::Value& value, ControlState state) {
        if (auto color = Coder::decodeColor(value))
            setTitleColor(*color, state);
        else
            coder.reportInvalid("titleColor");
    });
    decodePerState(coder, "image", [&](const ns::Value& value, ControlState state) {
        if (auto image = Coder::decodeImage(value))
            setImage(image, state);
        else
            coder.reportInvalid("image");
    });
    decodePerState(coder, "backgroundImage", [&](const ns::Value& value, ControlState state) {
        if (auto image = Coder::decodeImage(value))
            setBackgroundImage(image, state);
        else
            coder.reportInvalid("backgroundImage");
    });
    // A font given only as "fontSize" is found as well, through decodeFontForKey's fallback.
    if (auto font = coder.decodeFontForKey("font"))
        m_titleLabel->setFont(*font);
    if (auto insets = coder.decodeEdgeInsetsForKey("contentEdgeInsets"))
        setContentEdgeInsets(*insets);
}

void Button::makeContentViews()
{
    m_imageView = ImageView::init();
    // Both subviews start hidden; updateContent shows each one only when the current state has an
    // image or a non-empty title.
    m_imageView->setContentMode(ViewContentModeCenter);
    m_imageView->setHidden(true);
    addSubview(m_imageView);
    m_titleLabel = Label::init();
    // These are defaults; a font read from an interface file, or one set later through
    // titleLabel(), overrides them.
    m_titleLabel->setFont(cg::Font::systemFontOfSize(15));
    m_titleLabel->setTextAlignment(TextAlignmentCenter);
    m_titleLabel->setLineBreakMode(LineBreakByTruncatingMiddle);
    m_titleLabel->setHidden(true);
    addSubview(m_titleLabel);
    updateContent();
}

template<typename Member>
const Member* Button::lookup(ControlState state, Member StateContent::*member) const
{
    auto it = m_content.find(state);
    // First choice is the exact state's own entry, if that member is set there.
    if (it != m_content.end() && isSet(it->second.*member))
        return &(it->second.*member);
    // A combined state falls back to its highlighted, then disabled, then selected part.
    for (ControlState part : { ControlStateHighlighted, ControlStateDisabled, ControlStateSelected }) {
        // The check state != part stops a plain state from looking at itself again. Example: for
        // highlighted|selected with no title of its own, the highlighted entry is tried, then the
        // selected one, then normal; a lone selected state with no entry goes straight to normal.
        if ((state & part) && state != part) {
            auto partial = m_content.find(part);
            if (partial != m_content.end() && isSet(partial->second.*member))
                return &(partial->second.*member);
        }
    }
    auto normal = m_content.find(ControlStateNormal);
    if (normal != m_content.end() && isSet(normal->second.*member))
        return &(normal->second.*member);
    // Null when no state in the chain sets the member; the accessors turn this into nullopt or
    // nullptr.
    return nullptr;
}

void Button::setTitle(std::optional<std::string> title, ControlState state)
{
    // operator[] creates the state's entry even when the value is nullopt. lookup skips unset
    // members, but updateContent's count checks still see that the entry exists.
    m_content[state].title = std::move(title);
    updateContent();
}

std::optional<std::string> Button::titleForState(ControlState state) const
{
    auto* title = lookup(state, &StateContent::title);
    return title ? *title : std::nullopt;
}

void Button::setTitleColor(std::optional<cg::Color> color, ControlState state)
{
    m_content[state].titleColor = std::move(color);
    updateContent();
}

std::optional<cg::Color> Button::titleColorForState(ControlState state) const
{
    auto* color = lookup(state, &StateContent::titleColor);
    return color ? *color : std::nullopt;
}

void Button::setImage(ImagePtr image, ControlState state)
{
    m_content[state].image = std::move(image);
    updateContent();
}

ImagePtr Button::imageForState(ControlState state) const
{
    auto* image = lookup(state, &StateContent::image);
    return image ? *image : nullptr;
}

void Button::setBackgroundImage(ImagePtr image, ControlState state)
{
    m_content[state].backgroundImage = std::move(image);
    updateContent();
}

ImagePtr Button::backgroundImageForState(ControlState state) const
{
    auto* image = lookup(state, &StateContent::backgroundImage);
    return image ? *image : nullptr;
}

std::optional<std::string> Button::currentTitle() const
{
    return titleForState(state());
}

cg::Color Button::currentTitleColor() const
{
    // The order is: a colour set for this state or its fallback, then white for a custom button,
    // then 0.56 grey for a disabled non-custom button, and otherwise the tint colour.
    if (auto color = titleColorForState(state()))
        return *color;
    if (m_buttonType == ButtonTypeCustom)
        return cg::Color::whiteColor();
    if (!isEnabled())
        return cg::Color::white(0.56);
    return tintColor();
}

ImagePtr Button::currentImage() const
{
    return imageForState(state());
}

ImagePtr Button::currentBackgroundImage() const
{
    return backgroundImageForState(state());
}

void Button::setContentEdgeInsets(const cg::EdgeInsets& insets)
{
    m_contentEdgeInsets = insets;
    // Only layout depends on the insets, so no content refresh is needed.
    setNeedsLayout();
}

void Button::stateDidChange()
{
    updateContent();
}

void Button::updateContent()
{
    // Covers calls that arrive before makeContentViews has made the label and image view.
    if (!m_titleLabel)
        return;
    auto title = currentTitle();
    m_titleLabel->setText(title.value_or(""));
    // An empty title hides the label just as a missing one does, so it takes no room in layout or
    // sizing.
    m_titleLabel->setHidden(!title || title->empty());
    m_titleLabel->setTextColor(currentTitleColor());
    auto image = currentImage();
    m_imageView->setImage(image);
    m_imageView->setHidden(!image);

    // The look of a state that has no picture of its own.
    double contentAlpha = 1.0;
    // Only the first matching case applies. A non-custom button dims to 0.3 while highlighted.
    // Otherwise the image dims to 0.6 when highlighted with no highlighted entry of its own, or to
    // 0.5 when disabled with no disabled entry.
    if (m_buttonType != ButtonTypeCustom && isHighlighted())
        contentAlpha = 0.3;
    else if (isHighlighted() && m_adjustsImageWhenHighlighted && image && !m_content.count(ControlStateHighlighted))
        contentAlpha = 0.6;
    else if (!isEnabled() && image && !m_content.count(ControlStateDisabled))
        contentAlpha = 0.5;
    m_imageView->setAlpha(contentAlpha);
    // A custom button's title always keeps full alpha; only its image dims.
    m_titleLabel->setAlpha(m_buttonType != ButtonTypeCustom ? contentAlpha : 1.0);

    // A content change can alter sizes and the background image, so both layout and drawing are
    // redone.
    setNeedsLayout();
    setNeedsDisplay();
}

cg::Size Button::sizeThatFits(cg::Size) const
{
    // The proposed size is ignored. Example: a 20×20 image, a 40×18 title and insets of 5 on each
    // side give 70×30. A background image can only make this larger, and a non-custom button is at
    // least 30 high.
    cg::Size image = m_imageView && m_imageView->image() ? m_imageView->image()->size() : cg::Size {};
    cg::Size title = m_titleLabel && !m_titleLabel->isHidden() ? m_titleLabel->sizeThatFits({}) : cg::Size {};
    cg::Size size { image.width + title.width + m_contentEdgeInsets.left + m_contentEdgeInsets.right,
        std::max(image.height, title.height) + m_contentEdgeInsets.top + m_contentEdgeInsets.bottom };
    if (auto background = currentBackgroundImage()) {
        size.width = std::max(size.width, background->size().width);
        size.height = std::max(size.height, background->size().height);
    }
    if (m_buttonType != ButtonTypeCustom)
        size.height = std::max(size.height, 30.0);
    return size;
}

void Button::layoutSubviews()
{
    cg::Rect content = bounds().insetBy(m_contentEdgeInsets);
    // When insetting yields a null rectangle, the content area collapses to zero size at the
    // bounds' origin.
    if (content.isNull())
        content = { bounds().origin, { 0, 0 } };
    cg::Size imageSize = m_imageView->isHidden() || !m_imageView->image() ? cg::Size {} : m_imageView->image()->size();
    imageSize.width = std::min(imageSize.width, content.size.width);
    imageSize.height = std::min(imageSize.height, content.size.height);
    cg::Size titleSize = m_titleLabel->isHidden() ? cg::Size {} : m_titleLabel->sizeThatFits({});
    // The title gets whatever width the image leaves, never below zero; rounding up with ceil
    // keeps fractional text widths from being cut.
    titleSize.width = std::min(std::ceil(titleSize.width), std::max(0.0, content.size.width - imageSize.width));
    titleSize.height = std::min(std::ceil(titleSize.height), content.size.height);
    // Image and title are centred as one block, with the image on the left. Example: bounds
    // 100×44, no insets, a 20×20 image and a 41.3×18 title (ceil gives 42): x = round(50 - 31) =
    // 19, the image goes at (19, 12) and the title at (39, 13).
    double x = std::round(content.midX() - (imageSize.width + titleSize.width) / 2);
    m_imageView->setFrame({ x, std::round(content.midY() - imageSize.height / 2), imageSize.width, imageSize.height });
    m_titleLabel->setFrame({ x + imageSize.width, std::round(content.midY() - titleSize.height / 2), titleSize.width, titleSize.height });
}

void Button::drawRect(cg::Context& context, const cg::Rect&)
{
    // The background image is stretched over the whole bounds, whatever the dirty rectangle; the
    // title and image are drawn by their subviews.
    if (auto background = currentBackgroundImage())
        context.drawImage(*background, bounds());
}

}
