/*
 * URL values and percent-encoding. Outside text is checked by isValidText and then split by parse
 * into fragment, scheme, query, authority (with host and port) and path, each stored as written.
 * File URLs are made by encoding a device path and parsing the result. Accessors decode on demand.
 * URLByAppendingPathComponent edits the stored path and rebuilds the text with compose, keeping
 * m_string and the parts in step.
 */
#include "platform/foundation/URL.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/StringUtilities.h"

namespace ns {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// What a URL's text may hold besides percent escapes: unreserved, reserved (brackets are
// let through outside the host too, as web pages write them in queries).
bool isURLCharacter(unsigned char c)
{
    // Only ASCII letters, digits and this punctuation pass. Bytes of 0x80 or above, blanks and
    // control characters do not.
    static constexpr std::string_view kPunctuation = "-._~:/?#[]@!$&'()*+,;=";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isValidScheme(std::string_view scheme)
{
    // A scheme is a letter followed by letters, digits, '+', '-' or '.'. So "1x:y" has no scheme,
    // and the colon stays in the path.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front())))
        return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The byte that the escape at text[at] ('%' and two hexadecimal digits) stands for; none when
// the escape is cut short or its digits are not hexadecimal.
std::optional<char> escapedByte(std::string_view text, std::size_t at)
{
    // Two characters must follow the '%': in "a%4" the escape at 1 is cut short. "%41" gives 4 *
    // 16 + 1 = 65, the byte 'A'.
    if (at + 2 >= text.size())
        return std::nullopt;
    const int high = hexadecimalDigitValue(text[at + 1]);
    const int low = hexadecimalDigitValue(text[at + 2]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

bool isValidText(std::string_view text)
{
    if (std::count(text.begin(), text.end(), '#') > 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (!escapedByte(text, i))
                return false;
            i += 2;
        } else if (!isURLCharacter(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}

std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text, std::string_view allowed)
{
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Only ASCII bytes may stay, even if a non-ASCII byte is in the allowed list. A blank
        // becomes "%20", and "é" (bytes C3 A9) becomes "%C3%A9".
        if (byte < 0x80 && allowed.find(c) != std::string_view::npos) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHexDigits[byte >> 4]);
            encoded.push_back(kHexDigits[byte & 0xF]);
        }
    }
    return encoded;
}

namespace {

// Every "%XX" replaced by the byte it encodes, whatever the bytes make; none for a "%" that is
// not followed by two hexadecimal digits.
std::optional<std::string> percentDecodedBytes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        const auto byte = escapedByte(text, i);
        if (!byte)
            return std::nullopt;
        decoded.push_back(*byte);
        i += 2;
    }
    return decoded;
}

}

std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text)
{
    auto decoded = percentDecodedBytes(text);
    // "%FF" decodes, but a lone 0xFF byte is not UTF-8, so the result is none.
    if (!decoded || !isValidUTF8(*decoded))
        return std::nullopt;
    return decoded;
}

URL URL::fileURLWithPath(std::string_view devicePath)
{
    // A path ending in '/' counts as a folder without asking the file system. Otherwise the flag
    // goes through the file manager's existence check before it is used.
    bool isDirectory = devicePath.ends_with('/');
    if (!isDirectory)
        FileManager::defaultManager().fileExistsAtPath(devicePath, isDirectory);
    return fileURLWithPath(devicePath, isDirectory);
}

URL URL::fileURLWithPath(std::string_view devicePath, bool isDirectory)
{
    std::string absolute = devicePath.starts_with('/') ? std::string(devicePath) : "/" + std::string(devicePath);
    if (isDirectory && !absolute.ends_with('/'))
        absolute.push_back('/');
    auto url = parse("file://" + stringByAddingPercentEncodingWithAllowedCharacters(absolute, kURLPathAllowedCharacters));
    // An encoded path holds only URL characters, so the text always parses.
    return *url;
}

std::optional<URL> URL::URLWithString(std::string_view text)
{
    if (text.empty() || !isValidText(text))
        return std::nullopt;
    return parse(std::string(text));
}

std::optional<URL> URL::parse(std::string text)
{
    URL url;
    std::string_view rest = text;

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.m_fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    // A colon ends a scheme only if no '/' or '?' comes before it, so "a/b:c" keeps its colon in
    // the path.
    if (auto colon = rest.find_first_of(":/?"); colon != std::string_view::npos && rest[colon] == ':'
        && isValidScheme(rest.substr(0, colon))) {
        url.m_scheme = std::string(rest.substr(0, colon));
        rest = rest.substr(colon + 1);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.m_query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        auto slash = rest.find('/');
        auto authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view {} : rest.substr(slash);
        url.m_authority = std::string(authority);

        auto hostPort = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
        std::string_view portText;
        if (hostPort.starts_with('[')) {
            auto close = hostPort.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            url.m_host = std::string(hostPort.substr(1, close - 1));
            auto after = hostPort.substr(close + 1);
            if (!after.empty() && !after.starts_with(':'))
                return std::nullopt;
            portText = after.empty() ? after : after.substr(1);
        } else {
            // Without brackets, the last ':' splits off the port; with no colon, the whole text is
            // the host. An empty port, as in "h:", sets no port.
            auto colon = hostPort.rfind(':');
            url.m_host = std::string(hostPort.substr(0, colon));
            portText = colon == std::string_view::npos ? std::string_view {} : hostPort.substr(colon + 1);
        }
        if (!portText.empty()) {
            int port = 0;
            auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            // The whole port text must be read as an int that is not negative, so "80a" or "-1"
            // gives no URL.
            if (error != std::errc() || end != portText.data() + portText.size() || port < 0)
                return std::nullopt;
            url.m_port = port;
        }
    }
    url.m_path = std::string(rest);
    url.m_string = std::move(text);
    return url;
}

std::string URL::compose() const
{
    std::string text;
    if (m_scheme)
        text += *m_scheme + ":";
    if (m_authority)
        text += "//" + *m_authority;
    text += m_path;
    if (m_query)
        text += "?" + *m_query;
    if (m_fragment)
        text += "#" + *m_fragment;
    return text;
}

std::optional<std::string> URL::host() const
{
    if (!m_authority || m_host.empty())
        return std::nullopt;
    return m_host;
}

std::string URL::path() const
{
    // A file's name is bytes, in whatever encoding the system that wrote it used: a file URL's
    // path gives them back as they were, or the file could not be found again.
    auto decoded = (isFileURL() ? percentDecodedBytes(m_path) : stringByRemovingPercentEncoding(m_path)).value_or(m_path);
    if (decoded.size() > 1 && decoded.ends_with('/'))
        decoded.pop_back();
    return decoded;
}

std::string URL::lastPathComponent() const
{
    return ns::lastPathComponent(path());
}

std::string URL::pathExtension() const
{
    return ns::pathExtension(path());
}

bool URL::isFileURL() const
{
    if (!m_scheme || m_scheme->size() != 4)
        return false;
    // The scheme is compared without regard to case, so "FILE" counts too.
    return std::equal(m_scheme->begin(), m_scheme->end(), "file", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

URL URL::URLByAppendingPathComponent(std::string_view component) const
{
    if (component.empty())
        return *this;
    URL url = *this;
    if (!url.m_path.ends_with('/') && (!url.m_path.empty() || url.m_authority))
        url.m_path.push_back('/');
    // '/' is an allowed character, so a component holding a slash adds more than one level.
    url.m_path += stringByAddingPercentEncodingWithAllowedCharacters(component, kURLPathAllowedCharacters);
    // Rebuilding the text keeps absoluteString and equality in step with the new path.
    url.m_string = url.compose();
    return url;
}

}
