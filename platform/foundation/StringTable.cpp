/*
 * Reads localized strings from ".strings" files kept in per-language ".lproj" folders under a
 * resource folder. decodeText turns a file's bytes into UTF-8, and Parser reads the old-style
 * property-list syntax of that text into a key-to-value map. StringTable loads a table the first
 * time its name is asked for, keeping one map per language folder in search order, and caches the
 * result by name. A lookup, taken under m_lock, answers from the first folder whose map has the
 * key.
 */
#include "platform/foundation/StringTable.h"

#include <algorithm>
#include <cctype>

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringUtilities.h"

namespace ns {

namespace {

// The table read when localizedString gets an empty table name.
constexpr std::string_view kDefaultTable = "Localizable";

// The text of a strings file as UTF-8: a UTF-16 file must start with its byte-order mark.
std::optional<std::string> decodeText(std::span<const std::uint8_t> bytes)
{
    auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    // FF FE marks little-endian UTF-16 and FE FF big-endian; without either mark the bytes are
    // treated as UTF-8.
    if (startsWith({ 0xFF, 0xFE }) || startsWith({ 0xFE, 0xFF })) {
        bool bigEndian = bytes[0] == 0xFE;
        // Units are two bytes each, so an odd length is rejected; the loop starts at 2 to skip the
        // mark, so a 6-byte file gives two units.
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        std::u16string units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i]));
        // One UTF-16 unit yields at most three UTF-8 bytes (a surrogate pair's two units yield
        // four), so this buffer is large enough; any ICU failure rejects the whole file.
        std::string text(units.size() * 3, '\0');
        std::int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8(text.data(), static_cast<std::int32_t>(text.size()), &length, units.data(), static_cast<std::int32_t>(units.size()), &status);
        if (U_FAILURE(status))
            return std::nullopt;
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
    // The UTF-8 mark is dropped, and the rest must be valid UTF-8.
    if (startsWith({ 0xEF, 0xBB, 0xBF }))
        bytes = bytes.subspan(3);
    std::string text(bytes.begin(), bytes.end());
    if (!isValidUTF8(text))
        return std::nullopt;
    return text;
}

void appendCodePoint(std::string& out, char32_t c)
{
    std::uint8_t buffer[4];
    std::int32_t length = 0;
    // Writes one to four bytes with no checks; every value passed in stays at or below 0x10FFFF,
    // and lone surrogates arrive already replaced by U+FFFD.
    U8_APPEND_UNSAFE(buffer, length, c);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// A reader of the old-style property-list syntax that strings files use.
class Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    // Each entry is a key, an optional "= value", then ';'; a key alone maps to itself, and a
    // later duplicate replaces an earlier one. For example `"a" = "b"; c;` gives a→b and c→c. Any
    // syntax error rejects the whole file.
    std::optional<StringTable::Entries> entries()
    {
        StringTable::Entries entries;
        for (;;) {
            if (!skipSpace())
                return std::nullopt;
            if (atEnd())
                return entries;
            auto key = string();
            if (!key || !skipSpace())
                return std::nullopt;
            std::optional<std::string> value = key;
            if (peek() == '=') {
                ++m_at;
                if (!skipSpace())
                    return std::nullopt;
                value = string();
                if (!value || !skipSpace())
                    return std::nullopt;
            }
            if (peek() != ';')
                return std::nullopt;
            ++m_at;
            entries.insert_or_assign(std::move(*key), std::move(*value));
        }
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    // Skips blanks and comments; false for a comment that never ends.
    bool skipSpace()
    {
        while (!atEnd()) {
            char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_at;
            } else if (m_text.substr(m_at, 2) == "//") {
                auto end = m_text.find('\n', m_at);
                m_at = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (m_text.substr(m_at, 2) == "/*") {
                auto end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos)
                    return false;
                m_at = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isBareCharacter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("_$+/:.-").find(c) != std::string_view::npos;
    }

    std::optional<std::string> string()
    {
        if (peek() == '"')
            return quoted();
        auto start = m_at;
        // '/' is a bare character, so the scan stops explicitly where a comment starts: `abc//x`
        // reads the key "abc".
        while (!atEnd() && isBareCharacter(m_text[m_at]) && m_text.substr(m_at, 2) != "//" && m_text.substr(m_at, 2) != "/*")
            ++m_at;
        // No bare characters means an unexpected character, such as '=' where a key should be.
        if (m_at == start)
            return std::nullopt;
        return std::string(m_text.substr(start, m_at - start));
    }

    std::optional<std::string> quoted()
    {
        ++m_at; // the opening quote
        std::string out;
        while (!atEnd()) {
            char c = m_text[m_at++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash as the last character leaves the string unterminated.
            if (atEnd())
                return std::nullopt;
            char e = m_text[m_at++];
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'U':
            case 'u': appendCodePoint(out, unicodeEscape()); break;
            default:
                // Up to three octal digits, the first already read: \101 gives 65, 'A'.
                if (e >= '0' && e <= '7')
                    appendCodePoint(out, octalEscape(e));
                else
                    out.push_back(e); // \" \' \\ and any other character stand for themselves
            }
        }
        return std::nullopt;
    }

    // Up to four hexadecimal digits of a UTF-16 unit; a surrogate pair written as two escapes
    // makes one character, a lone surrogate becomes U+FFFD.
    char32_t unicodeEscape()
    {
        auto unit = hexUnit();
        if (unit >= 0xD800 && unit <= 0xDBFF && m_at + 1 < m_text.size() && m_text[m_at] == '\\'
            && (m_text[m_at + 1] == 'U' || m_text[m_at + 1] == 'u')) {
            auto saved = m_at;
            m_at += 2;
            auto low = hexUnit();
            if (low >= 0xDC00 && low <= 0xDFFF)
                return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            m_at = saved;
        }
        return unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
    }

    char32_t hexUnit()
    {
        char32_t value = 0;
        for (int i = 0; i < 4 && !atEnd() && std::isxdigit(static_cast<unsigned char>(m_text[m_at])); ++i) {
            char c = m_text[m_at++];
            value = value * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return value;
    }

    char32_t octalEscape(char first)
    {
        char32_t value = static_cast<char32_t>(first - '0');
        for (int i = 1; i < 3 && !atEnd() && m_text[m_at] >= '0' && m_text[m_at] <= '7'; ++i)
            value = value * 8 + static_cast<char32_t>(m_text[m_at++] - '0');
        return value;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}

StringTable::StringTable(std::filesystem::path resourceFolder, std::vector<std::string> languages)
    : m_resourceFolder(std::move(resourceFolder))
{
    // Folders are kept in the locale search order, which is the order localizedString tries them
    // in.
    for (auto& name : Locale::localizationSearchOrder(languages))
        m_folders.push_back(name + ".lproj");
}

std::optional<StringTable::Entries> StringTable::parse(std::span<const std::uint8_t> contents)
{
    auto text = decodeText(contents);
    if (!text)
        return std::nullopt;
    return Parser(*text).entries();
}

const std::vector<StringTable::Entries>& StringTable::tablesNamed(const std::string& table) const
{
    // A table is read only once per name, and a name with no file in any folder is cached as an
    // empty list. The reference returned points into m_tables, which localizedString reads under
    // m_lock.
    auto found = m_tables.find(table);
    if (found != m_tables.end())
        return found->second;
    std::vector<Entries> tables;
    for (const auto& folder : m_folders) {
        auto contents = Data::dataWithContentsOfFile(m_resourceFolder / folder / (table + ".strings"));
        if (!contents)
            continue;
        // A file that cannot be decoded or parsed is logged and skipped; the other folders still
        // count.
        if (auto entries = parse(contents->span()))
            tables.push_back(std::move(*entries));
        else
            logf("StringTable: {}/{}.strings is not a strings file", folder, table);
    }
    return m_tables.emplace(table, std::move(tables)).first->second;
}

std::string StringTable::localizedString(std::string_view key, std::string_view defaultValue, std::string_view table) const
{
    std::lock_guard guard(m_lock);
    // The first folder in search order that has the key wins.
    for (const auto& entries : tablesNamed(std::string(table.empty() ? kDefaultTable : table))) {
        if (auto found = entries.find(key); found != entries.end())
            return found->second;
    }
    // When no folder has the key, the default value is returned, or the key itself when the
    // default is empty.
    return std::string(defaultValue.empty() ? key : defaultValue);
}

std::string localizedString(std::string_view key)
{
    // Passes an empty value and an empty table name on to the main bundle.
    return Bundle::mainBundle().localizedStringForKeyValueTable(key, {}, {});
}

}
