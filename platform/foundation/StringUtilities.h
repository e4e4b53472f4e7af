#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text operations on UTF-8 strings with the platform's results. Ranges count bytes.
namespace ns {

struct Range {
    std::size_t location = 0;
    std::size_t length = 0;

    bool operator==(const Range&) const = default;
};

enum class SearchOptions : unsigned {
    None = 0,
    CaseInsensitive = 1, // Unicode full case folding: "STRASSE" finds "straße"
    Backwards = 4, // the last occurrence instead of the first
    Anchored = 8, // only at the start (at the end when searching backwards)
};

constexpr SearchOptions operator|(SearchOptions a, SearchOptions b)
{
    return static_cast<SearchOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr bool operator&(SearchOptions a, SearchOptions b)
{
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}

// Where `search` occurs in `text`, compared code point by code point; none when it does not
// occur or is empty. A case-insensitive match covers whole characters of `text`.
std::optional<Range> rangeOfString(std::string_view text, std::string_view search, SearchOptions options = SearchOptions::None);

// Every occurrence, left to right and not overlapping, replaced literally. An empty target
// leaves the text as it is.
std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target, std::string_view replacement);

// Literal comparisons; as on the platform, an empty prefix or suffix is never found.
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);

// "a,b,,c" split by "," -> "a", "b", "", "c"; an empty text gives one empty component.
std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator);

// The value of a hexadecimal digit (either case); -1 for any other character.
int hexadecimalDigitValue(char c);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool isValidUTF8(std::string_view text);

}
