/*
 * Derives the common key and identifier of a metadata item from its key space and key, converts
 * its value to text, number or bytes, and filters item lists by key or identifier. Keys arrive
 * either as text or as four-character codes held as numbers, so fourCharCodeFromString,
 * stringFromFourCharCode and fourCharCodeFromKey convert between the two forms, with bytes 0x80 to
 * 0xFF travelling as two-byte UTF-8. keysMatch and commonKey route through those conversions so
 * both key forms compare alike.
 */
#include "platform/media/MetadataItem.h"

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/media/MetadataConstants.h"
#include "platform/media/MetadataKeys.h"
#include "platform/media/MutableMetadataItem.h"

namespace av {

namespace {

// Only the common and ID3 spaces are shortened; "itsk" passes through, giving "itsk/..."
// identifiers.
std::string_view identifierSpace(std::string_view keySpace)
{
    if (keySpace == AVMetadataKeySpaceCommon)
        return "common";
    if (keySpace == AVMetadataKeySpaceID3)
        return "id3";
    return keySpace;
}

// '%' and '/' are not plain, so an escaped key can hold neither the escape sign bare nor a second
// separator.
bool isPlainIdentifierByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'
        || c == ' ';
}

// Each other byte becomes "%" and two uppercase hex digits: 0xA9 gives "%A9".
std::string escapeIdentifierBytes(std::string_view bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (isPlainIdentifierByte(c))
            text += static_cast<char>(c);
        else
            text += fmt::format("%{:02X}", c);
    }
    return text;
}

// Strips spaces and tabs only; a newline at either end is kept and later makes the text unreadable
// as a number.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Codes are compared only when at least one side is a number: the integer 0xA96E616D and the text
// "©nam" both give code 0xA96E616D and match, while two unequal texts never match.
bool keysMatch(const ns::Value& itemKey, const ns::Value& key)
{
    if (itemKey == key)
        return true;
    if (!itemKey.isInteger() && !key.isInteger())
        return false;
    const auto a = MetadataItem::fourCharCodeFromKey(itemKey);
    const auto b = MetadataItem::fourCharCodeFromKey(key);
    return a && b && *a == *b;
}

}

// Built with new because the constructor is protected, which make_shared cannot reach.
std::shared_ptr<MetadataItem> MetadataItem::itemWithProperties(Properties properties)
{
    return std::shared_ptr<MetadataItem>(new MetadataItem(std::move(properties)));
}

// The key space picks the lookup: in the common space a text key must itself be a common key, in
// the ID3 space a text key goes through the frame table, and in the iTunes space the key, number
// or four-character text, is looked up by code. Any other space, a missing space or a key of the
// wrong kind gives none.
std::optional<std::string> MetadataItem::commonKey() const
{
    if (!keySpace())
        return std::nullopt;
    const std::string& space = *keySpace();
    const auto* text = key().asString();
    std::optional<std::string_view> common;
    if (space == AVMetadataKeySpaceCommon && text && metadatakeys::isCommonKey(*text))
        common = *text;
    else if (space == AVMetadataKeySpaceID3 && text)
        common = metadatakeys::commonKeyForID3Frame(*text);
    else if (auto code = fourCharCodeFromKey(key()); space == AVMetadataKeySpaceiTunes && code)
        common = metadatakeys::commonKeyForiTunesCode(*code);
    if (!common)
        return std::nullopt;
    return std::string(*common);
}

// A number key is written out as its four bytes, high byte first: 0xA96E616D gives the bytes A9
// 'n' 'a' 'm', escaped to "%A9nam", so the result is "itsk/%A9nam". A key that is neither number
// nor text gives none.
std::optional<std::string> MetadataItem::identifier() const
{
    if (!keySpace() || key().isNull())
        return std::nullopt;
    std::string keyBytes;
    if (key().isInteger()) {
        const auto code = static_cast<std::uint32_t>(*key().asInteger());
        for (int shift = 24; shift >= 0; shift -= 8)
            keyBytes += static_cast<char>((code >> shift) & 0xFF);
    } else if (const auto* text = key().asString()) {
        keyBytes = *text;
    } else {
        return std::nullopt;
    }
    return fmt::format("{}/{}", identifierSpace(*keySpace()), escapeIdentifierBytes(keyBytes));
}

// A real is written by fmt's shortest form, so 2.5 gives "2.5"; bytes and dictionaries give none.
std::optional<std::string> MetadataItem::stringValue() const
{
    if (const auto* text = value().asString())
        return *text;
    if (value().isInteger())
        return fmt::format("{}", *value().asInteger());
    if (value().isReal())
        return fmt::format("{}", *value().asDouble());
    return std::nullopt;
}

// An integer parse is tried first so "42" stays an integer. " 3.5 " trims to "3.5", from_chars
// stops at '.', and strtod takes all of it, giving 3.5. "12abc" is consumed wholly by neither and
// gives none. Too many digits for int64 make from_chars report an error, so such text comes back
// as a real; "+7" is rejected by from_chars and also comes back as the real 7.
std::optional<ns::Value> MetadataItem::numberValue() const
{
    if (value().isNumber())
        return value();
    const auto* text = value().asString();
    if (!text)
        return std::nullopt;
    const std::string_view number = trimmed(*text);
    if (number.empty())
        return std::nullopt;
    std::int64_t integer = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), integer);
    if (error == std::errc() && end == number.data() + number.size())
        return ns::Value(integer);
    // strtod needs a NUL-terminated string, which a string_view does not guarantee.
    const std::string copy(number);
    char* realEnd = nullptr;
    const double real = std::strtod(copy.c_str(), &realEnd);
    if (realEnd == copy.c_str() + copy.size())
        return ns::Value(real);
    return std::nullopt;
}

std::optional<ns::Bytes> MetadataItem::dataValue() const
{
    if (const auto* bytes = value().asBytes())
        return *bytes;
    return std::nullopt;
}

// The properties are copied, so changing the copy leaves this item as it was.
std::shared_ptr<MutableMetadataItem> MetadataItem::mutableCopy() const
{
    return MutableMetadataItem::metadataItemWithProperties(m_properties);
}

MetadataItems MetadataItem::metadataItemsFromArrayWithKeyKeySpace(const MetadataItems& items, const ns::Value& key,
    std::string_view keySpace)
{
    MetadataItems result;
    for (const auto& item : items) {
        if (!item)
            continue;
        // In the common space the item's own key space does not matter: an ID3 "TIT2" item matches
        // the key "title". A key that is not text matches nothing here.
        if (keySpace == AVMetadataKeySpaceCommon) {
            const auto* text = key.asString();
            if (text && item->commonKey() == *text)
                result.push_back(item);
        } else if (item->keySpace() == keySpace && keysMatch(item->key(), key)) {
            result.push_back(item);
        }
    }
    return result;
}

MetadataItems MetadataItem::metadataItemsFromArrayFilteredByIdentifier(const MetadataItems& items, std::string_view identifier)
{
    MetadataItems result;
    for (const auto& item : items) {
        // Items without an identifier (no key space, or a null key) never match.
        if (item && item->identifier() == identifier)
            result.push_back(item);
    }
    return result;
}

// Counts characters, not bytes: "©nam" is five bytes but four characters, giving 0xA96E616D. Lead
// bytes C2 and C3 cover U+0080 to U+00FF exactly; any other byte at or above 0x80, a cut-off pair
// or a count other than four ("TT2", empty text) gives none.
std::optional<std::uint32_t> MetadataItem::fourCharCodeFromString(std::string_view text)
{
    std::uint32_t code = 0;
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t byte = c;
        if (c >= 0x80) {
            // Two-byte UTF-8 forms of U+0080..U+00FF only.
            if ((c != 0xC2 && c != 0xC3) || i + 1 >= text.size())
                return std::nullopt;
            auto next = static_cast<unsigned char>(text[++i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            byte = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
        }
        code = (code << 8) | byte;
        ++characters;
    }
    if (characters != 4)
        return std::nullopt;
    return code;
}

// Bytes of 0x80 or more become two-byte UTF-8, the inverse of fourCharCodeFromString: 0xA9 gives
// C2 A9.
std::string MetadataItem::stringFromFourCharCode(std::uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((code >> shift) & 0xFF);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::optional<std::uint32_t> MetadataItem::fourCharCodeFromKey(const ns::Value& key)
{
    if (key.isInteger()) {
        const auto number = *key.asInteger();
        // A negative number, or one wider than 32 bits, cannot be a code.
        if (number < 0 || number > 0xFFFFFFFFll)
            return std::nullopt;
        return static_cast<std::uint32_t>(number);
    }
    if (const auto* text = key.asString())
        return fourCharCodeFromString(*text);
    return std::nullopt;
}

}
