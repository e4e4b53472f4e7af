#include "Media/CVAssetImageGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" {
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include "platform/graphics/Image.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "platform/media/URLAsset.h"

namespace {

namespace ff = av::ffmpeg;

// Codes of the media error domain that only picture generation gives.
constexpr long kErrorNoImageAtTime = -11832;
constexpr long kErrorDecoderNotFound = -11833;

ns::Error makeError(long code, std::string description, std::string reason)
{
    auto error = ns::Error::make(av::kMediaErrorDomain, code, std::move(description));
    error.userInfo["NSLocalizedFailureReason"] = ns::Value(std::move(reason));
    return error;
}

ns::Error cannotOpen() { return makeError(kErrorNoImageAtTime, "Cannot Open", "This media cannot be used."); }
ns::Error cannotDecode() { return makeError(av::MediaErrorDecodeFailed, "Cannot Decode", "The media data could not be decoded. It may be damaged."); }

struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// The first frame of the stream at or after `target` (in the stream's time base), or the last
// frame when none reaches it; none when nothing decodes.
ff::Frame decodeFrameAt(AVFormatContext* format, const AVStream* stream, AVCodecContext* decoder, std::int64_t target)
{
    auto packet = ff::makePacket();
    auto frame = ff::makeFrame();
    ff::Frame last;
    bool draining = false;
    while (packet && frame) {
        if (!draining) {
            if (av_read_frame(format, packet.get()) < 0) {
                draining = true;
                avcodec_send_packet(decoder, nullptr);
            } else {
                if (packet->stream_index == stream->index)
                    avcodec_send_packet(decoder, packet.get());
                av_packet_unref(packet.get());
            }
        }
        while (avcodec_receive_frame(decoder, frame.get()) == 0) {
            const auto pts = frame->best_effort_timestamp;
            last = std::move(frame);
            frame = ff::makeFrame();
            if (pts == AV_NOPTS_VALUE || pts >= target)
                return last;
        }
        if (draining)
            break;
    }
    return last;
}

// The clockwise turn, in quarter turns, that shows the stream the way its display matrix asks.
int quarterTurns(const AVStream* stream)
{
    const auto* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (std::isnan(angle))
        return 0;
    const long turns = std::lround(-angle / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

// The pixels of a `width` x `height` picture turned clockwise by quarter turns.
std::vector<std::uint32_t> turned(const std::vector<std::uint32_t>& pixels, int width, int height, int turns)
{
    std::vector<std::uint32_t> out(pixels.size());
    const bool sideways = turns % 2 == 1;
    const int outWidth = sideways ? height : width;
    const int outHeight = sideways ? width : height;
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            int sx = x, sy = y;
            if (turns == 1) {
                sx = y;
                sy = height - 1 - x;
            } else if (turns == 2) {
                sx = width - 1 - x;
                sy = height - 1 - y;
            } else if (turns == 3) {
                sx = width - 1 - y;
                sy = x;
            }
            out[static_cast<std::size_t>(y) * outWidth + x] = pixels[static_cast<std::size_t>(sy) * width + sx];
        }
    }
    return out;
}

}

std::shared_ptr<CVAssetImageGenerator> CVAssetImageGenerator::assetImageGeneratorWithAsset(std::shared_ptr<av::URLAsset> asset)
{
    return std::shared_ptr<CVAssetImageGenerator>(new CVAssetImageGenerator(std::move(asset)));
}

std::variant<cg::ImagePtr, ns::Error> CVAssetImageGenerator::copyCGImageAtTime(av::Time requestedTime, av::Time* actualTime) const
{
    auto video = m_asset ? m_asset->tracksWithMediaType(av::AVMediaTypeVideo) : std::vector<std::shared_ptr<av::AssetTrack>> {};
    auto host = m_asset ? m_asset->hostPath() : std::nullopt;
    if (video.empty() || !host)
        return cannotOpen();
    auto format = ff::openInput(host->string());
    const int index = video.front()->streamIndex();
    if (!format || index < 0 || index >= static_cast<int>(format->nb_streams))
        return cannotOpen();
    const AVStream* stream = format->streams[index];

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return makeError(kErrorDecoderNotFound, "Cannot Decode", "The decoder required for this media is not available.");
    ff::CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return cannotDecode();

    const double seconds = std::max(0.0, std::isfinite(requestedTime.seconds()) ? requestedTime.seconds() : 0.0);
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const std::int64_t target = start + static_cast<std::int64_t>(std::llround(seconds / av_q2d(stream->time_base)));
    if (seconds > 0)
        av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD);
    auto frame = decodeFrameAt(format.get(), stream, decoder.get(), target);
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return cannotDecode();

    // The size as shown, fitted into the maximum size, then back in the frame's own orientation.
    const int turns = m_appliesPreferredTrackTransform ? quarterTurns(stream) : 0;
    const bool sideways = turns % 2 == 1;
    const double shownWidth = sideways ? frame->height : frame->width;
    const double shownHeight = sideways ? frame->width : frame->height;
    double factor = 1.0;
    if (m_maximumSize.width > 0 && m_maximumSize.height > 0)
        factor = std::min({ 1.0, m_maximumSize.width / shownWidth, m_maximumSize.height / shownHeight });
    const int outShownWidth = std::max(1, static_cast<int>(std::lround(shownWidth * factor)));
    const int outShownHeight = std::max(1, static_cast<int>(std::lround(shownHeight * factor)));
    const int width = sideways ? outShownHeight : outShownWidth;
    const int height = sideways ? outShownWidth : outShownHeight;

    std::unique_ptr<SwsContext, ScalerDeleter> scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        width, height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return cannotDecode();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint8_t* planes[4] = { reinterpret_cast<std::uint8_t*>(pixels.data()), nullptr, nullptr, nullptr };
    int strides[4] = { width * 4, 0, 0, 0 };
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return cannotDecode();
    for (auto& pixel : pixels)
        pixel |= 0xff000000u; // video is opaque
    if (turns)
        pixels = turned(pixels, width, height, turns);

    auto image = cg::Image::imageWithPixels(outShownWidth, outShownHeight, std::move(pixels));
    if (!image)
        return cannotDecode();
    if (actualTime) {
        const auto pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? start : frame->best_effort_timestamp;
        *actualTime = av::Time::makeWithSeconds(static_cast<double>(pts - start) * av_q2d(stream->time_base), 600);
    }
    return image;
}

void CVAssetImageGenerator::generateCGImagesAsynchronouslyForTimes(std::vector<av::Time> requestedTimes, CompletionHandler handler)
{
    if (!m_asset || !handler)
        return;
    const auto generation = m_cancelGeneration.load();
    m_asset->loadValuesAsynchronouslyForKeys({ "tracks" }, [self = shared_from_this(), times = std::move(requestedTimes), handler = std::move(handler), generation] {
        for (const auto& time : times) {
            if (self->m_cancelGeneration != generation) {
                handler(time, nullptr, av::Time::invalid(), Result::Cancelled, std::nullopt);
                continue;
            }
            av::Time actual = av::Time::invalid();
            auto picture = self->copyCGImageAtTime(time, &actual);
            if (auto* error = std::get_if<ns::Error>(&picture))
                handler(time, nullptr, actual, Result::Failed, *error);
            else
                handler(time, std::get<cg::ImagePtr>(picture), actual, Result::Succeeded, std::nullopt);
        }
    });
}
