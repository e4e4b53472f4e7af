#pragma once

// Small ownership helpers around FFmpeg's C objects, shared by the media layer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/media/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace av::ffmpeg {

struct InputContextDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputContextDeleter {
    void operator()(AVFormatContext* c) const
    {
        if (!c)
            return;
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Resampler = std::unique_ptr<SwrContext, ResamplerDeleter>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;

inline Frame makeFrame() { return Frame(av_frame_alloc()); }
inline Packet makePacket() { return Packet(av_packet_alloc()); }

// FFmpeg's error code as text.
std::string errorText(int code);

// The media error for a failed FFmpeg call: what failed, with FFmpeg's reason.
ns::Error mediaError(MediaErrorCode code, std::string_view what, int ffmpegCode);

// The container time of a source's time zero, in seconds (where its first stream starts).
double startSeconds(const AVFormatContext& input);

struct InputOptions {
    // Decode a little of each stream to fill in what the headers leave out.
    bool findStreamInfo = true;
    // The demuxer to use ("mp3", "mov"...); none lets FFmpeg probe the content.
    const char* format = nullptr;
};

// Opens a host file for reading (avformat_open_input, then avformat_find_stream_info unless
// left out). Only local files can be reached, also from inside the file (playlists and the like).
// Null on failure; `error` receives FFmpeg's code when given.
InputContext openInput(const std::string& hostPath, int* error = nullptr, const InputOptions& options = {});

// Seeks an input just opened so that the packets read next start at the last place at or before
// `timestamp` (container time, in AV_TIME_BASE units) and carry their true timestamps. FFmpeg's
// code; after a failure the input reads on from where it stands, which may be past its first packet.
int seekBefore(AVFormatContext& input, std::int64_t timestamp);

// Routes FFmpeg's own messages into our log (warnings and worse only), once per process.
void installLogRouting();

// Sets up an encoder context for AAC-LC from planar float samples at the rate, channels and bit
// rate, with a time base of one sample; the caller adds its own flags and options and opens it.
void configureAACEncoder(AVCodecContext& encoder, int sampleRate, int channels, std::int64_t bitRate);

}
