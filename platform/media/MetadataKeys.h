#pragma once

// Which keys of the ID3 and iTunes key spaces carry a common meaning, in both directions.

#include <cstdint>
#include <optional>
#include <string_view>

namespace av::metadatakeys {

// "TIT2" -> "title"; the three-letter frames of ID3 version 2.2 too ("TT2" -> "title").
std::optional<std::string_view> commonKeyForID3Frame(std::string_view frameID);
// "title" -> "TIT2" (version 2.3/2.4 frames).
std::optional<std::string_view> id3FrameForCommonKey(std::string_view commonKey);

// '©nam' -> "title".
std::optional<std::string_view> commonKeyForiTunesCode(std::uint32_t code);

// Whether the text is one of the common keys.
bool isCommonKey(std::string_view key);

}
