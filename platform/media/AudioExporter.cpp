#include "platform/media/AudioExporter.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "platform/media/FFmpeg.h"
#include "platform/media/MP4Boxes.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace av {

namespace {

// Samples per AAC frame.
constexpr int kFrameSize = 1024;

ns::Error ffmpegError(MediaErrorCode code, std::string_view what, int rc)
{
    return mediaError(code, fmt::format("{} ({})", what, ffmpeg::errorText(rc)));
}

class Pipeline {
public:
    explicit Pipeline(const AudioExportRequest& request)
        : m_request(request)
        , m_decoder(request.audio)
    {
    }

    AudioExporter::Result run(const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
    {
        std::error_code ec;
        if (std::filesystem::exists(m_request.output, ec))
            return failed(mediaError(MediaErrorFileAlreadyExists, "The output file already exists."));
        if (auto error = m_decoder.open())
            return failed(*error);
        if (auto error = openOutput())
            return failedRemovingOutput(*error);
        if (auto error = transcode(cancelled, onProgress))
            return cancelled ? cancelledRemovingOutput() : failedRemovingOutput(*error);
        if (auto error = finishOutput())
            return failedRemovingOutput(*error);
        return { AudioExporter::Outcome::Completed, std::nullopt };
    }

private:
    static AudioExporter::Result failed(ns::Error error) { return { AudioExporter::Outcome::Failed, std::move(error) }; }

    AudioExporter::Result failedRemovingOutput(ns::Error error)
    {
        removeOutput();
        return failed(std::move(error));
    }

    AudioExporter::Result cancelledRemovingOutput()
    {
        removeOutput();
        return { AudioExporter::Outcome::Cancelled, std::nullopt };
    }

    void removeOutput()
    {
        if (!m_outputCreated)
            return;
        m_output.reset();
        std::error_code ec;
        std::filesystem::remove(m_request.output, ec);
    }

    std::optional<ns::Error> openOutput()
    {
        const AudioDecoderRequest& audio = m_request.audio;
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec)
            return mediaError(MediaErrorExportFailed, "No AAC encoder is available.");
        m_encoder.reset(avcodec_alloc_context3(codec));
        if (!m_encoder)
            return mediaError(MediaErrorUnknown, "Out of memory.");
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = audio.sampleRate;
        av_channel_layout_default(&m_encoder->ch_layout, audio.channels);
        m_encoder->bit_rate = m_request.bitRate;
        m_encoder->profile = FF_PROFILE_AAC_LOW;
        m_encoder->time_base = AVRational { 1, audio.sampleRate };
        // The fast coder: on music the two-loop search costs half as much again, for no
        // audible gain at these bit rates.
        av_opt_set(m_encoder->priv_data, "aac_coder", "fast", 0);

        AVFormatContext* rawOutput = nullptr;
        int rc = avformat_alloc_output_context2(&rawOutput, nullptr, m_request.muxer.c_str(), m_request.output.c_str());
        if (rc < 0 || !rawOutput)
            return ffmpegError(MediaErrorExportFailed, "The output format is not available", rc);
        m_output.reset(rawOutput);
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(m_encoder.get(), codec, nullptr)) < 0)
            return ffmpegError(MediaErrorExportFailed, "The AAC encoder could not be opened", rc);

        m_stream = avformat_new_stream(m_output.get(), nullptr);
        if (!m_stream)
            return mediaError(MediaErrorUnknown, "Out of memory.");
        if ((rc = avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get())) < 0)
            return ffmpegError(MediaErrorExportFailed, "The output stream could not be set up", rc);
        m_stream->time_base = m_encoder->time_base;
        for (const auto& [key, value] : m_request.containerMetadata)
            av_dict_set(&m_output->metadata, key.c_str(), value.c_str(), 0);

        if ((rc = avio_open(&m_output->pb, m_request.output.c_str(), AVIO_FLAG_WRITE)) < 0)
            return ffmpegError(MediaErrorExportFailed, "The output file could not be created", rc);
        m_outputCreated = true;
        AVDictionary* options = nullptr;
        if (m_request.fastStart)
            av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(m_output.get(), &options);
        av_dict_free(&options);
        if (rc < 0)
            return ffmpegError(MediaErrorExportFailed, "The output file could not be written", rc);

        m_frame = ffmpeg::makeFrame();
        m_packet = ffmpeg::makePacket();
        if (!m_frame || !m_packet)
            return mediaError(MediaErrorUnknown, "Out of memory.");
        return std::nullopt;
    }

    std::optional<ns::Error> transcode(const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
    {
        const double duration = m_request.audio.durationSeconds;
        const double total = std::isfinite(duration) ? duration * m_request.audio.sampleRate : 0.0;
        std::int64_t encoded = 0;
        for (;;) {
            if (cancelled)
                return mediaError(MediaErrorUnknown, "The export was cancelled.");
            if (auto error = prepareFrame())
                return error;
            int count = 0;
            if (auto error = m_decoder.read(reinterpret_cast<float* const*>(m_frame->extended_data), kFrameSize, count))
                return error;
            if (count == 0)
                break;
            m_frame->nb_samples = count;
            m_frame->pts = encoded;
            encoded += count;
            if (auto error = encode(m_frame.get()))
                return error;
            if (onProgress && total > 0.0)
                onProgress(static_cast<float>(std::min(1.0, static_cast<double>(encoded) / total)));
        }
        if (encoded == 0)
            return mediaError(MediaErrorExportFailed, "The time range holds none of the source's audio.");
        if (onProgress)
            onProgress(1.0f);
        return encode(nullptr);
    }

    // A full-sized frame that this side may write into: the encoder may still hold the last one.
    std::optional<ns::Error> prepareFrame()
    {
        AVFrame* frame = m_frame.get();
        int rc = 0;
        if (!frame->buf[0]) {
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = m_encoder->sample_rate;
            frame->nb_samples = kFrameSize;
            av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
            rc = av_frame_get_buffer(frame, 0);
        } else {
            frame->nb_samples = kFrameSize;
            rc = av_frame_make_writable(frame);
        }
        if (rc < 0)
            return ffmpegError(MediaErrorUnknown, "Out of memory", rc);
        return std::nullopt;
    }

    // Sends a frame (null: the end) and writes the packets. The encoder's first packet starts
    // before zero by its priming; the muxer marks that in the edit list, so that the file plays
    // from its first real sample.
    std::optional<ns::Error> encode(const AVFrame* frame)
    {
        int rc = avcodec_send_frame(m_encoder.get(), frame);
        if (rc < 0)
            return ffmpegError(MediaErrorExportFailed, "The audio could not be encoded", rc);
        while ((rc = avcodec_receive_packet(m_encoder.get(), m_packet.get())) >= 0) {
            av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            rc = av_write_frame(m_output.get(), m_packet.get());
            av_packet_unref(m_packet.get());
            if (rc < 0)
                return ffmpegError(MediaErrorExportFailed, "The output file could not be written", rc);
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            return ffmpegError(MediaErrorExportFailed, "The audio could not be encoded", rc);
        return std::nullopt;
    }

    std::optional<ns::Error> finishOutput()
    {
        const int rc = av_write_trailer(m_output.get());
        if (rc < 0)
            return ffmpegError(MediaErrorExportFailed, "The output file could not be finished", rc);
        m_output.reset();
        if (!m_request.id3Tag.empty() && !mp4::appendID32Box(m_request.output, m_request.id3Tag))
            return mediaError(MediaErrorExportFailed, "The ID3 tag could not be written.");
        return std::nullopt;
    }

    const AudioExportRequest& m_request;
    AudioDecoder m_decoder;
    ffmpeg::CodecContext m_encoder;
    ffmpeg::OutputContext m_output;
    AVStream* m_stream = nullptr; // owned by m_output
    bool m_outputCreated = false;
    ffmpeg::Frame m_frame; // the frame handed to the encoder, refilled each time
    ffmpeg::Packet m_packet;
};

}

AudioExporter::Result AudioExporter::run(
    const AudioExportRequest& request, const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
{
    ffmpeg::installLogRouting();
    return Pipeline(request).run(cancelled, onProgress);
}

}
