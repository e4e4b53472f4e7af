#include <gtest/gtest.h>

#include "Editor/ToneFileName.h"

namespace {

struct CleanCase {
    const char* input;
    const char* cleaned;
};

class MakeNameReady : public ::testing::TestWithParam<CleanCase> { };

TEST_P(MakeNameReady, CleansExactlyTheListedCharacters)
{
    EXPECT_EQ(ToneFileName::makeNameReady(std::string_view(GetParam().input)), GetParam().cleaned);
}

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
        CleanCase { "", "" }));

TEST(ToneFileNameRule, CleaningTwiceChangesNothing)
{
    for (const char* text : { "Salt & Pepper", "Don't Stop!", "a.b,c'd?e!f/g;h*i`j:k&l" }) {
        auto once = ToneFileName::makeNameReady(std::string_view(text));
        EXPECT_EQ(ToneFileName::makeNameReady(std::string_view(once)), once) << text;
    }
}

TEST(ToneFileNameRule, AbsentTextStaysAbsent)
{
    EXPECT_FALSE(ToneFileName::makeNameReady(std::optional<std::string>()).has_value());
    EXPECT_EQ(ToneFileName::makeNameReady(std::optional<std::string>("a&b")), "aandb");
}

TEST(ToneFileNameRule, BuildsNamesAndPaths)
{
    EXPECT_EQ(ToneFileName::fileName("Salt & Pepper", "Don't Stop!"), "Salt and Pepper - Don_t Stop_.m4r");
    EXPECT_EQ(ToneFileName::fileName("N/A", "N/A"), "N_A - N_A.m4r");
    EXPECT_EQ(ToneFileName::fileName("", "Title"), " - Title.m4r");
    EXPECT_EQ(ToneFileName::fileName("Artist", ""), "Artist - .m4r");
    EXPECT_EQ(ToneFileName::filePath("Up - Down", "Song"), "/Library/Ringtones/Up - Down - Song.m4r");
    EXPECT_EQ(ToneFileName::filePath("a/..", "b/../../etc"), "/Library/Ringtones/a___ - b_______etc.m4r");
}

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
