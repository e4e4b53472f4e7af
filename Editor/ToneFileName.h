#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one rule by which every tone file in the ringtone folder is named from an artist and a
// title, and by which a stored name is read back. The editor, the tone library and the
// recorder all go through it.
namespace ToneFileName {

// The device folder that holds the tones (the phone's built-in ones too).
inline constexpr std::string_view kRingtonesFolder = "/Library/Ringtones";

// Turns each of . , ' ? ! / ; * ` : into "_", then "&" into "and", then each control character
// (U+0000 to U+001F, U+007F) into "_"; nothing else changes. An absent text stays absent.
std::optional<std::string> makeNameReady(const std::optional<std::string>& text);
std::string makeNameReady(std::string_view text);

// "<artist> - <title>.m4r", each half cleaned first.
std::string fileName(std::string_view artist, std::string_view title);

// The tone folder with fileName() appended as one path component.
std::string filePath(std::string_view artist, std::string_view title);

struct Halves {
    std::string artist;
    std::string title;
};

// A displayed tone name (the file name without ".m4r") read back: the text before the first
// " - " is the artist, the rest the title; a name without " - " is all title.
Halves readBack(std::string_view name);

}
