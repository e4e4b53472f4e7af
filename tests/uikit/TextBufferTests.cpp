/*
 * Tests TextBuffer, a caret-and-selection model whose positions are byte offsets into its text.
 * Each table case builds a buffer with make and applies one motion or edit to its own copy. The
 * result is compared with show's marker notation, so expectations read as text rather than
 * offsets. The cases also check that motions, clamped selections and deletions land on whole
 * multi-byte characters and never inside one.
 */
#include <gtest/gtest.h>

#include "platform/uikit/TextBuffer.h"

namespace {

using ui::TextBuffer;
using ui::TextMotion;

// The buffer written with "|" for the caret and "[" "]" around a selection whose caret is at the
// "]" ("]...[" when the caret is at the start): "ab[cd]e" selects "cd" from b to d.
std::string show(const TextBuffer& buffer)
{
    std::string text = buffer.text();
    // An empty selection is drawn as a bare caret at its offset.
    if (!buffer.hasSelection())
        return text.insert(buffer.caret(), "|");
    // Forward means the caret lies past the anchor. The marker at the larger offset goes in first,
    // so the smaller offset still points at the same place. For example, anchor 1 and caret 3 in
    // "abcd" give "abc]d" and then "a[bc]d", while anchor 3 and caret 1 give "a]bc[d".
    const bool forward = buffer.anchor() < buffer.caret();
    text.insert(std::max(buffer.anchor(), buffer.caret()), forward ? "]" : "[");
    text.insert(std::min(buffer.anchor(), buffer.caret()), forward ? "[" : "]");
    return text;
}

// Selects anchor to caret so every case starts from a stated position instead of the caret-at-end
// that construction gives.
TextBuffer make(std::string text, std::size_t anchor, std::size_t caret)
{
    TextBuffer buffer(std::move(text));
    buffer.select(anchor, caret);
    return buffer;
}

TEST(TextBuffer, ANewTextPutsTheCaretAtItsEnd)
{
    TextBuffer buffer("Song");
    EXPECT_EQ(show(buffer), "Song|");
    // Moving the caret first shows that setText puts it back at the end instead of keeping the old
    // offset.
    buffer.moveCaretTo(1);
    buffer.setText("Chime");
    EXPECT_EQ(show(buffer), "Chime|");
}

TEST(TextBuffer, KeysMoveAndExtendTheCaret)
{
    struct Case {
        const char* name;
        TextBuffer before;
        TextMotion motion;
        bool extend;
        std::string after;
    };
    const std::vector<Case> cases = {
        { "left", make("abc", 2, 2), TextMotion::Left, false, "a|bc" },
        { "left stops at the start", make("abc", 0, 0), TextMotion::Left, false, "|abc" },
        { "right stops at the end", make("abc", 3, 3), TextMotion::Right, false, "abc|" },
        { "left over a character of two bytes", make("\xC3\xA9t\xC3\xA9", 3, 3), TextMotion::Left, false, "\xC3\xA9|t\xC3\xA9" },
        { "right over a character of three bytes", make("a\xE2\x82\xAC"
                                                        "b",
                                                       1, 1),
            TextMotion::Right, false, "a\xE2\x82\xAC|b" },
        { "shift left selects", make("abcd", 3, 3), TextMotion::Left, true, "ab]c[d" },
        { "shift right grows a selection", make("abcd", 1, 2), TextMotion::Right, true, "a[bc]d" },
        { "shift left shrinks it back", make("abcd", 1, 3), TextMotion::Left, true, "a[b]cd" },
        { "left leaves a selection at its start", make("abcd", 3, 1), TextMotion::Left, false, "a|bcd" },
        { "left leaves a forward selection at its start", make("abcd", 1, 3), TextMotion::Left, false, "a|bcd" },
        { "right leaves a selection at its end", make("abcd", 3, 1), TextMotion::Right, false, "abc|d" },
        { "home", make("abcd", 2, 2), TextMotion::LineStart, false, "|abcd" },
        { "end", make("abcd", 2, 2), TextMotion::LineEnd, false, "abcd|" },
        { "shift home selects to the start", make("abcd", 2, 2), TextMotion::LineStart, true, "]ab[cd" },
        { "shift end from a selection keeps its anchor", make("abcd", 1, 2), TextMotion::LineEnd, true, "a[bcd]" },
        { "home stays on its line", make("ab\ncd\nef", 4, 4), TextMotion::LineStart, false, "ab\n|cd\nef" },
        { "end stays on its line", make("ab\ncd\nef", 4, 4), TextMotion::LineEnd, false, "ab\ncd|\nef" },
        { "home at a line's start stays", make("ab\ncd", 3, 3), TextMotion::LineStart, false, "ab\n|cd" },
        { "end at a line's end stays", make("ab\ncd", 2, 2), TextMotion::LineEnd, false, "ab|\ncd" },
    };
    // The loop copies each case because cases is const, so each case moves its own buffer.
    for (auto test : cases) {
        SCOPED_TRACE(test.name);
        test.before.move(test.motion, test.extend);
        EXPECT_EQ(show(test.before), test.after);
    }
}

TEST(TextBuffer, SelectionsStayInTheTextAndOnCharacters)
{
    TextBuffer buffer("d\xC3\xA9j\xC3\xA0");
    // The text is six bytes with two-byte characters at 1 and 4. Anchor 2 falls inside one of them
    // and moves back to 1. Caret 40 is clamped to the end, 6.
    buffer.select(2, 40);
    EXPECT_EQ(buffer.anchor(), 1u) << "inside a character: moved back to its start";
    EXPECT_EQ(buffer.caret(), buffer.text().size());
    EXPECT_EQ(buffer.selectedText(), "\xC3\xA9j\xC3\xA0");
    // Location 3 is valid, but a length of 100 is cut to the 3 bytes that remain.
    buffer.setSelectedRange({ 3, 100 });
    EXPECT_EQ(buffer.selectedRange(), (ns::Range { 3, 3 }));
    buffer.selectAll();
    EXPECT_EQ(buffer.selectedText(), buffer.text());
}

TEST(TextBuffer, EditsReplaceTheSelectionOrTheCharacterBesideTheCaret)
{
    struct Case {
        const char* name;
        TextBuffer before;
        enum { Type,
            Backspace,
            Delete } edit;
        std::string after;
    };
    const std::vector<Case> cases = {
        { "typing at the caret", make("Sng", 1, 1), Case::Type, "Sx|ng" },
        { "typing over a selection", make("Song", 0, 4), Case::Type, "x|" },
        { "typing over a backward selection", make("Song", 3, 1), Case::Type, "Sx|g" },
        { "backspace before the caret", make("Song", 2, 2), Case::Backspace, "S|ng" },
        { "backspace at the start removes nothing", make("Song", 0, 0), Case::Backspace, "|Song" },
        { "backspace removes a selection", make("Song", 1, 3), Case::Backspace, "S|g" },
        { "backspace removes a whole character", make("caf\xC3\xA9", 5, 5), Case::Backspace, "caf|" },
        { "delete after the caret", make("Song", 1, 1), Case::Delete, "S|ng" },
        { "delete at the end removes nothing", make("Song", 4, 4), Case::Delete, "Song|" },
        { "delete removes a selection", make("Song", 3, 1), Case::Delete, "S|g" },
        { "delete removes a whole character", make("\xC3\xA9t\xC3\xA9", 0, 0), Case::Delete, "|t\xC3\xA9" },
    };
    // Each edit is a replace over the range the buffer reports. At the start or end of the text
    // the delete ranges must come back empty, so nothing is removed. Backspace at 5 in the
    // five-byte "caf" text reports 3 to 5, the whole last character.
    for (auto test : cases) {
        SCOPED_TRACE(test.name);
        switch (test.edit) {
        case Case::Type:
            test.before.replace(test.before.selectedRange(), "x");
            break;
        case Case::Backspace:
            test.before.replace(test.before.rangeToDeleteBackward(), "");
            break;
        case Case::Delete:
            test.before.replace(test.before.rangeToDeleteForward(), "");
            break;
        }
        EXPECT_EQ(show(test.before), test.after);
    }
}

}
