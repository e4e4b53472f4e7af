#pragma once

// MPEG audio (MP1/MP2/MP3) frame headers, the encoder's VBR header (Xing, Info or VBRI), and a
// scan of the frames for files whose header doesn't give their length.

#include <cstdint>
#include <optional>
#include <span>

namespace av::mpegaudio {

struct FrameHeader {
    int version = 0; // 10 for MPEG-1, 20 for MPEG-2, 25 for MPEG-2.5
    int layer = 0; // 1, 2 or 3
    int bitRate = 0; // bits per second
    int sampleRate = 0;
    int channels = 0;
    int samplesPerFrame = 0;
    int frameLength = 0; // bytes, header included

    // Frames of one stream share version, layer and sample rate.
    bool sameStreamAs(const FrameHeader& other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

// The header of the frame that starts at `bytes` (at least four bytes); none when these bytes
// are not a valid header (free-format frames included).
std::optional<FrameHeader> parseFrameHeader(std::span<const std::uint8_t> bytes);

struct StreamInfo {
    std::uint64_t firstFrameOffset = 0; // after any ID3v2 tags
    FrameHeader firstFrame;
    // From the first frame's Xing/Info/VBRI header: the number of audio frames that follow it,
    // and the bytes of the stream from the header's frame on (when the header gives them).
    std::optional<std::uint64_t> headerFrameCount;
    std::optional<std::uint64_t> headerByteCount;
    bool firstFrameIsVBRHeader = false;
    // The VBR header says "Info": the encoder's mark of a constant bit rate.
    bool constantBitRate = false;
    // Encoder delay and padding in samples, from the encoder's extension of the Info header.
    int encoderDelay = 0;
    int encoderPadding = 0;
    // Audio frames counted by the scan (the VBR header's frame excluded); set by `scan`.
    std::optional<std::uint64_t> scannedFrameCount;

    // Frames in the stream: the scan's count when there is one (it is what the file holds), else the header's.
    std::optional<std::uint64_t> frameCount() const { return scannedFrameCount ? scannedFrameCount : headerFrameCount; }
    // Where the first audio frame starts: after the VBR header's frame.
    std::uint64_t audioOffset() const { return firstFrameOffset + (firstFrameIsVBRHeader ? firstFrame.frameLength : 0); }
};

enum class Scan {
    None, // find the stream and read its VBR header only
    IfNeeded, // count the frames when no VBR header gives their number, or the file is too short
              // to hold the frames that it counts (a file cut short keeps the header of the whole)
    Always, // count the frames even when a VBR header gives their number
};

// Finds the stream in a whole file: skips ID3v2 tags, then needs a run of frames that follow
// one another (so that random bytes don't pass for audio). None when the file holds no MPEG
// audio stream. Counting the frames walks to the end of the file, resynchronising over damage.
std::optional<StreamInfo> analyze(std::span<const std::uint8_t> file, Scan scan);

// Where audio frame `index` (0: the one at audioOffset()) of a stream of constant bit rate (as
// its encoder marks it) starts, without walking the frames before it. The encoder pads frames so
// that they keep the bit rate, which puts every frame within a slot of where the rate places it;
// a header of the stream at the first frame's bit rate there, followed by frames in a row,
// confirms it. None when nothing confirms it (the file is damaged there, or ends before).
std::optional<std::uint64_t> constantBitRateFrameOffset(std::span<const std::uint8_t> file, const StreamInfo& info, std::uint64_t index);

}
