#include "platform/media/AudioRecorderEncoder.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "platform/foundation/Log.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioFile.h"
#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace av {

namespace {

ns::Error ffmpegError(long code, std::string_view what, int rc)
{
    return ns::Error::make(kOSStatusErrorDomain, code, fmt::format("{} ({}).", what, ffmpeg::errorText(rc)));
}

// Opens an MPEG-4 audio output at `path` with one stream like `codec`'s: fragmented while
// recording, plain when rewritten. Without the muxer's encoder tag: a recording has no metadata.
std::optional<ns::Error> openOutput(ffmpeg::OutputContext& output, AVStream*& stream, const std::filesystem::path& path,
    const AVCodecParameters& codec, bool fragmented)
{
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, fragmented ? "mp4" : "ipod", path.c_str());
    if (rc < 0 || !raw)
        return ffmpegError(kAudioFileUnsupportedDataFormatError, "The recording's file format is not available", rc);
    output.reset(raw);
    output->flags |= AVFMT_FLAG_BITEXACT;
    stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        return ns::Error::make(kOSStatusErrorDomain, kAudioFileUnspecifiedError, "Out of memory.");
    if ((rc = avcodec_parameters_copy(stream->codecpar, &codec)) < 0)
        return ffmpegError(kAudioFileUnspecifiedError, "The recording's stream could not be set up", rc);
    stream->codecpar->codec_tag = 0;
    stream->time_base = AVRational { 1, codec.sample_rate };
    if ((rc = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return ffmpegError(kAudioFileUnspecifiedError, "The recording's file could not be created", rc);
    AVDictionary* options = nullptr;
    if (fragmented) {
        // A fragment a second, each flushed to the file as it is written.
        av_dict_set(&options, "movflags", "+empty_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
        output->flush_packets = 1;
    }
    rc = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (rc < 0)
        return ffmpegError(kAudioFileUnspecifiedError, "The recording's file could not be written", rc);
    return std::nullopt;
}

// Rewrites the fragmented recording as a plain MPEG-4 audio file: the same packets, with the
// encoder's priming placed before time zero and the last packet cut at the recording's end, so
// that the edit list holds exactly the frames recorded.
std::optional<ns::Error> rewriteAsPlainFile(const std::filesystem::path& path, std::int64_t frames, int priming)
{
    int rc = 0;
    auto input = ffmpeg::openInput(path.string(), &rc);
    if (!input || input->nb_streams != 1)
        return ffmpegError(kAudioFileUnspecifiedError, "The recording could not be read back", rc);
    const AVStream* source = input->streams[0];

    const std::filesystem::path temporary = path.string() + ".partial";
    ffmpeg::OutputContext output;
    AVStream* stream = nullptr;
    auto failed = [&](ns::Error error) {
        output.reset();
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return error;
    };
    if (auto error = openOutput(output, stream, temporary, *source->codecpar, false))
        return failed(*error);

    auto packet = ffmpeg::makePacket();
    std::optional<std::int64_t> shift;
    while ((rc = av_read_frame(input.get(), packet.get())) >= 0) {
        av_packet_rescale_ts(packet.get(), source->time_base, stream->time_base);
        if (!shift)
            shift = packet->pts + priming;
        const std::int64_t pts = packet->pts - *shift;
        if (pts >= frames) {
            av_packet_unref(packet.get());
            break;
        }
        packet->pts = pts;
        packet->dts = pts;
        packet->duration = std::min<std::int64_t>(packet->duration, frames - pts);
        packet->stream_index = 0;
        packet->pos = -1;
        rc = av_write_frame(output.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0)
            return failed(ffmpegError(kAudioFileUnspecifiedError, "The recording could not be rewritten", rc));
    }
    if ((rc = av_write_trailer(output.get())) < 0)
        return failed(ffmpegError(kAudioFileUnspecifiedError, "The recording could not be rewritten", rc));
    output.reset();
    input.reset();
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
        return failed(ns::Error::make(kOSStatusErrorDomain, kAudioFileUnspecifiedError, fmt::format("The recording could not be rewritten ({}).", ec.message())));
    return std::nullopt;
}

}

// The encoder and the file, owned by the worker thread once it runs.
struct AudioRecorderEncoder::Worker {
    ffmpeg::CodecContext encoder;
    ffmpeg::OutputContext output;
    AVStream* stream = nullptr;
    ffmpeg::Frame frame;
    ffmpeg::Packet packet;
    std::vector<float> pending; // interleaved frames short of a whole encoder frame
    std::int64_t nextPts = 0;

    std::optional<ns::Error> open(const std::filesystem::path& path, const Settings& settings)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec)
            return ns::Error::make(kOSStatusErrorDomain, kAudioFileUnsupportedDataFormatError, "No AAC encoder is available.");
        encoder.reset(avcodec_alloc_context3(codec));
        frame = ffmpeg::makeFrame();
        packet = ffmpeg::makePacket();
        if (!encoder || !frame || !packet)
            return ns::Error::make(kOSStatusErrorDomain, kAudioFileUnspecifiedError, "Out of memory.");
        ffmpeg::configureAACEncoder(*encoder, settings.sampleRate, settings.channels, settings.bitRate);
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The fast coder keeps up with a live input on any machine.
        av_opt_set(encoder->priv_data, "aac_coder", "fast", 0);
        int rc = avcodec_open2(encoder.get(), codec, nullptr);
        if (rc < 0)
            return ffmpegError(kAudioFileUnsupportedDataFormatError, "The AAC encoder could not be opened", rc);

        AVCodecParameters* parameters = avcodec_parameters_alloc();
        if (!parameters)
            return ns::Error::make(kOSStatusErrorDomain, kAudioFileUnspecifiedError, "Out of memory.");
        rc = avcodec_parameters_from_context(parameters, encoder.get());
        std::optional<ns::Error> error;
        if (rc < 0)
            error = ffmpegError(kAudioFileUnspecifiedError, "The recording's stream could not be set up", rc);
        else
            error = openOutput(output, stream, path, *parameters, true);
        avcodec_parameters_free(&parameters);
        return error;
    }

    std::optional<ns::Error> encode(const float* interleaved, std::size_t frames)
    {
        const std::size_t channels = static_cast<std::size_t>(encoder->ch_layout.nb_channels);
        pending.insert(pending.end(), interleaved, interleaved + frames * channels);
        const std::size_t frameSize = static_cast<std::size_t>(encoder->frame_size);
        std::size_t used = 0;
        while (pending.size() - used >= frameSize * channels) {
            if (auto error = encodeFrame(pending.data() + used, frameSize))
                return error;
            used += frameSize * channels;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        return std::nullopt;
    }

    // Sends one frame (of at most the encoder's frame size) and writes the packets.
    std::optional<ns::Error> encodeFrame(const float* interleaved, std::size_t frames)
    {
        const int channels = encoder->ch_layout.nb_channels;
        av_frame_unref(frame.get());
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = encoder->sample_rate;
        frame->nb_samples = static_cast<int>(frames);
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        if (int rc = av_frame_get_buffer(frame.get(), 0); rc < 0)
            return ffmpegError(kAudioFileUnspecifiedError, "Out of memory", rc);
        for (int c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
            for (std::size_t n = 0; n < frames; ++n)
                plane[n] = interleaved[n * channels + c];
        }
        frame->pts = nextPts;
        nextPts += static_cast<std::int64_t>(frames);
        return send(frame.get());
    }

    // Sends a frame (null: the end) and writes every packet the encoder gives back.
    std::optional<ns::Error> send(const AVFrame* input)
    {
        int rc = avcodec_send_frame(encoder.get(), input);
        if (rc < 0)
            return ffmpegError(kAudioFileUnspecifiedError, "The recording could not be encoded", rc);
        while ((rc = avcodec_receive_packet(encoder.get(), packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_write_frame(output.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0)
                return ffmpegError(kAudioFileUnspecifiedError, "The recording could not be written", rc);
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            return ffmpegError(kAudioFileUnspecifiedError, "The recording could not be encoded", rc);
        return std::nullopt;
    }

    // Encodes the last, partial frame, drains the encoder and ends the fragmented file.
    std::optional<ns::Error> end()
    {
        const std::size_t channels = static_cast<std::size_t>(encoder->ch_layout.nb_channels);
        if (!pending.empty()) {
            if (auto error = encodeFrame(pending.data(), pending.size() / channels))
                return error;
            pending.clear();
        }
        if (auto error = send(nullptr))
            return error;
        if (int rc = av_write_trailer(output.get()); rc < 0)
            return ffmpegError(kAudioFileUnspecifiedError, "The recording could not be finished", rc);
        output.reset();
        return std::nullopt;
    }
};

AudioRecorderEncoder::~AudioRecorderEncoder()
{
    if (isOpen())
        finish();
}

std::optional<ns::Error> AudioRecorderEncoder::open(const std::filesystem::path& hostFile, const Settings& settings)
{
    if (isOpen())
        finish();
    ffmpeg::installLogRouting();
    auto worker = std::make_unique<Worker>();
    if (auto error = worker->open(hostFile, settings)) {
        worker.reset();
        std::error_code ec;
        std::filesystem::remove(hostFile, ec);
        return error;
    }
    m_file = hostFile;
    m_settings = settings;
    {
        std::lock_guard guard(m_lock);
        m_queue.clear();
        m_ending = false;
        m_failure.reset();
        m_framesQueued = 0;
    }
    m_worker = std::thread([this, worker = std::move(worker)] {
        std::vector<float> batch;
        std::optional<ns::Error> error;
        for (;;) {
            bool ending = false;
            {
                std::unique_lock guard(m_lock);
                m_changed.wait(guard, [&] { return m_ending || !m_queue.empty(); });
                batch.swap(m_queue);
                m_queue.clear();
                ending = m_ending;
            }
            if (!error && !batch.empty())
                error = worker->encode(batch.data(), batch.size() / static_cast<std::size_t>(m_settings.channels));
            if (ending)
                break;
        }
        if (!error)
            error = worker->end();
        std::int64_t frames = 0;
        {
            std::lock_guard guard(m_lock);
            frames = m_framesQueued;
        }
        const int priming = worker->encoder->initial_padding;
        worker->encoder.reset();
        // A plain file would leave out a track without samples: an empty recording stays as it
        // is, a file with an audio track that holds nothing.
        if (!error && frames > 0)
            error = rewriteAsPlainFile(m_file, frames, priming);
        std::lock_guard guard(m_lock);
        m_failure = std::move(error);
    });
    return std::nullopt;
}

void AudioRecorderEncoder::append(const float* interleaved, std::size_t frames)
{
    std::lock_guard guard(m_lock);
    if (m_ending)
        return;
    m_queue.insert(m_queue.end(), interleaved, interleaved + frames * static_cast<std::size_t>(m_settings.channels));
    m_framesQueued += static_cast<std::int64_t>(frames);
    m_changed.notify_one();
}

std::optional<ns::Error> AudioRecorderEncoder::finish()
{
    if (!isOpen())
        return std::nullopt;
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
        m_changed.notify_one();
    }
    m_worker.join();
    std::lock_guard guard(m_lock);
    if (m_failure)
        ns::logf("Audio recorder: {}", m_failure->localizedDescription());
    return m_failure;
}

}
