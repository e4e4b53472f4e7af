#pragma once

// How close an encoded stretch comes to the exact audio it stands for: the stretch cut from the
// decoded source and faded in floating point, aligned to the sample, as signal-to-noise ratios
// over the whole and over short windows (where a fault at one place shows as a dip).

#include <cstdint>
#include <vector>

#include "support/AudioFixtures.h"

namespace fixtures {

// `length` frames of `audio` from frame `start` (fewer where it ends).
DecodedAudio framesOf(const DecodedAudio& audio, std::int64_t start, std::int64_t length);

// Linear fades applied in double precision: up from silence over the first `fadeIn` seconds,
// down to silence over the last `fadeOut` seconds of the audio.
void applyFades(DecodedAudio& audio, double fadeIn, double fadeOut);

struct Alignment {
    std::int64_t offset = 0; // the test's frame n matches the reference's frame n + offset
    double snr = 0.0; // dB, over the frames that both hold
};

// The offset within ±maxShift frames at which `test` best matches `reference`, and the SNR there.
Alignment align(const DecodedAudio& reference, const DecodedAudio& test, int maxShift);

// The SNR at `offset` over the frames [start, start + length) of the reference (all of them
// when length is negative), every channel counted.
double snr(const DecodedAudio& reference, const DecodedAudio& test, std::int64_t offset, std::int64_t start = 0,
    std::int64_t length = -1);

// The SNR at `offset` of each window of `window` frames laid end to end over the reference.
std::vector<double> windowedSnr(const DecodedAudio& reference, const DecodedAudio& test, std::int64_t offset, int window);

}
