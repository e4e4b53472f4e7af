/*
 * Turns tag bytes in Latin-1, UTF-16 or uncertain UTF-8 into UTF-8. Every decoder builds on
 * appendUTF8, which encodes one code point. Latin-1 maps bytes straight to code points, UTF-16
 * joins surrogate pairs and replaces broken ones, and the mixed decoder keeps valid UTF-8 and
 * otherwise falls back to Latin-1.
 */
#include "platform/media/TextDecoding.h"

#include <string_view>

#include "platform/foundation/StringUtilities.h"

namespace av::text {

namespace {

void appendUTF8(std::string& text, char32_t c)
{
    // The code point's range picks 1 to 4 bytes: U+00E9 takes two, 0xC3 0xA9.
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Above U+FFFF; from the UTF-16 path the largest value is U+10FFFF, a high and a low
        // surrogate at their maximums.
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}

std::string fromLatin1(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Only a guess: every byte from 0x80 up takes two bytes of output.
    text.reserve(bytes.size());
    for (auto byte : bytes)
        appendUTF8(text, byte);
    return text;
}

std::string fromUTF16(std::span<const std::uint8_t> bytes, bool bigEndian)
{
    constexpr char32_t replacement = 0xFFFD;
    // A byte-order mark needs two bytes, so shorter input keeps the given order.
    if (bytes.size() >= 2) {
        if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
            bigEndian = true;
            bytes = bytes.subspan(2);
        } else if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
            bigEndian = false;
            bytes = bytes.subspan(2);
        }
    }
    auto unitAt = [&](std::size_t i) -> char32_t {
        // Big-endian 0x00 0x41 and little-endian 0x41 0x00 both give 0x0041.
        return bigEndian ? char32_t((bytes[i] << 8) | bytes[i + 1]) : char32_t((bytes[i + 1] << 8) | bytes[i]);
    };
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    // Stops before an odd last byte, which is handled after the loop.
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unitAt(i);
        // A high surrogate joins the next unit when that is a low one: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 < bytes.size()) {
                const char32_t low = unitAt(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUTF8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    // Skips the low unit; the loop's own step then moves past the pair.
                    i += 2;
                    continue;
                }
            }
            // A high surrogate without a low one becomes U+FFFD, and the unit after it is decoded
            // on its own.
            unit = replacement;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate with no high one before it.
            unit = replacement;
        }
        appendUTF8(text, unit);
    }
    if (i < bytes.size())
        appendUTF8(text, replacement);
    return text;
}

std::string fromUTF8OrLatin1(std::span<const std::uint8_t> bytes)
{
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Valid UTF-8 is kept byte for byte; otherwise each byte is read as Latin-1, so a lone 0xE9
    // becomes U+00E9.
    if (ns::isValidUTF8(view))
        return std::string(view);
    return fromLatin1(bytes);
}

}
