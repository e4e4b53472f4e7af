#include "platform/media/MPEGAudio.h"

#include <string_view>

#include "platform/media/ID3v2.h"

namespace av::mpegaudio {

namespace {

using Span = std::span<const std::uint8_t>;

// Where the first frame must start: within this many bytes after the tags.
constexpr std::size_t kSearchWindow = 64 * 1024;
// Frames in a row that make a stream.
constexpr int kChainLength = 3;

constexpr int kBitRates[5][16] = {
    { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 }, // MPEG-1 layer I
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 }, // MPEG-1 layer II
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 }, // MPEG-1 layer III
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 }, // MPEG-2/2.5 layer I
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 }, // MPEG-2/2.5 layers II, III
};
constexpr int kSampleRates[3] = { 44100, 48000, 32000 };

std::uint32_t read32(Span b) { return (std::uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]; }

bool startsWith(Span bytes, std::size_t offset, std::string_view text)
{
    if (offset + text.size() > bytes.size())
        return false;
    return std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), text.size()) == text;
}

// A tag that ends the audio: ID3v1, APE, or an ID3v2 tag placed at the end.
bool isTrailingTag(Span file, std::size_t offset)
{
    return startsWith(file, offset, "TAG") || startsWith(file, offset, "APETAGEX") || startsWith(file, offset, "ID3");
}

std::optional<FrameHeader> headerAt(Span file, std::size_t offset)
{
    if (offset + 4 > file.size())
        return std::nullopt;
    return parseFrameHeader(file.subspan(offset, 4));
}

// Whether `count` frames of one stream follow each other from `offset`; a run that ends at the
// end of the file or at a trailing tag counts as whole.
bool isChain(Span file, std::size_t offset, const FrameHeader& first, int count)
{
    std::size_t at = offset + static_cast<std::size_t>(first.frameLength);
    for (int i = 1; i < count; ++i) {
        if (at == file.size() || isTrailingTag(file, at))
            return true;
        auto next = headerAt(file, at);
        if (!next || !next->sameStreamAs(first))
            return false;
        at += static_cast<std::size_t>(next->frameLength);
    }
    return at <= file.size() || count == 1;
}

std::optional<std::pair<std::size_t, FrameHeader>> findFrame(Span file, std::size_t from, std::size_t until,
    const FrameHeader* sameAs, int chain)
{
    until = std::min(until, file.size());
    for (std::size_t at = from; at + 4 <= until; ++at) {
        if (file[at] != 0xFF)
            continue;
        auto header = headerAt(file, at);
        if (!header || (sameAs && !header->sameStreamAs(*sameAs)))
            continue;
        if (isChain(file, at, *header, chain))
            return std::make_pair(at, *header);
    }
    return std::nullopt;
}

void readVBRHeader(Span file, StreamInfo& info)
{
    const std::size_t frame = static_cast<std::size_t>(info.firstFrameOffset);
    const FrameHeader& h = info.firstFrame;
    const Span bytes = file.subspan(frame, std::min<std::size_t>(static_cast<std::size_t>(h.frameLength), file.size() - frame));
    if (h.layer == 3) {
        const std::size_t sideInfo = h.version == 10 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
        std::size_t at = 4 + sideInfo;
        if (startsWith(bytes, at, "Xing") || startsWith(bytes, at, "Info")) {
            info.firstFrameIsVBRHeader = true;
            info.constantBitRate = startsWith(bytes, at, "Info");
            if (at + 8 > bytes.size())
                return;
            const std::uint32_t flags = read32(bytes.subspan(at + 4));
            at += 8;
            if (flags & 1) {
                if (at + 4 > bytes.size())
                    return;
                info.headerFrameCount = read32(bytes.subspan(at));
                at += 4;
            }
            if (flags & 2) {
                if (at + 4 > bytes.size())
                    return;
                info.headerByteCount = read32(bytes.subspan(at));
                at += 4;
            }
            at += (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
            // The encoder's extension: its name, then 12 bits of delay and 12 of padding at 21.
            const bool extension = startsWith(bytes, at, "LAME") || startsWith(bytes, at, "Lavf") || startsWith(bytes, at, "Lavc");
            if (extension && at + 24 <= bytes.size()) {
                const std::size_t d = at + 21;
                info.encoderDelay = (bytes[d] << 4) | (bytes[d + 1] >> 4);
                info.encoderPadding = ((bytes[d + 1] & 0x0F) << 8) | bytes[d + 2];
            }
            return;
        }
    }
    if (startsWith(bytes, 4 + 32, "VBRI") && 4 + 32 + 18 <= bytes.size()) {
        info.firstFrameIsVBRHeader = true;
        info.headerByteCount = read32(bytes.subspan(4 + 32 + 10));
        info.headerFrameCount = read32(bytes.subspan(4 + 32 + 14));
    }
}

// Whether the file still holds every frame that the VBR header counts, found without walking
// them: at a constant bit rate the last one lies where the rate puts it; otherwise the stream's
// bytes, as the header gives them, must all be there.
bool holdsCountedFrames(Span file, const StreamInfo& info)
{
    const std::uint64_t frames = info.headerFrameCount.value_or(0);
    if (frames == 0)
        return true;
    if (info.constantBitRate)
        return constantBitRateFrameOffset(file, info, frames - 1).has_value();
    return info.headerByteCount && info.firstFrameOffset + *info.headerByteCount <= file.size();
}

std::uint64_t countFrames(Span file, const StreamInfo& info)
{
    std::uint64_t frames = 0;
    std::size_t at = static_cast<std::size_t>(info.firstFrameOffset);
    while (at + 4 <= file.size()) {
        auto header = headerAt(file, at);
        if (header && header->sameStreamAs(info.firstFrame)) {
            if (at + static_cast<std::size_t>(header->frameLength) > file.size())
                break; // a last frame cut short doesn't play
            ++frames;
            at += static_cast<std::size_t>(header->frameLength);
            continue;
        }
        if (isTrailingTag(file, at))
            break;
        auto next = findFrame(file, at + 1, file.size(), &info.firstFrame, 2);
        if (!next)
            break;
        at = next->first;
    }
    if (info.firstFrameIsVBRHeader && frames)
        --frames;
    return frames;
}

}

std::optional<FrameHeader> parseFrameHeader(std::span<const std::uint8_t> b)
{
    if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitRateIndex = b[2] >> 4;
    const int sampleRateIndex = (b[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || sampleRateIndex == 3 || (b[3] & 3) == 2)
        return std::nullopt;
    FrameHeader h;
    h.version = versionBits == 3 ? 10 : (versionBits == 2 ? 20 : 25);
    h.layer = 4 - layerBits;
    const bool mpeg1 = h.version == 10;
    const int table = mpeg1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitRate = kBitRates[table][bitRateIndex] * 1000;
    h.sampleRate = kSampleRates[sampleRateIndex] / (mpeg1 ? 1 : (h.version == 20 ? 2 : 4));
    h.channels = (b[3] >> 6) == 3 ? 1 : 2;
    const int padding = (b[2] >> 1) & 1;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.frameLength = (12 * h.bitRate / h.sampleRate + padding) * 4;
    } else {
        h.samplesPerFrame = (h.layer == 3 && !mpeg1) ? 576 : 1152;
        h.frameLength = (h.samplesPerFrame / 8) * h.bitRate / h.sampleRate + padding;
    }
    return h;
}

std::optional<StreamInfo> analyze(std::span<const std::uint8_t> file, Scan scan)
{
    std::size_t start = 0;
    while (std::size_t length = id3v2TagLength(file.subspan(std::min(start, file.size())))) {
        start += length;
        if (start > file.size())
            return std::nullopt; // the tag runs past the end: nothing of the audio is there
    }
    auto first = findFrame(file, start, start + kSearchWindow, nullptr, kChainLength);
    if (!first)
        return std::nullopt;
    StreamInfo info;
    info.firstFrameOffset = first->first;
    info.firstFrame = first->second;
    readVBRHeader(file, info);
    if (scan == Scan::Always || (scan == Scan::IfNeeded && (!info.headerFrameCount || !holdsCountedFrames(file, info))))
        info.scannedFrameCount = countFrames(file, info);
    return info;
}

std::optional<std::uint64_t> constantBitRateFrameOffset(std::span<const std::uint8_t> file, const StreamInfo& info, std::uint64_t index)
{
    if (index > file.size())
        return std::nullopt; // (and the product below cannot overflow)
    // The rate of the first audio frame: the VBR header's frame may have one of its own.
    const std::uint64_t start = info.audioOffset();
    const auto first = headerAt(file, static_cast<std::size_t>(std::min<std::uint64_t>(start, file.size())));
    if (!first || !first->sameStreamAs(info.firstFrame))
        return std::nullopt;
    // The padding unit: a slot is four bytes in layer I, one byte in layers II and III.
    const std::uint64_t slot = first->layer == 1 ? 4 : 1;
    // Bytes of `index` frames at the bit rate, exactly: samples x bits per second / 8 / samples per second.
    const std::uint64_t nominal = index * static_cast<std::uint64_t>(first->samplesPerFrame) * static_cast<std::uint64_t>(first->bitRate)
        / (8 * static_cast<std::uint64_t>(first->sampleRate));
    const std::uint64_t expected = start + nominal / slot * slot;
    // Frames are tens of bytes at the least, so at most one can start this near.
    const std::uint64_t from = expected - std::min(expected, 2 * slot);
    const std::uint64_t until = expected + 2 * slot + 4;
    if (until > file.size())
        return std::nullopt;
    for (std::uint64_t at = from; at + 4 <= until; ++at) {
        auto header = headerAt(file, at);
        if (header && header->sameStreamAs(*first) && header->bitRate == first->bitRate && isChain(file, at, *header, kChainLength))
            return at;
    }
    return std::nullopt;
}

}
