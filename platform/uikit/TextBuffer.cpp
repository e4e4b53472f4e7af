/*
 * Keeps UTF-8 text with an anchor and a caret as byte offsets, and moves them by whole characters.
 * clamped pulls any position back over continuation bytes, and every selection change goes through
 * select, so both ends stay on character starts. Line motions search for the newline byte. Edits
 * replace a range clamped to the text and then collapse the caret just after the inserted text.
 */
#include "platform/uikit/TextBuffer.h"

#include <algorithm>

namespace ui {

namespace {

bool isContinuationByte(char c)
{
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}

TextBuffer::TextBuffer(std::string text)
{
    setText(std::move(text));
}

void TextBuffer::setText(std::string text)
{
    m_text = std::move(text);
    m_anchor = m_caret = m_text.size();
}

ns::Range TextBuffer::selectedRange() const
{
    const std::size_t start = std::min(m_anchor, m_caret);
    return { start, std::max(m_anchor, m_caret) - start };
}

std::string_view TextBuffer::selectedText() const
{
    const ns::Range range = selectedRange();
    return std::string_view(m_text).substr(range.location, range.length);
}

std::size_t TextBuffer::clamped(std::size_t position) const
{
    position = std::min(position, m_text.size());
    // For "aé" (bytes 61 C3 A9), position 2 falls on the continuation byte A9 and moves back to 1.
    // Position 3 equals the size and is kept.
    while (position > 0 && position < m_text.size() && isContinuationByte(m_text[position]))
        --position;
    return position;
}

void TextBuffer::select(std::size_t anchor, std::size_t caret)
{
    m_anchor = clamped(anchor);
    m_caret = clamped(caret);
}

void TextBuffer::setSelectedRange(ns::Range range)
{
    const std::size_t start = std::min(range.location, m_text.size());
    // The length is cut to what remains after start, so a range running past the end stops there,
    // and start plus length cannot overflow.
    select(start, start + std::min(range.length, m_text.size() - start));
}

void TextBuffer::selectAll()
{
    select(0, m_text.size());
}

std::size_t TextBuffer::previousCharacter(std::size_t position) const
{
    // Steps back one byte, then lets clamped move back over continuation bytes to the character's
    // start.
    return position == 0 ? 0 : clamped(position - 1);
}

std::size_t TextBuffer::nextCharacter(std::size_t position) const
{
    if (position >= m_text.size())
        return m_text.size();
    ++position;
    while (position < m_text.size() && isContinuationByte(m_text[position]))
        ++position;
    return position;
}

std::size_t TextBuffer::lineStart(std::size_t position) const
{
    // The search starts just before the position, so a caret right after a newline stays on its
    // own line. In "ab\ncd", position 3 finds the newline at 2 and returns 3.
    const auto newline = position == 0 ? std::string::npos : m_text.rfind('\n', position - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

std::size_t TextBuffer::lineEnd(std::size_t position) const
{
    const auto newline = m_text.find('\n', position);
    return newline == std::string::npos ? m_text.size() : newline;
}

void TextBuffer::move(TextMotion motion, bool extend)
{
    const ns::Range selection = selectedRange();
    std::size_t caret = m_caret;
    switch (motion) {
    case TextMotion::Left:
        // Without extend, a selection collapses to its start instead of moving a character.
        caret = hasSelection() && !extend ? selection.location : previousCharacter(m_caret);
        break;
    case TextMotion::Right:
        caret = hasSelection() && !extend ? selection.location + selection.length : nextCharacter(m_caret);
        break;
    case TextMotion::LineStart:
    case TextMotion::Up:
        caret = lineStart(m_caret);
        break;
    case TextMotion::LineEnd:
    case TextMotion::Down:
        caret = lineEnd(m_caret);
        break;
    }
    // Extending keeps the anchor; otherwise both ends meet at the new caret.
    select(extend ? m_anchor : caret, caret);
}

ns::Range TextBuffer::rangeToDeleteBackward() const
{
    if (hasSelection())
        return selectedRange();
    const std::size_t start = previousCharacter(m_caret);
    // At position 0, previousCharacter returns 0, so the range is empty.
    return { start, m_caret - start };
}

ns::Range TextBuffer::rangeToDeleteForward() const
{
    if (hasSelection())
        return selectedRange();
    return { m_caret, nextCharacter(m_caret) - m_caret };
}

void TextBuffer::replace(ns::Range range, std::string_view replacement)
{
    const std::size_t start = std::min(range.location, m_text.size());
    // Clamping the start and then the length keeps std::string::replace within the string, even
    // for a range past the end.
    const std::size_t length = std::min(range.length, m_text.size() - start);
    m_text.replace(start, length, replacement);
    moveCaretTo(start + replacement.size());
}

}
