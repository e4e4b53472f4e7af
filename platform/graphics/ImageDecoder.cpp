/*
 * Decodes the first picture in an in-memory byte buffer into premultiplied 32-bit pixels for an
 * Image. The bytes are probed first and rejected unless a still-picture demuxer claims them.
 * MemoryReader then feeds them to libavformat through a custom AVIOContext, and libavcodec decodes
 * the first video frame of stream 0. libswscale converts that frame to native-endian ARGB, and
 * alpha is premultiplied last. Each FFmpeg object is held by an owning wrapper, so every early
 * return releases what was made so far, and all of them live only for one decode call.
 */
#include "platform/graphics/ImageDecoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "platform/graphics/Image.h"
#include "platform/media/FFmpeg.h"

namespace cg {

namespace {

namespace ff = av::ffmpeg;

// Reads the caller's bytes as an FFmpeg stream.
struct MemoryReader {
    // Borrowed, not owned: the bytes must outlive every read and seek, which holds because the
    // reader exists only inside decode.
    const ns::Bytes& data;
    std::size_t position = 0;

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto& self = *static_cast<MemoryReader*>(opaque);
        // The bytes not yet handed out. Reaching the end reports AVERROR_EOF rather than a
        // zero-length read, because that is how libavformat learns the stream has ended.
        std::size_t left = self.data.size() - self.position;
        if (left == 0)
            return AVERROR_EOF;
        // Copies at most what FFmpeg asked for: 100 bytes left and a 64 KiB request gives 100.
        std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(size));
        std::memcpy(buffer, self.data.data() + self.position, n);
        self.position += n;
        return static_cast<int>(n);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto& self = *static_cast<MemoryReader*>(opaque);
        auto size = static_cast<std::int64_t>(self.data.size());
        std::int64_t target = 0;
        // AVSEEK_FORCE is only a hint flag, so it is masked off before the mode is chosen.
        // AVSEEK_SIZE asks for the total length without moving.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<std::int64_t>(self.position) + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        // Seeking exactly to the end is allowed, and the next read then gives EOF. A target before
        // the start or past the end fails with EINVAL and leaves the position unchanged.
        if (target < 0 || target > size)
            return AVERROR(EINVAL);
        self.position = static_cast<std::size_t>(target);
        return target;
    }
};

struct IOContextDeleter {
    void operator()(AVIOContext* io) const
    {
        // avio_context_free does not release the data buffer, so it is freed first. It is freed
        // through the context's own pointer, which may differ from the buffer first allocated.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IOContext = std::unique_ptr<AVIOContext, IOContextDeleter>;

struct ScalerDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;

// At most 1 MiB (1 << 20 bytes) of the head of the data is shown to the probe.
constexpr std::size_t kProbeLimit = 1 << 20;

// Only the still-picture demuxers ("png_pipe", "jpeg_pipe", ...) count: an audio or video file
// is not a picture even though FFmpeg could decode a frame from it.
const AVInputFormat* probePictureFormat(const ns::Bytes& data)
{
    std::size_t n = std::min(data.size(), kProbeLimit);
    // The probe needs AVPROBE_PADDING_SIZE zero bytes after the data, so the copy is made that
    // much longer and left zero-filled.
    ns::Bytes padded(n + AVPROBE_PADDING_SIZE, 0);
    std::memcpy(padded.data(), data.data(), n);
    AVProbeData probe {};
    probe.filename = "";
    probe.buf = padded.data();
    probe.buf_size = static_cast<int>(n);
    const AVInputFormat* format = av_probe_input_format(&probe, 1);
    if (!format)
        return nullptr;
    std::string_view name = format->name;
    // The size check guards substr against the unsigned underflow of size() - 5 for names shorter
    // than the suffix.
    if (name.size() < 5 || name.substr(name.size() - 5) != "_pipe")
        return nullptr;
    return format;
}

// Pulls packets until the decoder yields one frame. A receive that returns EAGAIN needs more
// input. When the demuxer runs out, a null packet flushes the decoder, and any failure to produce
// a frame after that returns null. Packets of streams other than 0 are read and dropped.
ff::Frame decodeFirstFrame(AVFormatContext* format, AVCodecContext* codec)
{
    auto packet = ff::makePacket();
    auto frame = ff::makeFrame();
    if (!packet || !frame)
        return nullptr;
    bool flushed = false;
    while (true) {
        int rc = avcodec_receive_frame(codec, frame.get());
        if (rc == 0)
            return frame;
        if (rc != AVERROR(EAGAIN) || flushed)
            return nullptr;
        rc = av_read_frame(format, packet.get());
        if (rc < 0) {
            avcodec_send_packet(codec, nullptr);
            flushed = true;
            continue;
        }
        if (packet->stream_index == 0)
            rc = avcodec_send_packet(codec, packet.get());
        // Unreferenced on every pass so the same packet can be refilled by the next av_read_frame.
        av_packet_unref(packet.get());
        // EAGAIN from send means the decoder has output waiting. The loop goes back to receiving,
        // so only other errors abort.
        if (rc < 0 && rc != AVERROR(EAGAIN))
            return nullptr;
    }
}

// The full-range ("J") YUV formats that swscale wants named as plain formats plus a range.
AVPixelFormat withoutFullRangeAlias(AVPixelFormat format, bool& fullRange)
{
    // Only ever sets fullRange to true, never to false, so the caller seeds it from the frame's
    // color_range first.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// Native-endian ARGB32 (AV_PIX_FMT_RGB32), then premultiplied as cairo wants it.
std::optional<std::vector<std::uint32_t>> convertToPremultipliedARGB(const AVFrame& frame)
{
    bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat source = withoutFullRangeAlias(static_cast<AVPixelFormat>(frame.format), fullRange);
    Scaler scaler(sws_getContext(frame.width, frame.height, source, frame.width, frame.height, AV_PIX_FMT_RGB32,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::nullopt;
    // Rewrites only the source range to full, keeping the other colorspace details the scaler
    // reported, so JPEG-range input is not stretched as if it were limited range.
    if (fullRange) {
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation) >= 0)
            sws_setColorspaceDetails(scaler.get(), inverse, 1, table, dstRange, brightness, contrast, saturation);
    }

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    std::uint8_t* planes[4] = { reinterpret_cast<std::uint8_t*>(pixels.data()), nullptr, nullptr, nullptr };
    // There is one uint32 per pixel, so each output row is width * 4 bytes with no padding.
    int strides[4] = { frame.width * 4, 0, 0, 0 };
    // sws_scale returns the number of output rows written, and anything short of the full height
    // counts as failure.
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) != frame.height)
        return std::nullopt;

    for (auto& p : pixels) {
        // Read as a native uint32, RGB32 puts alpha in the top byte and red, green and blue below
        // it. Opaque pixels are already premultiplied.
        std::uint32_t a = p >> 24;
        if (a == 255)
            continue;
        // Rounds to nearest: for a = 128 and a channel of 200, (200 * 128 + 127) / 255 = 100.
        // Alpha 0 turns every channel into 0.
        auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        p = a << 24 | mul((p >> 16) & 0xff) << 16 | mul((p >> 8) & 0xff) << 8 | mul(p & 0xff);
    }
    return pixels;
}

}

ImagePtr ImageDecoder::decode(const ns::Bytes& data, double scale)
{
    if (data.empty())
        return nullptr;
    ff::installLogRouting();
    const AVInputFormat* pictureFormat = probePictureFormat(data);
    if (!pictureFormat)
        return nullptr;

    // The reader lives on the stack, so the IO context built on it must not outlive this call.
    MemoryReader reader { data };
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        return nullptr;
    // From here the IO context owns the buffer (and frees the one it holds when it replaced it).
    IOContext io(avio_alloc_context(buffer, kBufferSize, 0, &reader, &MemoryReader::read, nullptr, &MemoryReader::seek));
    if (!io) {
        av_free(buffer);
        return nullptr;
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return nullptr;
    raw->pb = io.get();
    // Marks the IO as caller-owned, so closing the format context leaves the AVIOContext for `io`
    // to free.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Opening with the demuxer already found by the probe avoids a second probe.
    if (avformat_open_input(&raw, nullptr, pictureFormat, nullptr) < 0)
        return nullptr; // the context was freed by the failed open
    ff::InputContext format(raw);
    // Only stream 0 is decoded, and it must be a video stream.
    if (format->nb_streams < 1 || format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return nullptr;

    const AVCodecParameters* parameters = format->streams[0]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return nullptr;
    ff::CodecContext codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0)
        return nullptr;
    // Keeps decoding on the calling thread with no worker threads.
    codec->thread_count = 1;
    // Caps the decoder's allocation at 16384 * 16384 / 4 = 67,108,864 pixels, for example 8192 ×
    // 8192. A picture can pass the per-side check below and still be refused for its area.
    codec->max_pixels = static_cast<std::int64_t>(kMaxDimension) * kMaxDimension / 4;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;

    ff::Frame frame = decodeFirstFrame(format.get(), codec.get());
    // The decoded frame's own dimensions are checked because they size the pixel buffer.
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->width > kMaxDimension || frame->height > kMaxDimension)
        return nullptr;
    auto pixels = convertToPremultipliedARGB(*frame);
    if (!pixels)
        return nullptr;
    return Image::imageWithPixels(frame->width, frame->height, std::move(*pixels), scale);
}

}
