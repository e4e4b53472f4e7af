#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

// A universally unique identifier: 16 bytes, written as 36 characters of upper-case hexadecimal
// in groups of 8, 4, 4, 4 and 12 ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
class UUID {
public:
    // A new random identifier (version 4).
    UUID();
    // None for a text that is not 32 hexadecimal digits in those groups (either case).
    static std::optional<UUID> fromString(std::string_view text);

    std::string UUIDString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    bool operator==(const UUID&) const = default;

private:
    explicit UUID(const std::array<std::uint8_t, 16>& bytes)
        : m_bytes(bytes)
    {
    }

    std::array<std::uint8_t, 16> m_bytes {};
};

}
