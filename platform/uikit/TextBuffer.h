#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/StringUtilities.h"

namespace ui {

// Where a keyboard's keys move the caret.
enum class TextMotion {
    Left, // a character back
    Right, // a character on
    LineStart, // the start of the caret's line: just after the line break before it
    LineEnd, // the end of the caret's line: just before the line break after it
    Up, // a line up: a view that lays out its lines says where; else the line's start
    Down, // a line down: likewise; else the line's end
};

// The text of an editor and its selection: what lies between the anchor, where the selection
// started, and the caret, the end that moves. A caret alone is an empty selection. Positions are
// byte offsets into the UTF-8 text, always at the start of a character (or at the end). An edit
// comes in two steps, so that its view can ask its delegate in between: the range the edit
// replaces, then the replacement.
class TextBuffer {
public:
    TextBuffer() = default;
    // The caret at the end.
    explicit TextBuffer(std::string text);

    const std::string& text() const { return m_text; }
    // The new text, the caret at its end.
    void setText(std::string text);

    std::size_t caret() const { return m_caret; }
    std::size_t anchor() const { return m_anchor; }
    ns::Range selectedRange() const;
    bool hasSelection() const { return m_caret != m_anchor; }
    std::string_view selectedText() const;

    // Puts the anchor and the caret, each kept within the text and moved back to the start of
    // its character.
    void select(std::size_t anchor, std::size_t caret);
    // The anchor at the range's start, the caret at its end.
    void setSelectedRange(ns::Range range);
    void selectAll();
    void moveCaretTo(std::size_t position) { select(position, position); }

    // Moves the caret. Extending, the anchor stays; else the selection collapses, and Left and
    // Right from a selection go to its start and its end.
    void move(TextMotion motion, bool extend);

    // What Backspace removes: the selection, else the character before the caret (nothing at
    // the start). Delete: the selection, else the character after it.
    ns::Range rangeToDeleteBackward() const;
    ns::Range rangeToDeleteForward() const;
    // Replaces a range (kept within the text) with the text given; the caret follows it.
    void replace(ns::Range range, std::string_view replacement);

private:
    std::size_t clamped(std::size_t position) const;
    std::size_t previousCharacter(std::size_t position) const;
    std::size_t nextCharacter(std::size_t position) const;
    std::size_t lineStart(std::size_t position) const;
    std::size_t lineEnd(std::size_t position) const;

    std::string m_text;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
};

}
