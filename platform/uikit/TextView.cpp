/*
 * A multi-line, word-wrapped text view that edits while it is first responder. Each step that
 * needs positions (caret rectangle, line moves, taps, drawing) builds a fresh TextLayout from the
 * current text, style and textBox, so no layout outlives a change of text or font. Beginning and
 * ending editing ask the delegate before first responder changes and tell it after; text changes
 * come through TextInput and reach the delegate's should-change and did-change calls.
 */
#include "platform/uikit/TextView.h"

#include <cmath>
#include <limits>

#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayout.h"
#include "platform/uikit/TextViewDelegate.h"
#include "platform/uikit/Touch.h"

namespace ui {

namespace {

// The text box has no height limit, so layouts never clip lines; the code below compares against
// the laid-out height instead.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

}

std::shared_ptr<TextView> TextView::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<TextView> view(new TextView);
    view->initializeWithFrame(frame);
    return view;
}

TextView::~TextView() = default;

void TextView::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    setOpaque(false);
}

void TextView::setText(std::string text)
{
    // The same text causes no buffer reset and no redraw.
    if (text == m_buffer.text())
        return;
    m_buffer.setText(std::move(text));
    setNeedsDisplay();
}

void TextView::setFont(const cg::Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void TextView::setTextColor(const cg::Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextView::setTextContainerInset(const cg::EdgeInsets& inset)
{
    m_inset = inset;
    setNeedsDisplay();
}

cg::Rect TextView::textBox() const
{
    const cg::Rect area = bounds();
    // The width clamps at zero: bounds 100 wide with insets of 8 and 8 give 84; insets wider than
    // the bounds give 0.
    return { area.minX() + m_inset.left, area.minY() + m_inset.top, std::max(0.0, area.width() - m_inset.left - m_inset.right), kUnbounded };
}

cg::TextStyle TextView::textStyle() const
{
    return { m_font, cg::LineBreakMode::WordWrap, cg::TextAlignment::Left, 0 };
}

cg::Size TextView::sizeThatFits(cg::Size size) const
{
    // A width of zero or less means the current bounds width.
    const double width = size.width > 0 ? size.width : bounds().width();
    const double textWidth = std::max(0.0, width - m_inset.left - m_inset.right);
    // An empty text still takes a line, where the caret stands.
    const double lines = std::max(cg::TextLayout::measure(text(), textStyle(), { textWidth, kUnbounded }).height, std::ceil(m_font.lineHeight()));
    return { width, lines + m_inset.top + m_inset.bottom };
}

cg::Rect TextView::caretRect() const
{
    const cg::Rect box = textBox();
    // Laid out in box coordinates, then shifted into the view's.
    return cg::TextLayout(text(), textStyle(), box.size).caretRect(m_buffer.caret()).offsetBy(box.minX(), box.minY());
}

// MARK: Editing

bool TextView::becomeFirstResponder()
{
    // Already first responder: succeeds without asking the delegate again or moving the caret.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !responderWindow())
        return false;
    auto self = sharedAs<TextView>();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textViewShouldBeginEditing(self))
        return false;
    if (!Responder::becomeFirstResponder())
        return false;
    m_editing = true;
    // A new editing session starts with the caret after the last byte.
    m_buffer.moveCaretTo(text().size());
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidBeginEditing(self);
    return true;
}

bool TextView::resignFirstResponder()
{
    // Not first responder: no delegate calls, only the base class's answer.
    if (!isFirstResponder())
        return Responder::resignFirstResponder();
    auto self = sharedAs<TextView>();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textViewShouldEndEditing(self))
        return false;
    if (!Responder::resignFirstResponder())
        return false;
    m_editing = false;
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidEndEditing(self);
    return true;
}

void TextView::didMoveToWindow()
{
    if (!window() && m_editing) {
        // Left its window while editing (the delegate refused to end): editing ends anyway.
        m_editing = false;
        setNeedsDisplay();
    }
}

bool TextView::pressReturn()
{
    if (!m_editing)
        return false;
    // Goes through insertText, so the delegate may refuse the line break; true still means Return
    // was taken.
    insertText("\n");
    return true;
}

bool TextView::shouldReplaceText(ns::Range range, std::string_view replacement)
{
    auto delegate = m_delegate.lock();
    return !delegate || delegate->textViewShouldChangeTextInRangeReplacementText(sharedAs<TextView>(), range, std::string(replacement));
}

void TextView::didReplaceText()
{
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidChange(sharedAs<TextView>());
}

void TextView::selectionDidChange()
{
    setNeedsDisplay();
}

std::optional<std::size_t> TextView::positionOnNextLine(std::size_t position, bool up) const
{
    const cg::Rect box = textBox();
    const cg::TextLayout layout(text(), textStyle(), box.size);
    const cg::Rect caret = layout.caretRect(position);
    // On the first line, Up goes to the start of the text.
    if (up && caret.minY() <= 0)
        return std::size_t(0);
    // Aims half a line above the caret's top or below its bottom, at the caret's x: for a caret
    // spanning y 20 to 40, Up probes y 10 and Down y 50.
    const double y = up ? caret.minY() - caret.height() / 2 : caret.maxY() + caret.height() / 2;
    // Below the last line, Down goes to the end of the text.
    if (!up && y >= layout.size().height)
        return text().size();
    return layout.indexAtPoint({ caret.minX(), y });
}

void TextView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    const cg::Point point = touches.front()->locationInView(sharedAs<TextView>());
    // Taps outside the bounds are ignored; a tap that starts editing first puts the caret at the
    // end, and the lines below then move it to the tap.
    if (!bounds().containsPoint(point) || !becomeFirstResponder())
        return;
    const cg::Rect box = textBox();
    const cg::TextLayout layout(text(), textStyle(), box.size);
    const cg::Point inBox { point.x - box.minX(), point.y - box.minY() };
    // A tap below the last line puts the caret at the end.
    m_buffer.moveCaretTo(inBox.y >= layout.size().height ? text().size() : layout.indexAtPoint(inBox));
    selectionDidChange();
}

// MARK: Drawing

void TextView::drawRect(cg::Context& context, const cg::Rect&)
{
    const cg::Rect box = textBox();
    context.setFillColor(m_textColor);
    context.drawText(text(), box, textStyle());
    // The selection and caret show only while editing, drawn over the text.
    if (m_editing)
        drawSelectionAndCaret(context, cg::TextLayout(text(), textStyle(), box.size), box.origin, m_buffer, tintColor());
}

}
