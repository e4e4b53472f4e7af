/*
 * Byte-offset string helpers over UTF-8 text, with ICU doing the decoding and the case folding.
 * Literal searches, replacement and splitting work directly on the bytes. A case-insensitive
 * search first folds both texts into code-point lists with caseFold and matches those lists. It
 * then maps the matched entries back to byte offsets in the original text, so the returned range
 * covers whole source characters.
 */
#include "platform/foundation/StringUtilities.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace ns {

namespace {

// A text after full case folding, one folded code point per entry, remembering for each
// entry the byte where its source character starts and whether it is the first entry that
// character folds to.
struct FoldedText {
    std::vector<UChar32> codePoints;
    std::vector<std::size_t> sourceOffsets;
    std::vector<bool> startsCharacter;
};

// Decodes one code point at a time and folds it on its own. Each resulting code point is stored
// with the byte where its source character began, and only a character's first entry is marked.
// For "aß" the entries are a, s, s, with offsets 0, 1, 1 and start marks true, true, false.
FoldedText caseFold(std::string_view text)
{
    FoldedText folded;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // Ill-formed bytes fold as U+FFFD, so the search goes on past them.
        if (c < 0)
            c = 0xFFFD;
        UChar source[2];
        std::int32_t sourceLength = 0;
        U16_APPEND_UNSAFE(source, sourceLength, c);
        UChar target[8];
        UErrorCode status = U_ZERO_ERROR;
        auto targetLength = u_strFoldCase(target, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
        // On failure the character is kept unfolded, so every source character still gives at
        // least one entry.
        if (U_FAILURE(status)) {
            targetLength = sourceLength;
            u_memcpy(target, source, sourceLength);
        }
        bool first = true;
        for (std::int32_t j = 0; j < targetLength;) {
            UChar32 f;
            U16_NEXT(target, j, targetLength, f);
            folded.codePoints.push_back(f);
            folded.sourceOffsets.push_back(static_cast<std::size_t>(start));
            folded.startsCharacter.push_back(first);
            first = false;
        }
    }
    return folded;
}

// Worked example: "STRASSE" in "straße". Both fold to s t r a s s e. The match at entry 0 ends at
// entry 7, the end of the list, so the range is bytes 0 to 7 of the 7-byte text.
std::optional<Range> caseInsensitiveRange(std::string_view text, std::string_view search, SearchOptions options)
{
    auto haystack = caseFold(text);
    auto needle = caseFold(search).codePoints;
    const auto& letters = haystack.codePoints;
    if (needle.size() > letters.size())
        return std::nullopt;

    auto matchesAt = [&](std::size_t i) {
        std::size_t end = i + needle.size();
        // A match must begin on a character's first entry and end just before another character's
        // first entry, or at the end of the list. So searching "s" in "ß" fails, because the match
        // would stop inside the folding of "ß".
        if (!haystack.startsCharacter[i] || (end < letters.size() && !haystack.startsCharacter[end]))
            return false;
        return std::equal(needle.begin(), needle.end(), letters.begin() + static_cast<std::ptrdiff_t>(i));
    };
    auto rangeAt = [&](std::size_t i) {
        std::size_t end = i + needle.size();
        std::size_t endByte = end < letters.size() ? haystack.sourceOffsets[end] : text.size();
        return Range { haystack.sourceOffsets[i], endByte - haystack.sourceOffsets[i] };
    };

    // This cannot wrap, because of the length check above. When the two lengths are equal, last is
    // 0 and only one position is tried.
    std::size_t last = letters.size() - needle.size();
    bool anchored = options & SearchOptions::Anchored;
    if (options & SearchOptions::Backwards) {
        // Counts down from last to 0. With Anchored only the last position is tried, so the match
        // must end at the end of the text.
        for (std::size_t i = last + 1; i-- > 0;) {
            if (matchesAt(i))
                return rangeAt(i);
            if (anchored)
                break;
        }
        return std::nullopt;
    }
    for (std::size_t i = 0; i <= last; ++i) {
        if (matchesAt(i))
            return rangeAt(i);
        if (anchored)
            break;
    }
    return std::nullopt;
}

}

std::optional<Range> rangeOfString(std::string_view text, std::string_view search, SearchOptions options)
{
    if (search.empty())
        return std::nullopt;
    if (options & SearchOptions::CaseInsensitive)
        return caseInsensitiveRange(text, search, options);
    if (search.size() > text.size())
        return std::nullopt;
    std::size_t at;
    if (options & SearchOptions::Anchored)
        at = options & SearchOptions::Backwards ? text.size() - search.size() : 0;
    else
        at = options & SearchOptions::Backwards ? text.rfind(search) : text.find(search);
    if (at == std::string_view::npos || text.substr(at, search.size()) != search)
        return std::nullopt;
    return Range { at, search.size() };
}

std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target, std::string_view replacement)
{
    if (target.empty())
        return std::string(text);
    std::string result;
    std::size_t from = 0;
    // Each search resumes after the previous match, so occurrences never overlap: replacing "aa"
    // with "b" in "aaa" gives "ba".
    for (auto at = text.find(target); at != std::string_view::npos; at = text.find(target, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + target.size();
    }
    result.append(text.substr(from));
    return result;
}

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    return !prefix.empty() && text.starts_with(prefix);
}

bool hasSuffix(std::string_view text, std::string_view suffix)
{
    return !suffix.empty() && text.ends_with(suffix);
}

std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator)
{
    std::vector<std::string> components;
    // An empty separator cannot be searched for, so the whole text is the single component.
    if (separator.empty()) {
        components.emplace_back(text);
        return components;
    }
    std::size_t from = 0;
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
        components.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    components.emplace_back(text.substr(from));
    return components;
}

bool isValidUTF8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative code point for any ill-formed sequence, which ends the check at
        // the first bad byte.
        if (c < 0)
            return false;
    }
    return true;
}

int hexadecimalDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}
