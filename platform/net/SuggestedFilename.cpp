#include "platform/net/SuggestedFilename.h"

#include "platform/foundation/PathUtilities.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <glib.h>
#include <utility>

namespace net::SuggestedFilename {

namespace {

// A file name holds at most this many bytes.
constexpr std::size_t kMaximumNameLength = 255;

// What a user expects a downloaded file to be called: the common extension of each audio and
// video type a page serves (the several names that servers give MP3 audio all end in ".mp3"),
// and of the text types a failed download brings instead.
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kExtensions { {
    { "audio/mpeg", "mp3" },
    { "audio/mp3", "mp3" },
    { "audio/mpeg3", "mp3" },
    { "audio/mpg", "mp3" },
    { "audio/x-mpeg", "mp3" },
    { "audio/x-mp3", "mp3" },
    { "audio/x-mpeg-3", "mp3" },
    { "audio/mp4", "m4a" },
    { "audio/x-m4a", "m4a" },
    { "audio/m4a", "m4a" },
    { "audio/aac", "aac" },
    { "audio/aacp", "aac" },
    { "audio/wav", "wav" },
    { "audio/wave", "wav" },
    { "audio/x-wav", "wav" },
    { "audio/aiff", "aiff" },
    { "audio/x-aiff", "aiff" },
    { "audio/ogg", "ogg" },
    { "audio/opus", "opus" },
    { "audio/flac", "flac" },
    { "audio/x-flac", "flac" },
    { "audio/webm", "webm" },
    { "video/mp4", "mp4" },
    { "video/x-m4v", "m4v" },
    { "video/quicktime", "mov" },
    { "video/mpeg", "mpg" },
    { "video/webm", "webm" },
    { "video/3gpp", "3gp" },
    { "audio/3gpp", "3gp" },
    { "text/html", "html" },
    { "text/plain", "txt" },
    { "application/json", "json" },
} };

bool isControl(gunichar c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The first `length` bytes or fewer, not cutting a character.
std::string_view prefixOnCharacterBoundary(std::string_view text, std::size_t length)
{
    if (length >= text.size())
        return text;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

// The name shortened, where it is too long for a file name, from the end of its stem, so that
// a short extension stays.
std::string fitted(std::string name)
{
    if (name.size() <= kMaximumNameLength)
        return name;
    std::string extension = ns::pathExtension(name);
    if (extension.empty() || extension.size() > 16)
        return std::string(prefixOnCharacterBoundary(name, kMaximumNameLength));
    const std::string_view stem(name.data(), name.size() - extension.size() - 1);
    return std::string(prefixOnCharacterBoundary(stem, kMaximumNameLength - extension.size() - 1)) + "."
        + extension;
}

}

std::string safeFileName(std::string_view text)
{
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const gunichar c = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            name += '_';
            ++i;
            continue;
        }
        const auto length = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[i])]);
        if (c == '/' || isControl(c))
            name += '_';
        else
            name.append(text.substr(i, length));
        i += length;
    }
    if (name == "." || name == "..")
        return {};
    return name;
}

std::string extensionForMIMEType(std::string_view MIMEType)
{
    std::string type(MIMEType.substr(0, MIMEType.find(';')));
    std::erase_if(type, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    std::transform(type.begin(), type.end(), type.begin(),
        [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    for (const auto& [known, extension] : kExtensions) {
        if (known == type)
            return std::string(extension);
    }
    return {};
}

std::string forURL(const std::optional<ns::URL>& url, std::string_view MIMEType)
{
    std::string name;
    if (url) {
        const std::string path = url->path();
        if (!path.empty() && path != "/")
            name = safeFileName(url->lastPathComponent());
        if (name.empty())
            name = safeFileName(url->host().value_or(""));
    }
    if (name.empty())
        name = kFallbackName;
    const std::string extension = extensionForMIMEType(MIMEType);
    if (!extension.empty() && ns::pathExtension(name).empty())
        name += (name.ends_with('.') ? "" : ".") + extension;
    return fitted(std::move(name));
}

}
