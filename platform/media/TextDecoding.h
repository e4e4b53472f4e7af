#pragma once

// Text encodings found in media tags, turned into UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace av::text {

// ISO-8859-1: every byte is the code point of the same number.
std::string fromLatin1(std::span<const std::uint8_t> bytes);

// UTF-16 in the given byte order; a byte-order mark, when present, overrides it and is dropped.
// Unpaired surrogates and an odd last byte become U+FFFD.
std::string fromUTF16(std::span<const std::uint8_t> bytes, bool bigEndian);

// The bytes as they are when they are UTF-8, else read as ISO-8859-1 (tags often mislabel one
// as the other).
std::string fromUTF8OrLatin1(std::span<const std::uint8_t> bytes);

}
