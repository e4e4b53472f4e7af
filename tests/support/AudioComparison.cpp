#include "support/AudioComparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fixtures {

DecodedAudio framesOf(const DecodedAudio& audio, std::int64_t start, std::int64_t length)
{
    DecodedAudio part;
    part.sampleRate = audio.sampleRate;
    part.channels = audio.channels;
    const auto total = static_cast<std::int64_t>(audio.frameCount());
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, total);
    const std::int64_t last = std::clamp<std::int64_t>(start + length, first, total);
    part.samples.assign(audio.samples.begin() + first * audio.channels, audio.samples.begin() + last * audio.channels);
    return part;
}

void applyFades(DecodedAudio& audio, double fadeIn, double fadeOut)
{
    const auto frames = static_cast<std::int64_t>(audio.frameCount());
    const double length = static_cast<double>(frames) / audio.sampleRate;
    for (std::int64_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / audio.sampleRate;
        double gain = 1.0;
        if (fadeIn > 0.0 && t < fadeIn)
            gain = t / fadeIn;
        if (fadeOut > 0.0 && t > length - fadeOut)
            gain = std::min(gain, (length - t) / fadeOut);
        for (int c = 0; c < audio.channels; ++c) {
            float& sample = audio.samples[static_cast<std::size_t>(n * audio.channels + c)];
            sample = static_cast<float>(static_cast<double>(sample) * gain);
        }
    }
}

double snr(const DecodedAudio& reference, const DecodedAudio& test, std::int64_t offset, std::int64_t start, std::int64_t length)
{
    const auto referenceFrames = static_cast<std::int64_t>(reference.frameCount());
    const auto testFrames = static_cast<std::int64_t>(test.frameCount());
    const std::int64_t end = length < 0 ? referenceFrames : std::min(referenceFrames, start + length);
    // Reference frame n meets test frame n - offset.
    const std::int64_t first = std::max({ start, offset, std::int64_t { 0 } });
    const std::int64_t last = std::min(end, testFrames + offset);
    const int channels = std::min(reference.channels, test.channels);
    double signal = 0.0;
    double noise = 0.0;
    for (std::int64_t n = first; n < last; ++n) {
        for (int c = 0; c < channels; ++c) {
            const double r = reference.samples[static_cast<std::size_t>(n * reference.channels + c)];
            const double t = test.samples[static_cast<std::size_t>((n - offset) * test.channels + c)];
            signal += r * r;
            noise += (r - t) * (r - t);
        }
    }
    if (noise == 0.0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(signal / noise);
}

Alignment align(const DecodedAudio& reference, const DecodedAudio& test, int maxShift)
{
    // A second from the middle decides: long enough to be unambiguous, short enough to be quick.
    const auto frames = static_cast<std::int64_t>(std::min(reference.frameCount(), test.frameCount()));
    const std::int64_t probe = std::min<std::int64_t>(reference.sampleRate, frames / 2);
    const std::int64_t probeStart = frames / 2 - probe / 2;
    Alignment best { 0, -std::numeric_limits<double>::infinity() };
    for (int shift = -maxShift; shift <= maxShift; ++shift) {
        const double value = snr(reference, test, shift, probeStart, probe);
        if (value > best.snr)
            best = { shift, value };
    }
    best.snr = snr(reference, test, best.offset);
    return best;
}

std::vector<double> windowedSnr(const DecodedAudio& reference, const DecodedAudio& test, std::int64_t offset, int window)
{
    std::vector<double> values;
    const auto frames = static_cast<std::int64_t>(reference.frameCount());
    for (std::int64_t start = 0; start + window <= frames; start += window)
        values.push_back(snr(reference, test, offset, start, window));
    return values;
}

}
