#pragma once

#include <cstddef>

namespace av {

// What audio devices exchange with the media layer: 32-bit float samples, channels interleaved
// frame by frame. The media layer plays and records at 44.1 kHz in stereo throughout.
struct AudioDeviceFormat {
    int sampleRate = 44100;
    int channels = 2;

    std::size_t samples(std::size_t frames) const { return frames * static_cast<std::size_t>(channels); }
    double seconds(long long frames) const { return static_cast<double>(frames) / sampleRate; }

    friend bool operator==(const AudioDeviceFormat&, const AudioDeviceFormat&) = default;
};

}
