/*
 * Runs keyboard commands on any typing view: each checks isEditing, acts on the view's TextBuffer
 * and calls its hooks, so every text change passes shouldReplaceText before the buffer changes and
 * didReplaceText after, and a move of the caret or selection ends in selectionDidChange.
 */
#include "platform/uikit/TextInput.h"

#include <cmath>

#include "platform/graphics/Color.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayout.h"

namespace ui {

namespace {

constexpr double kCaretWidth = 2;
constexpr double kSelectionAlpha = 0.25;

}

void TextInput::replaceText(ns::Range range, std::string_view replacement)
{
    // A refusal leaves the buffer and selection as they were and skips didReplaceText.
    if (!shouldReplaceText(range, replacement))
        return;
    buffer().replace(range, replacement);
    didReplaceText();
}

void TextInput::insertText(std::string_view text)
{
    if (!isEditing() || text.empty())
        return;
    replaceText(buffer().selectedRange(), text);
}

void TextInput::deleteBackward()
{
    if (!isEditing())
        return;
    const ns::Range range = buffer().rangeToDeleteBackward();
    // An empty range means there is nothing to remove, so no hook is called.
    if (range.length > 0)
        replaceText(range, "");
}

void TextInput::deleteForward()
{
    if (!isEditing())
        return;
    const ns::Range range = buffer().rangeToDeleteForward();
    if (range.length > 0)
        replaceText(range, "");
}

void TextInput::moveCaret(TextMotion motion, bool extend)
{
    if (!isEditing())
        return;
    const bool vertical = motion == TextMotion::Up || motion == TextMotion::Down;
    // Up and Down ask the view first; without extend the selection collapses to the new position,
    // with it the anchor stays. Other motions, and views that return none, use the buffer's own
    // rule.
    if (auto position = vertical ? positionOnNextLine(buffer().caret(), motion == TextMotion::Up) : std::nullopt)
        buffer().select(extend ? buffer().anchor() : *position, *position);
    else
        buffer().move(motion, extend);
    selectionDidChange();
}

void TextInput::selectAll()
{
    if (!isEditing())
        return;
    buffer().selectAll();
    selectionDidChange();
}

void TextInput::setSelectedRange(ns::Range range)
{
    // Unlike the other commands, this runs whether or not the view edits.
    buffer().setSelectedRange(range);
    selectionDidChange();
}

void TextInput::drawSelectionAndCaret(cg::Context& context, const cg::TextLayout& layout, cg::Point origin, const TextBuffer& buffer,
    const cg::Color& tint, std::size_t (*toLayout)(const std::string&, std::size_t))
{
    const auto position = [&](std::size_t index) { return toLayout ? toLayout(buffer.text(), index) : index; };
    if (buffer.hasSelection()) {
        const ns::Range range = buffer.selectedRange();
        context.setFillColor(tint.colorWithAlphaComponent(kSelectionAlpha));
        for (const cg::Rect& rect : layout.selectionRects(position(range.location), position(range.location + range.length)))
            context.fillRect(rect.offsetBy(origin.x, origin.y));
        return;
    }
    const cg::Rect caret = layout.caretRect(position(buffer.caret()));
    context.setFillColor(tint);
    // A 2-point bar centred on the caret's x and rounded, 1 point shorter at top and bottom: a
    // caret 20 high at x 10.3 from an origin at x 5 fills from x 14 (5 + 10.3 − 1, rounded) and is
    // 18 high.
    context.fillRect({ std::round(origin.x + caret.minX() - kCaretWidth / 2), origin.y + caret.minY() + 1, kCaretWidth, std::max(0.0, caret.height() - 2) });
}

}
