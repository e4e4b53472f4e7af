/*
 * Turns user-typed text into pieces of an internet mail message. Header text is first stripped of
 * line breaks and control characters. It is then kept as it is, or cut into base64 encoded words
 * of at most 39 bytes, and headerLine folds the result at spaces into lines of about 78
 * characters. Addresses are split out of a typed list at commas and semicolons outside quotes and
 * angle brackets, then formatted as a name and a bracketed address. The remaining functions write
 * file name parameters, base64 body lines, the date and random hex digits; only randomHex keeps
 * state, one generator per thread.
 */
#include "platform/mail/MailEncoding.h"

#include <algorithm>
#include <ctime>
#include <random>

#include <fmt/format.h>
#include <glib.h>

namespace mf::MailEncoding {

namespace {

// The length headerLine folds towards; a word longer than the room left still goes whole onto its
// own line.
constexpr std::size_t kLineLimit = 78;
// The limit that RFC 5322 sets on every line, CRLF not counted.
constexpr std::size_t kHardLineLimit = 998;
// The longest run without spaces that a header keeps as it is: on a folded line of its own,
// after the folding space and with a list's comma, it stays within the hard limit.
constexpr std::size_t kLongestWord = kHardLineLimit - 2;
// Bytes of text per encoded word: 52 base64 characters, so that "Subject: " and one word fit
// in a line of 78.
constexpr std::size_t kEncodedWordBytes = 39;

bool isPrintableASCII(unsigned char c)
{
    return c >= 0x20 && c < 0x7f;
}

// Removes only spaces and tabs, from both ends; other whitespace stays.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Splits at single spaces, so two spaces in a row count as an empty word. The loop runs up to
// start == size so the last word is measured. Empty text gives 0, and "ab cde" gives 3.
std::size_t longestWord(std::string_view text)
{
    std::size_t longest = 0;
    for (std::size_t start = 0; start <= text.size();) {
        auto end = std::min(text.find(' ', start), text.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

// The text as a quoted string: in double quotes, quotes and backslashes escaped.
std::string quotedString(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// Copies glib's encoded string, then frees glib's buffer.
std::string base64(std::span<const std::uint8_t> bytes)
{
    gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
    std::string text(encoded);
    g_free(encoded);
    return text;
}

// The name of "Name <address>" without the quotes it may have been typed with.
std::string unquote(std::string_view name)
{
    // Only a name that both opens and closes with a quote is unescaped. A backslash makes the next
    // character literal unless that character is the closing quote, so the quoted name "a\"b"
    // gives a"b.
    if (name.size() < 2 || name.front() != '"' || name.back() != '"')
        return std::string(name);
    std::string plain;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        if (name[i] == '\\' && i + 2 < name.size())
            ++i;
        plain += name[i];
    }
    return plain;
}

// The address part: inside the angle brackets when there are some.
std::string_view addressSpec(std::string_view address)
{
    address = trim(address);
    // The last '<' is used, and only when the text ends in '>'; the substring drops both brackets
    // and is trimmed. Otherwise the trimmed text is taken as the address itself.
    auto open = address.rfind('<');
    if (open != std::string_view::npos && !address.empty() && address.back() == '>')
        return trim(address.substr(open + 1, address.size() - open - 2));
    return address;
}

}

// A run of CR and LF in any mix becomes one space, so a CRLF gives one space, not two. Other
// control bytes and DEL are dropped, and tabs are kept.
std::string stripLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inBreak = false;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') {
            if (!inBreak)
                out += ' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            continue;
        out += c;
    }
    return out;
}

// Any byte outside printable ASCII except tab needs encoding, which covers every UTF-8 byte above
// 0x7F. Text containing "=?" is encoded too, since it could read as the start of an encoded word.
bool needsEncoding(std::string_view text)
{
    for (char c : text) {
        if (!isPrintableASCII(static_cast<unsigned char>(c)) && c != '\t')
            return true;
    }
    return text.find("=?") != std::string_view::npos;
}

std::string encodeHeaderText(std::string_view text)
{
    std::string plain = stripLineBreaks(text);
    // Plain text passes through unless one of its words is too long; otherwise the whole text
    // becomes encoded words separated by spaces, where headerLine can fold.
    if (!needsEncoding(plain) && longestWord(plain) <= kLongestWord)
        return plain;
    std::string out;
    std::size_t start = 0;
    // Each chunk is at most 39 bytes. When the byte at the cut is a UTF-8 continuation byte, the
    // end backs up to that character's lead byte, so a two-byte character at offsets 38 and 39
    // starts the next word. The bound end > start + 1 keeps every chunk at least one byte long.
    while (start < plain.size()) {
        std::size_t end = std::min(start + kEncodedWordBytes, plain.size());
        // Back up to the start of a character so that no word splits one.
        while (end > start + 1 && end < plain.size() && (static_cast<unsigned char>(plain[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += ' ';
        auto chunk = std::string_view(plain).substr(start, end - start);
        out += "=?UTF-8?B?";
        out += base64({ reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size() });
        out += "?=";
        start = end;
    }
    return out;
}

std::string formatAddress(std::string_view address)
{
    std::string clean = stripLineBreaks(address);
    std::string_view text = trim(clean);
    auto open = text.rfind('<');
    // Without a '<' or a trailing '>', the trimmed text is returned as a bare address.
    if (open == std::string_view::npos || text.back() != '>')
        return std::string(text); // a bare address (or nothing)

    std::string spec(addressSpec(text));
    std::string name = unquote(trim(text.substr(0, open)));
    if (name.empty())
        return spec;
    // A name with any of these characters goes in quotes with escapes. A non-ASCII name, or one
    // with a word over 996 bytes once quoted, becomes encoded words instead, and the address stays
    // plain in brackets.
    const bool special = name.find_first_of("()<>[]:;@\\,.\"") != std::string::npos;
    const std::string phrase = special ? quotedString(name) : name;
    // Encoded words also break a name too long for a line into pieces that fold.
    if (needsEncoding(name) || longestWord(phrase) > kLongestWord)
        return fmt::format("{} <{}>", encodeHeaderText(name), spec);
    return fmt::format("{} <{}>", phrase, spec);
}

// Counts the bracketed address plus its two brackets against 996, the longest word a header keeps
// unencoded.
bool isAddressTooLong(std::string_view address)
{
    std::string clean = stripLineBreaks(address);
    return addressSpec(clean).size() + 2 > kLongestWord;
}

// Commas and semicolons split only outside quotes and angle brackets, and a backslash inside
// quotes carries the next character with it, so "a, b" <c@d>, e@f gives two entries. Entries are
// trimmed and empty ones dropped, so ", ," gives none. The quotes and brackets stay in each entry.
std::vector<std::string> splitAddressList(std::string_view text)
{
    std::vector<std::string> addresses;
    std::string current;
    bool inQuotes = false;
    bool inAngles = false;
    auto flush = [&] {
        auto entry = trim(current);
        if (!entry.empty())
            addresses.emplace_back(entry);
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes && c == '\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == '<')
            inAngles = true;
        else if (!inQuotes && c == '>')
            inAngles = false;
        else if (!inQuotes && !inAngles && (c == ',' || c == ';')) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return addresses;
}

// Returns the text after the last '@' of the bracketed or bare address, or an empty string when
// there is none.
std::string addressDomain(std::string_view address)
{
    auto spec = addressSpec(address);
    auto at = spec.rfind('@');
    if (at == std::string_view::npos)
        return {};
    return std::string(spec.substr(at + 1));
}

// Writes "name:" and then each space-separated word after a single space, or after CRLF and a
// space when the word would push the line past 78. The first word gets the 998 limit, so it stays
// on the header's own line unless it cannot fit there at all. An empty word still writes its
// space, so doubled spaces survive and an empty value gives "name: " and CRLF.
std::string headerLine(std::string_view name, std::string_view value)
{
    std::string out = fmt::format("{}:", name);
    std::size_t lineLength = out.size();
    std::size_t start = 0;
    bool first = true;
    while (start <= value.size()) {
        std::size_t end = value.find(' ', start);
        if (end == std::string_view::npos)
            end = value.size();
        auto word = value.substr(start, end - start);
        // The first word folds only where the header's own line could not hold it at all.
        const std::size_t limit = first ? kHardLineLimit : kLineLimit;
        if (!word.empty() && lineLength + 1 + word.size() > limit && lineLength > 1) {
            out += "\r\n ";
            lineLength = 1;
        } else {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        first = false;
        start = end + 1;
    }
    out += "\r\n";
    return out;
}

// Printable ASCII values go in quotes. Any other value is written as name*=UTF-8'' with each byte
// outside letters, digits and !#$&+-.^_`|~ turned into %XX, so é (0xC3 0xA9) becomes %C3%A9.
std::string parameter(std::string_view name, std::string_view value)
{
    std::string clean = stripLineBreaks(value);
    bool printable = true;
    for (char c : clean)
        printable = printable && isPrintableASCII(static_cast<unsigned char>(c));
    if (printable)
        return fmt::format("{}={}", name, quotedString(clean));
    std::string encoded;
    for (char c : clean) {
        auto byte = static_cast<unsigned char>(c);
        if (g_ascii_isalnum(c) || std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos)
            encoded += c;
        else
            encoded += fmt::format("%{:02X}", byte);
    }
    return fmt::format("{}*=UTF-8''{}", name, encoded);
}

// Lines of 76 base64 characters, each ended by CRLF, the last one too; an empty encoding gives no
// lines.
std::string base64Lines(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kLineLength = 76;
    std::string encoded = base64(bytes);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / kLineLength * 2 + 2);
    for (std::size_t i = 0; i < encoded.size(); i += kLineLength) {
        out.append(encoded, i, kLineLength);
        out += "\r\n";
    }
    return out;
}

// Uses local time. tm_gmtoff seconds become minutes, and the sign, hours and minutes are written
// separately, so 19800 seconds gives +0530 and −3600 gives −0100.
std::string formatDate(std::chrono::system_clock::time_point time)
{
    static constexpr const char* kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local {};
    localtime_r(&seconds, &local);
    long offset = local.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} {}{:02}{:02}", kDays[local.tm_wday], local.tm_mday,
        kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
}

// Each draw gives 16 zero-padded hex digits, and the text is cut to the length asked, so 20 digits
// take two draws and drop 12. Each thread seeds its own generator once from random_device.
std::string randomHex(std::size_t digits)
{
    thread_local std::mt19937_64 generator { std::random_device {}() };
    std::string out;
    while (out.size() < digits)
        out += fmt::format("{:016x}", generator());
    out.resize(digits);
    return out;
}

}
