#include "Editor/ToneFileName.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/StringUtilities.h"

namespace ToneFileName {

namespace {

// Applied in this order, each to the result of the one before.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kReplacements { {
    { ".", "_" },
    { ",", "_" },
    { "'", "_" },
    { "?", "_" },
    { "!", "_" },
    { "/", "_" },
    { ";", "_" },
    { "*", "_" },
    { "`", "_" },
    { ":", "_" },
    { "&", "and" },
} };

constexpr std::string_view kSeparator = " - ";

// U+0000 to U+001F and U+007F: a NUL ends a path on the host, and the others are no part of a
// name anyone typed. Single bytes in UTF-8, never part of a longer character.
bool isControlCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

}

std::string makeNameReady(std::string_view text)
{
    std::string result(text);
    for (auto [target, replacement] : kReplacements)
        result = ns::stringByReplacingOccurrencesOfString(result, target, replacement);
    std::replace_if(result.begin(), result.end(), isControlCharacter, '_');
    return result;
}

std::optional<std::string> makeNameReady(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return makeNameReady(std::string_view(*text));
}

std::string fileName(std::string_view artist, std::string_view title)
{
    return fmt::format("{}{}{}.m4r", makeNameReady(artist), kSeparator, makeNameReady(title));
}

std::string filePath(std::string_view artist, std::string_view title)
{
    return ns::stringByAppendingPathComponent(kRingtonesFolder, fileName(artist, title));
}

Halves readBack(std::string_view name)
{
    auto found = ns::rangeOfString(name, kSeparator);
    if (!found)
        return { std::string(), std::string(name) };
    return { std::string(name.substr(0, found->location)),
        std::string(name.substr(found->location + found->length)) };
}

}
