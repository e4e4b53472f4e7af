#include "platform/uikit/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayout.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/TextStyleConversion.h"
#include "platform/uikit/Touch.h"

namespace ui {

namespace {

constexpr double kClearButtonSize = 19;
constexpr double kCaretWidth = 2;

// The inner padding of the text for each border style.
double horizontalPadding(TextBorderStyle style)
{
    switch (style) {
    case TextBorderStyleRoundedRect:
        return 7;
    case TextBorderStyleLine:
    case TextBorderStyleBezel:
        return 4;
    case TextBorderStyleNone:
        break;
    }
    return 0;
}

std::size_t codePointCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}

std::shared_ptr<TextField> TextField::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<TextField> field(new TextField);
    field->initializeWithFrame(frame);
    return field;
}

std::shared_ptr<TextField> TextField::initWithCoder(const Coder& coder)
{
    std::shared_ptr<TextField> field(new TextField);
    field->initializeWithCoder(coder);
    return field;
}

TextField::~TextField() = default;

void TextField::initializeWithFrame(const cg::Rect& frame)
{
    Control::initializeWithFrame(frame);
    setOpaque(false);
}

void TextField::initializeWithCoder(const Coder& coder)
{
    Control::initializeWithCoder(coder);
    if (auto text = coder.decodeStringForKey("text"))
        setText(*text);
    if (auto placeholder = coder.decodeStringForKey("placeholder"))
        setPlaceholder(*placeholder);
    if (auto font = coder.decodeFontForKey("font"))
        setFont(*font);
    if (auto color = coder.decodeColorForKey("textColor"))
        setTextColor(*color);
    if (auto alignment = coder.decodeEnumForKey("textAlignment", { "left", "center", "right" }))
        setTextAlignment(static_cast<TextAlignment>(*alignment));
    if (auto style = coder.decodeEnumForKey("borderStyle", { "none", "line", "bezel", "roundedRect" }))
        setBorderStyle(static_cast<TextBorderStyle>(*style));
    if (auto type = coder.decodeEnumForKey("keyboardType", { "default", "asciiCapable", "numbersAndPunctuation", "url",
            "numberPad", "phonePad", "namePhonePad", "emailAddress", "decimalPad", "twitter", "webSearch" }))
        setKeyboardType(static_cast<KeyboardType>(*type));
    if (auto appearance = coder.decodeEnumForKey("keyboardAppearance", { "default", "dark", "light" }))
        setKeyboardAppearance(static_cast<KeyboardAppearance>(*appearance));
    if (auto type = coder.decodeEnumForKey("returnKeyType", { "default", "go", "google", "join", "next", "route", "search",
            "send", "yahoo", "done", "emergencyCall" }))
        setReturnKeyType(static_cast<ReturnKeyType>(*type));
    if (auto secure = coder.decodeBoolForKey("secureTextEntry"))
        setSecureTextEntry(*secure);
    if (auto mode = coder.decodeEnumForKey("clearButtonMode", { "never", "whileEditing", "unlessEditing", "always" }))
        setClearButtonMode(static_cast<TextFieldViewMode>(*mode));
    if (auto clears = coder.decodeBoolForKey("clearsOnBeginEditing"))
        setClearsOnBeginEditing(*clears);
}

void TextField::setText(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder)
{
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(const cg::Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void TextField::setTextColor(const cg::Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_borderStyle = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secureTextEntry = secure;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    m_clearButtonMode = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setBackground(ImagePtr image)
{
    m_background = std::move(image);
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView)
        addSubview(m_leftView);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    if (m_rightView)
        addSubview(m_rightView);
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    setNeedsLayout();
}

bool TextField::showsForMode(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewModeAlways:
        return true;
    case TextFieldViewModeWhileEditing:
        return m_editing;
    case TextFieldViewModeUnlessEditing:
        return !m_editing;
    case TextFieldViewModeNever:
        break;
    }
    return false;
}

bool TextField::showsClearButton() const
{
    return !m_text.empty() && showsForMode(m_clearButtonMode);
}

// MARK: Editing

bool TextField::canBecomeFirstResponder() const
{
    return isEnabled();
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !responderWindow())
        return false;
    auto self = sharedAs<TextField>();
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->textFieldShouldBeginEditing(self))
        return false;
    if (!Responder::becomeFirstResponder())
        return false;
    m_editing = true;
    if (m_clearsOnBeginEditing)
        setText({});
    setNeedsLayout();
    setNeedsDisplay();
    if (auto current = m_delegate.lock())
        current->textFieldDidBeginEditing(self);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return Responder::resignFirstResponder();
    auto self = sharedAs<TextField>();
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->textFieldShouldEndEditing(self))
        return false;
    if (!Responder::resignFirstResponder())
        return false;
    m_editing = false;
    setNeedsLayout();
    setNeedsDisplay();
    if (auto current = m_delegate.lock())
        current->textFieldDidEndEditing(self);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    return true;
}

void TextField::didMoveToWindow()
{
    if (!window() && m_editing) {
        // Left its window while editing (the delegate refused to end): editing ends anyway.
        m_editing = false;
        setNeedsDisplay();
    }
}

void TextField::replaceText(ns::Range range, std::string_view replacement)
{
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock()) {
        if (!delegate->textFieldShouldChangeCharactersInRangeReplacementString(self, range, std::string(replacement)))
            return;
    }
    m_text.replace(range.location, range.length, replacement);
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    ns::NotificationCenter::defaultCenter().postNotificationName(kTextFieldTextDidChangeNotification, self);
}

void TextField::insertText(std::string_view text)
{
    if (!m_editing || text.empty())
        return;
    replaceText({ m_text.size(), 0 }, text);
}

void TextField::deleteBackward()
{
    if (!m_editing || m_text.empty())
        return;
    std::size_t start = m_text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80)
        --start;
    replaceText({ start, m_text.size() - start }, "");
}

void TextField::pressReturn()
{
    if (!m_editing)
        return;
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock()) {
        if (!delegate->textFieldShouldReturn(self))
            return;
    }
    bool endsEditing = hasActionsForControlEvents(ControlEventEditingDidEndOnExit);
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    if (endsEditing)
        resignFirstResponder();
}

void TextField::clear()
{
    if (m_text.empty())
        return;
    if (auto delegate = m_delegate.lock()) {
        if (!delegate->textFieldShouldClear(sharedAs<TextField>()))
            return;
    }
    if (m_editing) {
        replaceText({ 0, m_text.size() }, "");
    } else {
        setText({});
    }
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    bool wasTracking = isTracking();
    Control::touchesEnded(touches, event);
    if (!wasTracking || touches.empty() || !isEnabled())
        return;
    auto self = sharedAs<TextField>();
    cg::Point point = touches.front()->locationInView(self);
    if (!bounds().containsPoint(point))
        return;
    if (showsClearButton() && clearButtonRectForBounds(bounds()).insetBy(-8, -8).containsPoint(point)) {
        clear();
        return;
    }
    becomeFirstResponder();
}

bool TextField::connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target)
{
    if (name != "delegate")
        return false;
    auto delegate = std::dynamic_pointer_cast<TextFieldDelegate>(target);
    if (!delegate)
        return false;
    setDelegate(delegate);
    return true;
}

// MARK: Geometry

cg::Rect TextField::borderRectForBounds(const cg::Rect& rect) const
{
    return rect;
}

cg::Rect TextField::leftViewRectForBounds(const cg::Rect& rect) const
{
    if (!m_leftView)
        return { rect.minX(), rect.midY(), 0, 0 };
    cg::Size size = m_leftView->frame().size;
    return { rect.minX(), std::round(rect.midY() - size.height / 2), size.width, size.height };
}

cg::Rect TextField::rightViewRectForBounds(const cg::Rect& rect) const
{
    if (!m_rightView)
        return { rect.maxX(), rect.midY(), 0, 0 };
    cg::Size size = m_rightView->frame().size;
    return { rect.maxX() - size.width, std::round(rect.midY() - size.height / 2), size.width, size.height };
}

cg::Rect TextField::clearButtonRectForBounds(const cg::Rect& rect) const
{
    double right = rect.maxX() - std::max(horizontalPadding(m_borderStyle), 5.0);
    if (m_rightView && showsForMode(m_rightViewMode))
        right = rect.maxX() - m_rightView->frame().size.width - 2;
    return { right - kClearButtonSize, std::round(rect.midY() - kClearButtonSize / 2), kClearButtonSize, kClearButtonSize };
}

cg::Rect TextField::textRectForBounds(const cg::Rect& rect) const
{
    double padding = horizontalPadding(m_borderStyle);
    double left = rect.minX() + padding;
    double right = rect.maxX() - padding;
    if (m_leftView && showsForMode(m_leftViewMode))
        left = std::max(left, leftViewRectForBounds(rect).maxX() + 2);
    if (m_rightView && showsForMode(m_rightViewMode))
        right = std::min(right, rightViewRectForBounds(rect).minX() - 2);
    if (showsClearButton())
        right = std::min(right, clearButtonRectForBounds(rect).minX() - 2);
    return { left, rect.minY(), std::max(0.0, right - left), rect.size.height };
}

cg::Rect TextField::placeholderRectForBounds(const cg::Rect& rect) const
{
    return textRectForBounds(rect);
}

cg::Rect TextField::editingRectForBounds(const cg::Rect& rect) const
{
    return textRectForBounds(rect);
}

std::string TextField::displayedText() const
{
    if (!m_secureTextEntry)
        return m_text;
    std::string dots;
    for (std::size_t i = codePointCount(m_text); i > 0; --i)
        dots += "\u2022";
    return dots;
}

void TextField::layoutSubviews()
{
    if (m_leftView) {
        m_leftView->setFrame(leftViewRectForBounds(bounds()));
        m_leftView->setHidden(!showsForMode(m_leftViewMode));
    }
    if (m_rightView) {
        m_rightView->setFrame(rightViewRectForBounds(bounds()));
        m_rightView->setHidden(!showsForMode(m_rightViewMode));
    }
}

void TextField::drawRect(cg::Context& context, const cg::Rect&)
{
    cg::Rect rect = bounds();
    switch (m_borderStyle) {
    case TextBorderStyleRoundedRect:
        context.setFillColor(cg::Color::whiteColor());
        context.fillRoundedRect(rect, cg::CornerRadii(5));
        context.setStrokeColor(cg::Color::white(0.8));
        context.setLineWidth(1);
        context.strokeRoundedRect(rect.insetBy(0.5, 0.5), cg::CornerRadii(5));
        break;
    case TextBorderStyleLine:
        context.setStrokeColor(cg::Color::blackColor());
        context.setLineWidth(1);
        context.strokeRect(rect.insetBy(0.5, 0.5));
        break;
    case TextBorderStyleBezel:
        context.setFillColor(cg::Color::whiteColor());
        context.fillRect(rect);
        context.setStrokeColor(cg::Color::white(0.55));
        context.setLineWidth(1);
        context.strokeRect(rect.insetBy(0.5, 0.5));
        break;
    case TextBorderStyleNone:
        if (m_background)
            context.drawImage(*m_background, rect);
        break;
    }

    cg::Rect textRect = textRectForBounds(rect);
    cg::TextStyle style { m_font, cg::LineBreakMode::TruncateTail, graphicsAlignment(m_textAlignment), 1 };
    std::string shown = displayedText();
    bool placeholder = shown.empty();
    const std::string& text = placeholder ? m_placeholder : shown;
    double lineHeight = std::ceil(m_font.lineHeight());
    cg::Rect line { textRect.minX(), std::round(textRect.midY() - lineHeight / 2), textRect.size.width, lineHeight };
    if (!text.empty()) {
        auto clip = context.saveScope();
        context.clipToRect(textRect);
        context.setFillColor(placeholder ? cg::Color::white(0.7) : m_textColor);
        context.drawText(text, line, style);
    }
    if (m_editing) {
        double width = shown.empty() ? 0 : cg::TextLayout::measure(shown, style, { 0, 0 }).width;
        double x = line.minX() + std::min(width, line.size.width);
        if (m_textAlignment == TextAlignmentCenter)
            x = line.midX() + std::min(width, line.size.width) / 2;
        else if (m_textAlignment == TextAlignmentRight)
            x = line.maxX();
        context.setFillColor(tintColor());
        context.fillRect({ std::min(x, textRect.maxX() - kCaretWidth), line.minY() + 1, kCaretWidth, line.size.height - 2 });
    }
    if (showsClearButton()) {
        cg::Rect button = clearButtonRectForBounds(rect);
        context.setFillColor(cg::Color::white(0.7));
        context.fillEllipseInRect(button);
        context.setStrokeColor(cg::Color::whiteColor());
        context.setLineWidth(1.5);
        context.beginPath();
        cg::Rect cross = button.insetBy(6, 6);
        context.moveToPoint(cross.origin);
        context.addLineToPoint({ cross.maxX(), cross.maxY() });
        context.moveToPoint({ cross.maxX(), cross.minY() });
        context.addLineToPoint({ cross.minX(), cross.maxY() });
        context.strokePath();
    }
}

}
