/*
 * Random and parsed UUIDs. The constructor fills the 16 bytes from std::random_device and sets the
 * version and variant bits. fromString reads the written form back, and UUIDString writes it.
 */
#include "platform/foundation/UUID.h"

#include "platform/foundation/StringUtilities.h"

#include <fmt/format.h>
#include <random>

namespace ns {

namespace {

// The positions of the hyphens in the written form.
constexpr std::array<std::size_t, 4> kHyphens { 8, 13, 18, 23 };
constexpr std::size_t kTextLength = 36;

}

UUID::UUID()
{
    std::random_device source;
    // Each 32-bit draw fills four bytes, lowest byte first.
    for (std::size_t i = 0; i < m_bytes.size(); i += 4) {
        const std::uint32_t word = source();
        for (std::size_t j = 0; j < 4; ++j)
            m_bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
    m_bytes[6] = static_cast<std::uint8_t>((m_bytes[6] & 0x0f) | 0x40); // version 4
    m_bytes[8] = static_cast<std::uint8_t>((m_bytes[8] & 0x3f) | 0x80); // the standard's variant
}

std::optional<UUID> UUID::fromString(std::string_view text)
{
    // Only the exact length passes, so braces or missing hyphens give none.
    if (text.size() != kTextLength)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes {};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphenHere = i == kHyphens[0] || i == kHyphens[1] || i == kHyphens[2] || i == kHyphens[3];
        if (hyphenHere) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int value = hexadecimalDigitValue(text[i]);
        if (value < 0)
            return std::nullopt;
        // Digit n goes into byte n / 2, in the high half when n is even: "AB" gives 0xA0, then
        // 0xAB. The 32 digits outside the hyphens fill all 16 bytes.
        bytes[nibble / 2]
            = static_cast<std::uint8_t>(bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }
    return UUID(bytes);
}

std::string UUID::UUIDString() const
{
    const auto& b = m_bytes;
    return fmt::format("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:"
                       "02X}{:02X}{:02X}",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

}
