/*
 * These tests fix the rules of ToneFileName. makeNameReady turns each "&" into "and" and each of .
 * , ' ? ! / ; * ` : and each ASCII control character into "_", and leaves every other byte alone,
 * including multibyte UTF-8. Cleaning is idempotent, and an empty optional stays empty. fileName
 * joins the cleaned artist and title as "artist - title.m4r", and filePath puts
 * "/Library/Ringtones/" in front of that. readBack splits a name at its first " - ".
 */
#include <gtest/gtest.h>

#include "Editor/ToneFileName.h"

namespace {

using namespace std::string_view_literals;

// One parameterised row: the raw text and the exact text makeNameReady must return for it.
struct CleanCase {
    std::string_view input;
    std::string_view cleaned;
};

// gtest finds this PrintTo through argument-dependent lookup, so a failing row is named by its
// input as a quoted string. Building a std::string from the view keeps any embedded NUL visible.
void PrintTo(const CleanCase& cleanCase, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(cleanCase.input));
}

class MakeNameReady : public ::testing::TestWithParam<CleanCase> { };

TEST_P(MakeNameReady, CleansExactlyTheListedCharacters)
{
    EXPECT_EQ(ToneFileName::makeNameReady(std::string_view(GetParam().input)), GetParam().cleaned);
}

// The rows pin the exact set of changed characters. "&&" gives "andand", so each "&" is replaced
// on its own. The ten listed characters give ten underscores. Rows holding a NUL use the sv
// suffix, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, MakeNameReady,
    ::testing::Values(
        CleanCase { "Salt & Pepper", "Salt and Pepper" },
        CleanCase { "Don't Stop!", "Don_t Stop_" },
        CleanCase { "12:30 a.m.", "12_30 a_m_" },
        CleanCase { "Live/Studio", "Live_Studio" },
        CleanCase { ".,'?!/;*`:", "__________" },
        CleanCase { "&&", "andand" },
        // Typographic apostrophe, quotes, backslash and other punctuation stay.
        CleanCase { "Don\u2019t \"x\" \\ | <> # % + = - _ ( ) [ ]", "Don\u2019t \"x\" \\ | <> # % + = - _ ( ) [ ]" },
        CleanCase { "  Ünïcödé 日本  ", "  Ünïcödé 日本  " },
        // Control characters, NUL first: a file name ends at a NUL.
        CleanCase { "\0Band"sv, "_Band" },
        CleanCase { "So\0ng"sv, "So_ng" },
        CleanCase { "Tab\there\nnew\r\x1b[0m\x7f"sv, "Tab_here_new__[0m_" },
        CleanCase { "\x01\x1f \x20~"sv, "__  ~" },
        // Only U+0000 to U+001F and U+007F: a character made of bytes above 0x7F stays whole.
        CleanCase { "caf\u00e9 \u0085 \u2028", "caf\u00e9 \u0085 \u2028" },
        CleanCase { "", "" }));

// Running the cleaner twice changes nothing, because its output holds only "_" and "and" in place
// of what it replaced, and neither is replaced again. For example, "Salt and Pepper" comes back
// unchanged.
TEST(ToneFileNameRule, CleaningTwiceChangesNothing)
{
    // The last text keeps its leading NUL because of the sv suffix, and its first cleaning gives
    // "___".
    for (std::string_view text : { "Salt & Pepper"sv, "Don't Stop!"sv, "a.b,c'd?e!f/g;h*i`j:k&l"sv, "\0\t\x7f"sv }) {
        auto once = ToneFileName::makeNameReady(text);
        EXPECT_EQ(ToneFileName::makeNameReady(std::string_view(once)), once) << text;
    }
}

// The optional overload returns nothing for nothing and cleans the text when there is one.
TEST(ToneFileNameRule, AbsentTextStaysAbsent)
{
    EXPECT_FALSE(ToneFileName::makeNameReady(std::optional<std::string>()).has_value());
    EXPECT_EQ(ToneFileName::makeNameReady(std::optional<std::string>("a&b")), "aandb");
}

// Each half is cleaned on its own and then joined. An empty half still keeps the " - " separator
// and the extension.
TEST(ToneFileNameRule, BuildsNamesAndPaths)
{
    EXPECT_EQ(ToneFileName::fileName("Salt & Pepper", "Don't Stop!"), "Salt and Pepper - Don_t Stop_.m4r");
    EXPECT_EQ(ToneFileName::fileName("N/A", "N/A"), "N_A - N_A.m4r");
    EXPECT_EQ(ToneFileName::fileName("", "Title"), " - Title.m4r");
    EXPECT_EQ(ToneFileName::fileName("Artist", ""), "Artist - .m4r");
    // The " - " inside "Up - Down" is not changed, since space and "-" are not cleaned, so this
    // name holds two separators. readBack then splits it at the first one (see ReadsNamesBack).
    EXPECT_EQ(ToneFileName::filePath("Up - Down", "Song"), "/Library/Ringtones/Up - Down - Song.m4r");
    // Each "/" and "." becomes "_", so "b/../../etc" becomes "b" followed by seven underscores and
    // "etc". No part of the name can climb out of the ringtone folder.
    EXPECT_EQ(ToneFileName::filePath("a/..", "b/../../etc"), "/Library/Ringtones/a___ - b_______etc.m4r");
    EXPECT_EQ(ToneFileName::filePath("\0Band"sv, "So\0ng"sv), "/Library/Ringtones/_Band - So_ng.m4r");
}

// readBack puts what comes before the first " - " in artist and the rest in title. With no
// separator the artist is empty and the whole name is the title. " - " alone gives two empty
// halves. "A -B" lacks the space after the dash, so it holds no separator.
TEST(ToneFileNameRule, ReadsNamesBack)
{
    struct {
        const char* name;
        const char* artist;
        const char* title;
    } cases[] = {
        { "Band - Song", "Band", "Song" },
        { "X - Y - Z", "X", "Y - Z" },
        { "Up - Down - Song", "Up", "Down - Song" },
        { "Solo", "", "Solo" },
        { " - ", "", "" },
        { "A -B", "", "A -B" },
    };
    for (auto& c : cases) {
        auto halves = ToneFileName::readBack(c.name);
        EXPECT_EQ(halves.artist, c.artist) << c.name;
        EXPECT_EQ(halves.title, c.title) << c.name;
    }
}

}
