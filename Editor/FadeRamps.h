#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/media/Time.h"

namespace av {
class AssetTrack;
class AudioMix;
}

// The fade-in and fade-out of a selected stretch: one rule for the preview and the export, so
// the two always lay identical ramps. All times are in the source's own timeline.
namespace FadeRamps {

// Timescale of every ramp time: one unit is a nanosecond.
inline constexpr std::int32_t kTimescale = 1'000'000'000;

// Length of the fade-in over a selection of `length` seconds: 16 % of it, at most 5 s.
double fadeInLength(double length);
// Length of the fade-out: 18 % of the selection, at most 5.5 s.
double fadeOutLength(double length);

// A time of `seconds` at nanosecond timescale, truncated toward zero; invalid for a NaN, and the
// infinity of its sign for a count that 64 bits do not hold.
av::Time rampTime(double seconds);

struct Plan {
    std::optional<av::TimeRange> fadeIn; // 0 -> 1 over the range, silent before it
    std::optional<av::TimeRange> fadeOut; // 1 -> 0 over the range
};

// The ramps for a selection from `start` to `end`; no plan when both toggles are off.
std::optional<Plan> plan(double start, double end, bool fadeIn, bool fadeOut);

// The audio mix that lays the plan on every given audio track, in order; none when both toggles
// are off, which also means "remove any earlier mix".
std::shared_ptr<av::AudioMix> audioMix(const std::vector<std::shared_ptr<av::AssetTrack>>& audioTracks,
    double start, double end, bool fadeIn, bool fadeOut);

}
