/*
 * Tests the MPEG audio frame header parser and the stream analysis built on it, using FFmpeg-made
 * MP3 files and altered bytes. parseFrameHeader decodes one four-byte header. analyze finds the
 * first frame, reads any VBR header and walks the frames as its Scan mode asks, keeping a header
 * count and a scanned count apart. The tests compare these counts and offsets with what a decoder
 * plays and with a frame-by-frame walk. They also try files that are cut short, carry junk between
 * frames, or are not audio at all.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/media/ID3v2.h"
#include "platform/media/MPEGAudio.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace av::mpegaudio;

class MPEGAudio : public ::testing::Test {
protected:
    // EXPECT is used rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void.
    ns::Bytes tone(const fixtures::ToneSpec& spec, const std::string& name)
    {
        EXPECT_TRUE(fixtures::makeTone(m_root / name, spec));
        return fixtures::readFile(m_root / name);
    }

    fixtures::TemporaryFolder m_folder;
    const fs::path m_root = m_folder.path();
};

}

TEST_F(MPEGAudio, FrameHeaders)
{
    struct Case {
        std::array<std::uint8_t, 4> bytes;
        // version is ten times the MPEG version number (10, 20, 25 for 1, 2, 2.5), and frameLength
        // is in bytes, header included.
        int version, layer, bitRate, sampleRate, channels, samplesPerFrame, frameLength;
    };
    // Example: FF FB 90 64 is MPEG-1 layer 3, 128000 b/s, 44100 Hz, joint stereo, and 144 × 128000
    // / 44100 = 417.96 rounds down to 417; the padding bit in 92 adds one byte. Layer 1 counts
    // four-byte slots: 12 × 288000 / 44100 rounds down to 78, and 78 × 4 = 312.
    const Case cases[] = {
        { { 0xFF, 0xFB, 0x90, 0x64 }, 10, 3, 128000, 44100, 2, 1152, 417 },
        { { 0xFF, 0xFB, 0x92, 0x64 }, 10, 3, 128000, 44100, 2, 1152, 418 }, // padded
        { { 0xFF, 0xFB, 0xE4, 0xC4 }, 10, 3, 320000, 48000, 1, 1152, 960 },
        { { 0xFF, 0xF3, 0x80, 0xC4 }, 20, 3, 64000, 22050, 1, 576, 208 },
        { { 0xFF, 0xE3, 0x80, 0x44 }, 25, 3, 64000, 11025, 2, 576, 417 },
        { { 0xFF, 0xFD, 0xA0, 0x04 }, 10, 2, 192000, 44100, 2, 1152, 626 },
        { { 0xFF, 0xFF, 0x90, 0x04 }, 10, 1, 288000, 44100, 2, 384, 312 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{:02X} {:02X} {:02X} {:02X}", c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]));
        const auto h = parseFrameHeader(c.bytes);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->version, c.version);
        EXPECT_EQ(h->layer, c.layer);
        EXPECT_EQ(h->bitRate, c.bitRate);
        EXPECT_EQ(h->sampleRate, c.sampleRate);
        EXPECT_EQ(h->channels, c.channels);
        EXPECT_EQ(h->samplesPerFrame, c.samplesPerFrame);
        EXPECT_EQ(h->frameLength, c.frameLength);
    }
    const std::array<std::uint8_t, 4> invalid[] = {
        { 0xFF, 0xEB, 0x90, 0x64 }, // reserved version
        { 0xFF, 0xF9, 0x90, 0x64 }, // reserved layer
        { 0xFF, 0xFB, 0x00, 0x64 }, // free format
        { 0xFF, 0xFB, 0xF0, 0x64 }, // bad bit rate
        { 0xFF, 0xFB, 0x9C, 0x64 }, // reserved sample rate
        { 0xFF, 0xFB, 0x90, 0x66 }, // reserved emphasis
        { 0xFE, 0xFB, 0x90, 0x64 }, // no sync
    };
    for (const auto& bytes : invalid)
        EXPECT_FALSE(parseFrameHeader(bytes)) << fmt::format("{:02X} {:02X} {:02X} {:02X}", bytes[0], bytes[1], bytes[2], bytes[3]);
}

TEST_F(MPEGAudio, HeaderAndScanAgreeWithWhatADecoderPlays)
{
    fixtures::ToneSpec spec;
    spec.duration = 5.0;
    spec.title = "tagged";
    spec.pictures = 1;
    const ns::Bytes file = tone(spec, "cbr.mp3");
    // Always walks every frame even though the file has a VBR header, so both counts exist to
    // compare.
    const auto info = analyze(file, Scan::Always);
    ASSERT_TRUE(info);
    // The first frame starts right after the ID3v2 tag.
    EXPECT_EQ(info->firstFrameOffset, av::id3v2TagLength(file));
    EXPECT_TRUE(info->firstFrameIsVBRHeader);
    ASSERT_TRUE(info->headerFrameCount && info->scannedFrameCount);
    EXPECT_EQ(*info->headerFrameCount, *info->scannedFrameCount);
    EXPECT_GT(info->encoderDelay, 0);
    // The decoder trims the delay and padding that the header gives: the same numbers.
    const auto decoded = fixtures::decodeAudioFile(m_root / "cbr.mp3");
    ASSERT_TRUE(decoded);
    // Example: N frames of 1152 samples play as N × 1152 minus the delay minus the padding.
    const auto samples = std::int64_t(*info->frameCount()) * info->firstFrame.samplesPerFrame - info->encoderDelay - info->encoderPadding;
    EXPECT_EQ(std::int64_t(decoded->frameCount()), samples);

    // None skips the walk, so only the header's count is present.
    const auto quick = analyze(file, Scan::None);
    ASSERT_TRUE(quick);
    EXPECT_FALSE(quick->scannedFrameCount);
    EXPECT_EQ(quick->frameCount(), info->headerFrameCount);
}

TEST_F(MPEGAudio, ScanFindsEveryFrameOfAStreamWithoutHeaderAndResyncsOverJunk)
{
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::MP3VBRNoXing;
    spec.waveform = fixtures::Waveform::Noise;
    spec.duration = 6.0;
    const ns::Bytes file = tone(spec, "vbr.mp3");
    const auto info = analyze(file, Scan::IfNeeded);
    ASSERT_TRUE(info);
    // Without a Xing or Info header there is no header count, so IfNeeded walks the frames.
    EXPECT_FALSE(info->headerFrameCount);
    ASSERT_TRUE(info->scannedFrameCount);
    const auto decoded = fixtures::decodeAudioFile(m_root / "vbr.mp3");
    ASSERT_TRUE(decoded);
    // The walk may differ from the decoder by up to two frames of 1152 samples.
    EXPECT_NEAR(double(*info->scannedFrameCount * 1152), double(decoded->frameCount()), 1152.0 * 2);

    // Junk between frames (zeros, stray sync bytes) and an ID3v1 tag at the end.
    ns::Bytes damaged(file.begin(), file.begin() + std::ptrdiff_t(info->firstFrameOffset));
    // The copy takes the bytes before the first frame, then each frame in turn, with nine junk
    // bytes after every 50th; the junk holds an FF FB pair, a false sync that must not be counted.
    std::size_t at = info->firstFrameOffset;
    int frame = 0;
    while (at + 4 <= file.size()) {
        const auto h = parseFrameHeader(std::span(file).subspan(at, 4));
        ASSERT_TRUE(h);
        damaged.insert(damaged.end(), file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + std::size_t(h->frameLength)));
        at += std::size_t(h->frameLength);
        if (++frame % 50 == 0)
            damaged.insert(damaged.end(), { 0, 0, 0xFF, 0xFB, 0, 0xFF, 0, 0, 0 });
    }
    // A 128-byte block starting "TAG" ends the copy and must not count as a frame.
    ns::Bytes id3v1 = { 'T', 'A', 'G' };
    id3v1.resize(128, 0);
    damaged.insert(damaged.end(), id3v1.begin(), id3v1.end());
    const auto resynced = analyze(damaged, Scan::IfNeeded);
    ASSERT_TRUE(resynced);
    // The count matches the clean file, so no junk became a frame and no frame was lost.
    EXPECT_EQ(resynced->scannedFrameCount, info->scannedFrameCount);
}

// Every frame of a constant-bit-rate stream is found where its rate puts it, compared with a walk
// over all the frames; also where the Info header's frame has a rate of its own (a low rate).
// Past the end of a file cut short there is no frame to find.
TEST_F(MPEGAudio, ConstantBitRateFramesAreWhereTheRatePutsThem)
{
    const struct {
        int sampleRate;
        int channels;
        int bitRate;
        int pictures;
    } cases[] = { { 44100, 2, 128000, 1 }, { 48000, 2, 320000, 0 }, { 22050, 1, 32000, 0 }, { 8000, 1, 8000, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} Hz {} b/s", c.sampleRate, c.bitRate));
        fixtures::ToneSpec spec;
        spec.waveform = fixtures::Waveform::Noise;
        spec.duration = 20.0;
        spec.sampleRate = c.sampleRate;
        spec.channels = c.channels;
        spec.bitRate = c.bitRate;
        spec.pictures = c.pictures;
        const ns::Bytes file = tone(spec, fmt::format("cbr-{}-{}.mp3", c.sampleRate, c.bitRate));
        const auto info = analyze(file, Scan::None);
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->constantBitRate);
        // The walk starts at audioOffset, past any tag, and steps by each header's frameLength,
        // checking every frame's position against the computed offset.
        std::uint64_t at = info->audioOffset();
        std::uint64_t frame = 0;
        std::uint64_t misplaced = 0;
        while (at + 4 <= file.size()) {
            const auto h = parseFrameHeader(std::span(file).subspan(at, 4));
            // The walk stops at the first position with no valid header.
            if (!h)
                break;
            // The comparison adds 0 or 1, so misplaced counts frames whose computed offset differs
            // from the walked one or is missing.
            misplaced += constantBitRateFrameOffset(file, *info, frame) != std::optional<std::uint64_t>(at);
            at += static_cast<std::uint64_t>(h->frameLength);
            ++frame;
        }
        EXPECT_GT(frame, 100u);
        EXPECT_EQ(misplaced, 0u) << "of " << frame << " frames";

        const std::span<const std::uint8_t> half = std::span(file).first(file.size() / 2);
        // With half the bytes, a frame a quarter of the way in is found and one three quarters in
        // is not.
        EXPECT_TRUE(constantBitRateFrameOffset(half, *info, frame / 4));
        EXPECT_FALSE(constantBitRateFrameOffset(half, *info, frame * 3 / 4));
    }
    fixtures::ToneSpec vbrSpec;
    vbrSpec.format = fixtures::AudioFormat::MP3VBRNoXing;
    const auto vbr = analyze(tone(vbrSpec, "vbr.mp3"), Scan::None);
    ASSERT_TRUE(vbr);
    // A VBR stream without a header is not marked constant.
    EXPECT_FALSE(vbr->constantBitRate);
}

// A file cut short keeps the VBR header of the whole: the frames counted are those present.
TEST_F(MPEGAudio, AHeaderThatCountsMoreFramesThanTheFileHoldsIsCappedByTheFramesPresent)
{
    for (const auto format : { fixtures::AudioFormat::MP3CBR, fixtures::AudioFormat::MP3VBR }) {
        SCOPED_TRACE(format == fixtures::AudioFormat::MP3CBR ? "Info header" : "Xing header");
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.waveform = fixtures::Waveform::Noise;
        spec.duration = 20.0;
        spec.title = "tagged";
        const ns::Bytes file = tone(spec, format == fixtures::AudioFormat::MP3CBR ? "cbr.mp3" : "vbr.mp3");
        const auto whole = analyze(file, Scan::IfNeeded);
        ASSERT_TRUE(whole && whole->headerFrameCount);
        EXPECT_EQ(whole->frameCount(), whole->headerFrameCount);
        // With a header count and a whole file, IfNeeded does not walk.
        EXPECT_FALSE(whole->scannedFrameCount) << "a whole file is not walked";

        // Cuts at 20000 bytes, just past the middle and one byte short of the end; each keeps the
        // VBR header with the full count.
        for (const std::size_t keep : { std::size_t(20000), file.size() / 2 + 101, file.size() - 1 }) {
            SCOPED_TRACE(keep);
            const std::span<const std::uint8_t> cut = std::span(file).first(keep);
            const auto info = analyze(cut, Scan::IfNeeded);
            ASSERT_TRUE(info && info->frameCount());
            EXPECT_EQ(info->headerFrameCount, whole->headerFrameCount);
            // For a cut file, frameCount equals what a full walk finds and falls below the
            // header's count.
            EXPECT_EQ(info->frameCount(), analyze(cut, Scan::Always)->scannedFrameCount);
            EXPECT_LT(*info->frameCount(), *whole->headerFrameCount);
        }
    }
}

TEST_F(MPEGAudio, NoStreamInBytesThatAreNotAudio)
{
    ns::Bytes empty;
    ns::Bytes zeros(10000, 0);
    ns::Bytes syncs(10000, 0xFF);
    ns::Bytes oneFrame = { 0xFF, 0xFB, 0x90, 0x64 };
    // A valid first header followed by bytes that never form the next one, so one sync alone does
    // not make a stream.
    oneFrame.resize(417 + 500, 0x55); // a header whose next frame never comes
    for (const ns::Bytes* bytes : { &empty, &zeros, &syncs, &oneFrame })
        EXPECT_FALSE(analyze(*bytes, Scan::IfNeeded));
    // Random bytes: no run of frames.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const fs::path path = m_root / fmt::format("random{}", seed);
        ASSERT_TRUE(fixtures::makeRandomFile(path, 65536, seed));
        EXPECT_FALSE(analyze(fixtures::readFile(path), Scan::IfNeeded)) << "seed " << seed;
    }
}
