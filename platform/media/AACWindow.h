#pragma once

// The window that an AAC-LC encoder chose for one frame, read from the frame's first bits.

#include <cstdint>
#include <optional>
#include <span>

namespace av::aac {

enum class WindowSequence : std::uint8_t {
    OnlyLong = 0,
    LongStart = 1,
    EightShort = 2,
    LongStop = 3,
};

struct Window {
    WindowSequence sequence = WindowSequence::OnlyLong;
    bool kaiserBessel = false; // the window shape: Kaiser-Bessel derived, or sine

    friend bool operator==(const Window&, const Window&) = default;
};

// The window of a raw AAC frame (one raw data block, as an MPEG-4 file stores it) whose first
// channel element is a single channel, or a channel pair sharing one window; fill elements ahead
// of it (an encoder's name, written now and then) are passed over. None for a pair whose two
// channels have windows of their own, for any other element, and for a frame too short to say.
std::optional<Window> windowOf(std::span<const std::uint8_t> frame);

}
