#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Rect.h"
#include "platform/uikit/TextBuffer.h"

namespace cg {
class TextLayout;
}

namespace ui {

// What a keyboard sends to the view that takes typing while it is first responder (a text
// field, a text view): text, Backspace and Delete, Return, the caret's moves and the selection,
// and what copying and pasting need. The view keeps the text and its selection in a TextBuffer
// and says, through the hooks below, whether a change may be made (its delegate's say) and what
// follows it (events, a new look). Everything but Return and pasting is done here, once for
// every kind of view; each is ignored while the view does not edit. Main thread only.
class TextInput {
public:
    virtual ~TextInput() = default;

    virtual bool isEditing() const = 0;

    // Typing replaces the selection; Backspace and Delete remove it, else a character.
    void insertText(std::string_view text);
    void deleteBackward();
    void deleteForward();
    // Return: a field's return (its delegate may refuse it: false), a text view's line break.
    virtual bool pressReturn() = 0;
    // Pasted text, inserted as typed text is (a one-line field joins its lines).
    virtual void paste(std::string_view text) { insertText(text); }

    // The caret and the selection.
    void moveCaret(TextMotion motion, bool extend);
    void selectAll();
    ns::Range selectedRange() const { return buffer().selectedRange(); }
    void setSelectedRange(ns::Range range);
    // The selected text that may leave the view (none from a field that hides its text).
    virtual std::string textToCopy() const { return std::string(buffer().selectedText()); }

protected:
    virtual TextBuffer& buffer() = 0;
    virtual const TextBuffer& buffer() const = 0;
    // Asked before a change of the text, told after it.
    virtual bool shouldReplaceText(ns::Range range, std::string_view replacement) = 0;
    virtual void didReplaceText() = 0;
    // The caret or the selection moved (without a change of the text).
    virtual void selectionDidChange() = 0;
    // Where the caret goes a line up or down, for a view that lays out several lines; none
    // where the buffer's own rule does (a one-line field: its start and its end).
    virtual std::optional<std::size_t> positionOnNextLine(std::size_t position, bool up) const { return std::nullopt; }

    void replaceText(ns::Range range, std::string_view replacement);

    // Draws the selection (in a tint of `tint`), or the caret when nothing is selected, over a
    // laid-out text whose box has its top left at `origin`; `toLayout` maps the buffer's
    // positions into the layout's text (a field that shows a dot per character).
    static void drawSelectionAndCaret(cg::Context& context, const cg::TextLayout& layout, cg::Point origin, const TextBuffer& buffer,
        const cg::Color& tint, std::size_t (*toLayout)(const std::string&, std::size_t) = nullptr);
};

}
