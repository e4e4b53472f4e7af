/*
 * Implements a single-line text field. A TextBuffer holds the text and selection; the responder
 * methods bracket editing with delegate checks and control events; and layout, hit-testing and
 * drawing all derive their areas from textRectForBounds. While editing, the text is laid out on
 * one unbounded line, and scrollToCaret slides it through m_scrollOffset to keep the caret in
 * view. A tap maps back to a position through the same origin. Secure entry shows one dot per
 * character, so positions are converted between the text's bytes and the dots' bytes by
 * dotsPosition and textPosition.
 */
#include "platform/uikit/TextField.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// Side of the square clear button in points. Its tap area in touchesEnded is 8 points wider on
// each side.
constexpr double kClearButtonSize = 19;
// Room kept right of the caret when the edited text slides.
constexpr double kCaretRoom = 2;
// Every dot takes kSecureDot.size() bytes in the shown string, which the position conversions
// multiply and divide by.
constexpr std::string_view kSecureDot = "\u2022";
// Passed as the layout size so that no width or height limits the one-line layout.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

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
    // Counts the bytes that are not continuation bytes, one per UTF-8 character: "aé" gives 2.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A secure field shows a dot per character: positions in its text and in the dots it shows.
std::size_t dotsPosition(const std::string& text, std::size_t position)
{
    // With "aé" and position 3 (two characters), the dot position is 2 times the dot's byte size.
    return codePointCount(std::string_view(text).substr(0, position)) * kSecureDot.size();
}

std::size_t textPosition(const std::string& text, std::size_t dotsPosition)
{
    // Converts a dot position to a character count, then walks that many characters through the
    // text. A count beyond the text stops at its end.
    std::size_t characters = dotsPosition / kSecureDot.size();
    std::size_t position = 0;
    while (position < text.size() && characters > 0) {
        ++position;
        while (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80)
            ++position;
        --characters;
    }
    return position;
}

}

std::shared_ptr<TextField> TextField::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<TextField> field(new TextField);
    // Construction happens in two steps, so initialization runs only once the field is owned by a
    // shared_ptr.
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
    // Not opaque: a rounded border leaves its corners unpainted, and with no border only an
    // optional background image is drawn.
    setOpaque(false);
}

void TextField::initializeWithCoder(const Coder& coder)
{
    Control::initializeWithCoder(coder);
    // Each key applies only when present. Enum names map to their index in the list, so each
    // list's order must match the values of its enum.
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
    if (auto type = coder.decodeEnumForKey("keyboardType", { "default", "asciiCapable", "numbersAndPunctuation", "url", "numberPad", "phonePad", "namePhonePad", "emailAddress", "decimalPad", "twitter", "webSearch" }))
        setKeyboardType(static_cast<KeyboardType>(*type));
    if (auto appearance = coder.decodeEnumForKey("keyboardAppearance", { "default", "dark", "light" }))
        setKeyboardAppearance(static_cast<KeyboardAppearance>(*appearance));
    if (auto type = coder.decodeEnumForKey("returnKeyType", { "default", "go", "google", "join", "next", "route", "search", "send", "yahoo", "done", "emergencyCall" }))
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
    // Unchanged text keeps the caret where it is; new text puts the caret at its end and redraws.
    if (text == m_buffer.text())
        return;
    m_buffer.setText(std::move(text));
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
    // The old view leaves the field before the new one is added.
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
    // The clear button never shows on empty text, whatever its mode.
    return !text().empty() && showsForMode(m_clearButtonMode);
}

// MARK: Editing

bool TextField::canBecomeFirstResponder() const
{
    return isEnabled();
}

bool TextField::becomeFirstResponder()
{
    // Already editing: succeeds without asking the delegate again.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !responderWindow())
        return false;
    auto self = sharedAs<TextField>();
    auto delegate = m_delegate.lock();
    // The delegate can refuse before the responder state changes.
    if (delegate && !delegate->textFieldShouldBeginEditing(self))
        return false;
    if (!Responder::becomeFirstResponder())
        return false;
    m_editing = true;
    // Editing always begins with the caret at the end of the text.
    m_buffer.moveCaretTo(text().size());
    // Clearing uses setText, not replaceText, so it neither consults shouldReplaceText nor sends
    // EditingChanged.
    if (m_clearsOnBeginEditing)
        setText({});
    setNeedsLayout();
    setNeedsDisplay();
    // The delegate is looked up again after the state change and calls the delegate only if it
    // still exists.
    if (auto current = m_delegate.lock())
        current->textFieldDidBeginEditing(self);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    // Not first responder: this defers to the base class, with no delegate calls and no events.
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

bool TextField::shouldReplaceText(ns::Range range, std::string_view replacement)
{
    auto delegate = m_delegate.lock();
    // With no delegate, every edit is allowed.
    return !delegate || delegate->textFieldShouldChangeCharactersInRangeReplacementString(sharedAs<TextField>(), range, std::string(replacement));
}

void TextField::didReplaceText()
{
    auto self = sharedAs<TextField>();
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    ns::NotificationCenter::defaultCenter().postNotificationName(kTextFieldTextDidChangeNotification, self);
}

void TextField::selectionDidChange()
{
    setNeedsDisplay();
}

bool TextField::pressReturn()
{
    if (!m_editing)
        return false;
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock()) {
        if (!delegate->textFieldShouldReturn(self))
            return false;
    }
    // Checked before the send, so editing ends on Return only if an action was registered for
    // EditingDidEndOnExit.
    bool endsEditing = hasActionsForControlEvents(ControlEventEditingDidEndOnExit);
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    if (endsEditing)
        resignFirstResponder();
    return true;
}

void TextField::paste(std::string_view text)
{
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR LF pair becomes one space: the CR is skipped and the LF turns into the space. A
        // lone CR or LF also becomes a space, so "a\r\nb" pastes as "a b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        line += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    insertText(line);
}

std::string TextField::textToCopy() const
{
    // A secure field gives an empty string instead of its text.
    return m_secureTextEntry ? std::string() : TextInput::textToCopy();
}

void TextField::clear()
{
    if (text().empty())
        return;
    if (auto delegate = m_delegate.lock()) {
        if (!delegate->textFieldShouldClear(sharedAs<TextField>()))
            return;
    }
    // While editing, the clear goes through replaceText like any edit. Otherwise setText changes
    // the text without the edit path.
    if (m_editing) {
        replaceText({ 0, text().size() }, "");
    } else {
        setText({});
    }
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Read before the base class handles the lift, so only a touch the control was tracking is
    // acted on.
    bool wasTracking = isTracking();
    Control::touchesEnded(touches, event);
    if (!wasTracking || touches.empty() || !isEnabled())
        return;
    auto self = sharedAs<TextField>();
    cg::Point point = touches.front()->locationInView(self);
    if (!bounds().containsPoint(point))
        return;
    // The hit area is the 19-point button grown by 8 on each side, 35 points square.
    if (showsClearButton() && clearButtonRectForBounds(bounds()).insetBy(-8, -8).containsPoint(point)) {
        clear();
        return;
    }
    // The first tap only starts editing, and the caret goes to the end, not to the tapped point.
    if (!m_editing) {
        becomeFirstResponder();
        return;
    }
    const cg::Rect textRect = textRectForBounds(bounds());
    const std::string shown = displayedText();
    // Uses the same layout and origin as drawRect, so the tapped point maps onto what was drawn.
    // The origin depends on the scroll offset left by the last draw.
    const cg::TextLayout layout(shown, { .font = m_font }, { kUnbounded, kUnbounded });
    const cg::Point origin = editingTextOrigin(layout, textRect);
    const std::size_t index = layout.indexAtPoint({ point.x - origin.x, point.y - origin.y });
    // In a secure field, the index is a byte offset into the dots and is converted back into the
    // text.
    m_buffer.moveCaretTo(m_secureTextEntry ? textPosition(text(), index) : index);
    selectionDidChange();
}

bool TextField::connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target)
{
    // Only the outlet named delegate is handled. False means the name or the target's type did not
    // fit.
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
    // With no left view, the result is an empty rect at the left edge, vertically centred, so its
    // maxX adds nothing.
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
    // The button sits at least 5 points from the right edge. A shown right view moves it to 2
    // points left of that view instead.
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
    // A shown left view, right view or clear button each narrows the text area, leaving a 2-point
    // gap. A negative width becomes 0.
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

cg::Rect TextField::textLine(const cg::Rect& textRect) const
{
    // The line height is rounded up to whole points and the line is centred vertically, rounded to
    // whole points, in the text rect.
    const double lineHeight = std::ceil(m_font.lineHeight());
    return { textRect.minX(), std::round(textRect.midY() - lineHeight / 2), textRect.width(), lineHeight };
}

cg::Point TextField::editingTextOrigin(const cg::TextLayout& layout, const cg::Rect& textRect) const
{
    const cg::Rect line = textLine(textRect);
    const double room = textRect.width() - layout.size().width - kCaretRoom;
    // By default the text starts at the left edge, shifted left by the scroll offset.
    double x = textRect.minX() - m_scrollOffset;
    // Text that fits keeps the field's alignment; longer text runs from the left edge.
    if (room > 0 && m_textAlignment == TextAlignmentCenter)
        x = textRect.minX() + room / 2;
    else if (room > 0 && m_textAlignment == TextAlignmentRight)
        x = textRect.minX() + room;
    return { x, line.minY() };
}

void TextField::scrollToCaret(const cg::TextLayout& layout, const cg::Rect& textRect)
{
    // How far the text plus the caret room exceeds the rect. Text that fits resets the scroll to
    // 0.
    const double overflow = layout.size().width + kCaretRoom - textRect.width();
    if (overflow <= 0) {
        m_scrollOffset = 0;
        return;
    }
    // The layout holds the dots, so a secure caret is converted into dot bytes first.
    const std::size_t caret = m_secureTextEntry ? dotsPosition(text(), m_buffer.caret()) : m_buffer.caret();
    const double caretX = layout.caretRect(caret).minX();
    // The first clamp keeps the caret visible. With a width of 100 and the caret at 150, the
    // offset stays within [52, 150]. The second clamp bounds it to [0, overflow], so no empty
    // space shows past the end of the text.
    m_scrollOffset = std::clamp(m_scrollOffset, caretX + kCaretRoom - textRect.width(), caretX);
    m_scrollOffset = std::clamp(m_scrollOffset, 0.0, overflow);
}

std::string TextField::displayedText() const
{
    if (!m_secureTextEntry)
        return text();
    std::string dots;
    // One dot per character, not per byte.
    for (std::size_t i = codePointCount(text()); i > 0; --i)
        dots += kSecureDot;
    return dots;
}

void TextField::layoutSubviews()
{
    // Side views keep their own size; layout places them and hides them according to their modes.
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
    // m_background is drawn only with no border style; the other styles paint their own fill or
    // stroke.
    switch (m_borderStyle) {
    case TextBorderStyleRoundedRect:
        context.setFillColor(cg::Color::whiteColor());
        context.fillRoundedRect(rect, cg::CornerRadii(5));
        context.setStrokeColor(cg::Color::white(0.8));
        context.setLineWidth(1);
        // Inset by half the 1-point line width, so the stroke lies fully inside the bounds.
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

    const cg::Rect textRect = textRectForBounds(rect);
    const cg::Rect line = textLine(textRect);
    const std::string shown = displayedText();
    if (m_editing) {
        // One line that slides under the caret; the placeholder stays until something is typed.
        const cg::TextLayout layout(shown, { .font = m_font }, { kUnbounded, kUnbounded });
        // The scroll offset is updated during drawing, before the origin is computed from it.
        scrollToCaret(layout, textRect);
        const cg::Point origin = editingTextOrigin(layout, textRect);
        auto clip = context.saveScope();
        // Room for the caret at either end.
        context.clipToRect({ textRect.minX() - 1, textRect.minY(), textRect.width() + 1 + kCaretRoom, textRect.height() });
        if (shown.empty() && !m_placeholder.empty()) {
            context.setFillColor(cg::Color::white(0.7));
            context.drawText(m_placeholder, line, { m_font, cg::LineBreakMode::TruncateTail, graphicsAlignment(m_textAlignment), 1 });
        }
        context.setFillColor(m_textColor);
        context.drawTextAtPoint(shown, origin, m_font);
        // Secure fields pass dotsPosition, so the selection and caret are mapped into the dots.
        drawSelectionAndCaret(context, layout, origin, m_buffer, tintColor(), m_secureTextEntry ? dotsPosition : nullptr);
    } else if (const std::string& drawn = shown.empty() ? m_placeholder : shown; !drawn.empty()) {
        auto clip = context.saveScope();
        context.clipToRect(textRect);
        context.setFillColor(shown.empty() ? cg::Color::white(0.7) : m_textColor);
        context.drawText(drawn, line, { m_font, cg::LineBreakMode::TruncateTail, graphicsAlignment(m_textAlignment), 1 });
    }
    if (showsClearButton()) {
        cg::Rect button = clearButtonRectForBounds(rect);
        context.setFillColor(cg::Color::white(0.7));
        context.fillEllipseInRect(button);
        context.setStrokeColor(cg::Color::whiteColor());
        context.setLineWidth(1.5);
        context.beginPath();
        // Inset by 6 from the 19-point circle, which leaves a 7-point cross.
        cg::Rect cross = button.insetBy(6, 6);
        context.moveToPoint(cross.origin);
        context.addLineToPoint({ cross.maxX(), cross.maxY() });
        context.moveToPoint({ cross.maxX(), cross.minY() });
        context.addLineToPoint({ cross.minX(), cross.maxY() });
        context.strokePath();
    }
}

}
