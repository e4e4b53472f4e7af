/*
 * Checks the byte-based text helpers: searching with case, direction and anchoring options,
 * literal replace-all, prefix and suffix tests, splitting on a separator, and UTF-8 validation.
 * Most tests are tables whose rows each go through one helper call and are compared whole, so a
 * new case needs only its inputs and the expected byte range or text.
 */
#include <gtest/gtest.h>

#include "platform/foundation/StringUtilities.h"

namespace {

using ns::Range;
using ns::SearchOptions;

TEST(StringUtilitiesTests, RangeOfStringFindsByteRanges)
{
    // Each row gives a text, a needle, option flags and the expected {location, length} in bytes,
    // or nullopt when nothing may match.
    struct Case {
        const char* text;
        const char* search;
        SearchOptions options;
        std::optional<Range> range;
    };
    const auto ci = SearchOptions::CaseInsensitive;
    const auto back = SearchOptions::Backwards;
    const auto anchored = SearchOptions::Anchored;
    // Anchored ties a forward match to the text's start and a backward one to its end, so in
    // "abcabc" the needle "bc" is found only when searching backwards. An empty needle never
    // matches. Multibyte letters count in bytes: "Grüße " is 8 bytes and "aus " is 4, so "Köln"
    // starts at 12 and spans 5 because ö takes two. Each of the five Greek capitals also takes two
    // bytes, which gives 10.
    const Case cases[] = {
        { "http://example.com", "http:", SearchOptions::None, Range { 0, 5 } },
        { "www.example.com", "http:", SearchOptions::None, std::nullopt },
        { "go to https://x", "https:", SearchOptions::None, Range { 6, 6 } },
        { "HTTP://x", "http:", SearchOptions::None, std::nullopt },
        { "HTTP://x", "http:", ci, Range { 0, 5 } },
        { "abcabc", "bc", back, Range { 4, 2 } },
        { "abcabc", "bc", anchored, std::nullopt },
        { "abcabc", "ab", anchored, Range { 0, 2 } },
        { "abcabc", "bc", back | anchored, Range { 4, 2 } },
        { "abcabc", "ab", back | anchored, std::nullopt },
        { "abc", "", SearchOptions::None, std::nullopt },
        { "", "a", SearchOptions::None, std::nullopt },
        { "ab", "abc", ci, std::nullopt },
        // Non-ASCII: full case folding, ranges in bytes of the searched text.
        { "Grüße aus Köln", "GRÜSSE", ci, Range { 0, 7 } },
        { "Grüße aus Köln", "KÖLN", ci, Range { 12, 5 } },
        { "ΣΟΦΙΑ", "σοφια", ci, Range { 0, 10 } },
        { "ΣΟΦΙΑ", "σοφια", SearchOptions::None, std::nullopt },
        { "Straße", "SS", ci, Range { 4, 2 } },
        // A match may not end inside what one character folds to ("ß" is "ss").
        { "Straße", "S", ci | back, Range { 0, 1 } },
        { "İstanbul", "i̇stanbul", ci, Range { 0, 9 } },
        { "x-Ab-aB", "ab", ci | back, Range { 5, 2 } },
    };
    for (const auto& c : cases) {
        // The options are cast to unsigned so the trace prints the combined flag bits as one
        // number.
        SCOPED_TRACE(std::string(c.text) + " / " + c.search + " / " + std::to_string(static_cast<unsigned>(c.options)));
        EXPECT_EQ(ns::rangeOfString(c.text, c.search, c.options), c.range);
    }
}

TEST(StringUtilitiesTests, CaseInsensitiveSearchSurvivesMalformedUTF8)
{
    // The literal is split so the hex escape ends at \xfe; as one literal, C and D would be read
    // as more hex digits. The search must step over the two bytes that are not UTF-8 and still
    // report the match at byte 4.
    const std::string text = "ab\xff\xfe"
                             "CD";
    EXPECT_EQ(ns::rangeOfString(text, "cd", SearchOptions::CaseInsensitive), (Range { 4, 2 }));
}

TEST(StringUtilitiesTests, ReplacesEveryOccurrenceLiterally)
{
    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        const char* result;
    };
    // Replacement scans left to right and never rescans what it has written, so "aaaa" with "aa"
    // to "a" gives "aa", and "." to ".." cannot loop. Matching is byte-exact and case-sensitive,
    // so ".M4R" and the typographic apostrophe are left alone. An empty target changes nothing.
    const Case cases[] = {
        { "Song.M4R.m4r", ".m4r", "", "Song.M4R" },
        { "a.m4r.m4rb.m4r", ".m4r", "", "ab" },
        { "aaaa", "aa", "a", "aa" },
        { "Rock & Roll", "&", "and", "Rock and Roll" },
        { "no match", "xyz", "!", "no match" },
        { "keep", "", "x", "keep" },
        { "", "a", "b", "" },
        { "it's", "'", "", "its" },
        { "it\u2019s", "'", "", "it\u2019s" },
        { "a.b.c", ".", "..", "a..b..c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ns::stringByReplacingOccurrencesOfString(c.text, c.target, c.replacement), c.result) << c.text;
}

TEST(StringUtilitiesTests, PrefixAndSuffixNeverMatchAnEmptyText)
{
    EXPECT_TRUE(ns::hasPrefix("system:Chime", "system:"));
    EXPECT_FALSE(ns::hasPrefix("system:Chime", "System:"));
    EXPECT_FALSE(ns::hasPrefix("abc", ""));
    EXPECT_FALSE(ns::hasPrefix("ab", "abc"));
    EXPECT_TRUE(ns::hasSuffix("Chime.m4r", ".m4r"));
    EXPECT_FALSE(ns::hasSuffix("Chime.m4r.bak", ".m4r"));
    EXPECT_FALSE(ns::hasSuffix("abc", ""));
}

TEST(StringUtilitiesTests, SplitsAtEverySeparator)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(ns::componentsSeparatedByString("a,b,,c", ","), (List { "a", "b", "", "c" }));
    EXPECT_EQ(ns::componentsSeparatedByString(",a,", ","), (List { "", "a", "" }));
    EXPECT_EQ(ns::componentsSeparatedByString("", ","), (List { "" }));
    EXPECT_EQ(ns::componentsSeparatedByString("a::b", "::"), (List { "a", "b" }));
    EXPECT_EQ(ns::componentsSeparatedByString("abc", ""), (List { "abc" }));
}

TEST(StringUtilitiesTests, RecognisesWellFormedUTF8)
{
    EXPECT_TRUE(ns::isValidUTF8(""));
    EXPECT_TRUE(ns::isValidUTF8("plain"));
    EXPECT_TRUE(ns::isValidUTF8("é 😀 \u2019"));
    EXPECT_FALSE(ns::isValidUTF8("\xe9")); // a Latin-1 byte
    EXPECT_FALSE(ns::isValidUTF8("\xc3")); // truncated
    EXPECT_FALSE(ns::isValidUTF8("\xc0\xaf")); // overlong "/"
    EXPECT_FALSE(ns::isValidUTF8("\xed\xa0\x80")); // a surrogate
}

}
