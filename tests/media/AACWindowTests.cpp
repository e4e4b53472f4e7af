#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/AACWindow.h"
#include "platform/media/FFmpeg.h"

namespace {

using av::aac::Window;
using av::aac::WindowSequence;

// Bytes from a string of bit digits (spaces ignored), padded with zeros to a whole byte.
std::vector<std::uint8_t> bits(const std::string& digits)
{
    std::vector<std::uint8_t> bytes;
    int count = 0;
    for (const char digit : digits) {
        if (digit == ' ')
            continue;
        if (count % 8 == 0)
            bytes.push_back(0);
        if (digit == '1')
            bytes.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
        ++count;
    }
    return bytes;
}

TEST(AACWindow, ReadsTheFirstChannelElementsWindow)
{
    struct Case {
        const char* name;
        std::string frame;
        std::optional<Window> window;
    };
    const std::string sixteenBytes(16 * 8, '1');
    const Case cases[] = {
        // element, tag, [common window], [global gain], reserved, sequence, shape, then the rest
        { "single channel", "000 0000 10110100 0 10 1 111111", Window { WindowSequence::EightShort, true } },
        { "pair with a common window", "001 0000 1 0 00 0 101010", Window { WindowSequence::OnlyLong, false } },
        { "pair starting a short block", "001 0011 1 0 01 1", Window { WindowSequence::LongStart, true } },
        { "pair with a window each", "001 0000 0 10110100 0 00 0", std::nullopt },
        { "after a fill element", "110 0010 11111111 00000000 001 0000 1 0 11 0", Window { WindowSequence::LongStop, false } },
        { "after a long fill element", "110 1111 00000010 " + sixteenBytes + " 001 0000 1 0 00 1",
            Window { WindowSequence::OnlyLong, true } },
        { "low-frequency channel", "011 0000 10110100 0 00 0", std::nullopt },
        { "cut before the information", "001 0000 1", std::nullopt },
        { "fill running past the end", "110 0100 11111111", std::nullopt },
        { "nothing", "", std::nullopt },
    };
    for (const auto& c : cases) {
        const auto frame = bits(c.frame);
        EXPECT_EQ(av::aac::windowOf(frame), c.window) << c.name;
    }
}

// FFmpeg's encoder on a steady tone, then a click after silence: long windows, then short
// ones at the click. Every frame is read, the ones with the encoder's name in a fill element too.
TEST(AACWindow, FollowsTheWindowsOfFFmpegsEncoder)
{
    namespace ff = av::ffmpeg;
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    ASSERT_TRUE(codec);
    ff::CodecContext encoder(avcodec_alloc_context3(codec));
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = 44100;
    av_channel_layout_default(&encoder->ch_layout, 2);
    encoder->bit_rate = 256000;
    encoder->time_base = AVRational { 1, 44100 };
    ASSERT_EQ(avcodec_open2(encoder.get(), codec, nullptr), 0);

    constexpr int kFrames = 40;
    constexpr int kClickFrame = 30;
    auto frame = ff::makeFrame();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = 44100;
    frame->nb_samples = 1024;
    av_channel_layout_default(&frame->ch_layout, 2);
    ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    std::vector<std::optional<Window>> windows;
    auto packet = ff::makePacket();
    auto receive = [&] {
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            windows.push_back(av::aac::windowOf({ packet->data, static_cast<std::size_t>(packet->size) }));
            av_packet_unref(packet.get());
        }
    };
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_EQ(av_frame_make_writable(frame.get()), 0);
        for (int c = 0; c < 2; ++c) {
            auto* samples = reinterpret_cast<float*>(frame->extended_data[c]);
            for (int i = 0; i < 1024; ++i) {
                const int t = n * 1024 + i;
                samples[i] = n < kClickFrame - 4 ? 0.3f * std::sin(2.0f * 3.14159265f * 440.0f * t / 44100.0f) : 0.0f;
            }
            if (n == kClickFrame)
                std::fill_n(samples + 512, 16, 0.9f);
        }
        frame->pts = n * 1024;
        ASSERT_EQ(avcodec_send_frame(encoder.get(), frame.get()), 0);
        receive();
    }
    ASSERT_EQ(avcodec_send_frame(encoder.get(), nullptr), 0);
    receive();

    ASSERT_GT(windows.size(), static_cast<std::size_t>(kClickFrame + 2));
    for (int k = 3; k < kClickFrame - 6; ++k) {
        ASSERT_TRUE(windows[k]) << "packet " << k;
        EXPECT_EQ(windows[k]->sequence, WindowSequence::OnlyLong) << "packet " << k;
    }
    // The click decodes from packet kClickFrame + 1; its block is the one short one.
    bool shortAtClick = false;
    for (int k = kClickFrame - 1; k <= kClickFrame + 2; ++k)
        shortAtClick |= windows[k] && windows[k]->sequence == WindowSequence::EightShort;
    EXPECT_TRUE(shortAtClick);
}

}
