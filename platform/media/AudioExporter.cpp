/*
 * Exports a stretch of a source to a new file, either by decoding and re-encoding it as AAC-LC or
 * by copying its audio packets unchanged. AudioExporter::run first refuses an output that already
 * exists, then allocates an OutputFile for the chosen muxer and hands it to a Transcoder
 * (ParallelAACEncoder fed by an AudioDecoder) or to a StreamCopier (passthrough). Both add their
 * streams to the shared context before calling begin(), which writes the header, and only then
 * write packets. After a successful pass, the seconds written are checked against the requested
 * duration, and finish() writes the trailer and the ID3 tag. An OutputFile whose file was created
 * but not finished deletes it on destruction, so every error or cancellation path after begin()
 * leaves no file.
 */
#include "platform/media/AudioExporter.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "platform/media/FFmpeg.h"
#include "platform/media/MP4Boxes.h"
#include "platform/media/ParallelAACEncoder.h"

namespace av {

namespace {

// The file being written: its streams are added, then its header, packets and trailer written.
// Unless finished, the file is removed when this goes away, so that a failed or cancelled export
// leaves nothing behind.
class OutputFile {
public:
    explicit OutputFile(const AudioExportRequest& request)
        : m_request(request)
    {
    }

    // The file is removed only if begin() got as far as creating it and finish() did not complete.
    // A failed allocate() or a failed avio_open therefore deletes nothing. The context is reset
    // before the removal, and any error from the removal is swallowed through ec.
    ~OutputFile()
    {
        if (!m_created || m_finished)
            return;
        m_context.reset();
        std::error_code ec;
        std::filesystem::remove(m_request.output, ec);
    }

    // FFmpeg picks the output format by the muxer's name (for example "ipod"); the path is passed
    // along with it.
    std::optional<ns::Error> allocate()
    {
        AVFormatContext* raw = nullptr;
        const int rc = avformat_alloc_output_context2(&raw, nullptr, m_request.muxer.c_str(), m_request.output.c_str());
        if (rc < 0 || !raw)
            return ffmpeg::mediaError(MediaErrorExportFailed, "The output format is not available", rc);
        m_context.reset(raw);
        return std::nullopt;
    }

    AVFormatContext* context() const { return m_context.get(); }

    // Creates the file and writes its header, with the container's metadata. The movie's
    // timescale is the audio's sample rate, so that its length is exact to the sample.
    std::optional<ns::Error> begin(int sampleRate)
    {
        // The metadata has to be in the context before avformat_write_header, since the header is
        // where it is written.
        for (const auto& [key, value] : m_request.containerMetadata)
            av_dict_set(&m_context->metadata, key.c_str(), value.c_str(), 0);
        // m_created is set only once the open succeeds, so the destructor never removes a path
        // that this object did not create.
        int rc = avio_open(&m_context->pb, m_request.output.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorExportFailed, "The output file could not be created", rc);
        m_created = true;
        AVDictionary* options = nullptr;
        // With a timescale equal to the sample rate, one tick is one sample. For example, at 44100
        // Hz a 30 s track is exactly 1323000 ticks. A rate of 0 leaves the muxer's default
        // timescale.
        if (sampleRate > 0)
            av_dict_set_int(&options, "movie_timescale", sampleRate, 0);
        if (m_request.fastStart)
            av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(m_context.get(), &options);
        // The dictionary is freed whether or not the header was written; options the muxer did not
        // use are simply dropped here.
        av_dict_free(&options);
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorExportFailed, "The output file could not be written", rc);
        return std::nullopt;
    }

    std::optional<ns::Error> write(AVPacket* packet)
    {
        const int rc = av_interleaved_write_frame(m_context.get(), packet);
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorExportFailed, "The output file could not be written", rc);
        return std::nullopt;
    }

    // Writes the trailer and closes the file, then appends the ID3 tag.
    std::optional<ns::Error> finish(const ns::Bytes& id3Tag)
    {
        // The context is reset after the trailer, before the tag is appended, so the ID32 box goes
        // after every box the muxer wrote. m_finished is set only after the append, so a failed
        // tag still leads the destructor to delete the file.
        const int rc = av_write_trailer(m_context.get());
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorExportFailed, "The output file could not be finished", rc);
        m_context.reset();
        if (!id3Tag.empty() && !mp4::appendID32Box(m_request.output, id3Tag))
            return mediaError(MediaErrorExportFailed, "The ID3 tag could not be written.");
        m_finished = true;
        return std::nullopt;
    }

private:
    const AudioExportRequest& m_request;
    ffmpeg::OutputContext m_context;
    bool m_created = false;
    bool m_finished = false;
};

// The error code matters little here: run() reports any error that arrives while `cancelled` is
// set as Outcome::Cancelled, without an error.
std::optional<ns::Error> cancelledError() { return mediaError(MediaErrorUnknown, "The export was cancelled."); }

// A source cut short, or changed since its length was read, must not pass for a whole stretch.
std::optional<ns::Error> sourceEndedEarly(const AudioExportRequest& request, double writtenSeconds)
{
    // A non-finite duration, for an open-ended stretch or NaN, never fails. For example, with 30.0
    // s requested, 29.95 s written passes, since 29.95 ≥ 29.9. With 29.8 s written, the export
    // fails with "ends 29.800 s into the time range of 30.000 s".
    const double requested = request.audio.durationSeconds;
    if (!std::isfinite(requested) || writtenSeconds >= requested - AudioExporter::kShortfallAllowed)
        return std::nullopt;
    return mediaError(MediaErrorExportFailed,
        fmt::format("The source ends {:.3f} s into the time range of {:.3f} s.", writtenSeconds, requested));
}

// Decodes and mixes on the export's thread, and encodes AAC-LC on as many as the machine offers.
class Transcoder {
public:
    Transcoder(const AudioExportRequest& request, OutputFile& output)
        : m_request(request)
        , m_output(output)
        , m_decoder(request.audio)
    {
    }

    // The stream must be added before begin(), because the header is written from the streams
    // present. Each step returns its first error, and run() then ends the export.
    std::optional<ns::Error> run(const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
    {
        if (auto error = m_decoder.open())
            return error;
        if (auto error = addStream())
            return error;
        if (auto error = m_output.begin(m_request.audio.sampleRate))
            return error;
        return transcode(cancelled, onProgress);
    }

    const std::vector<std::int64_t>& seams() const { return m_seams; }

    // Seconds of audio handed to the encoder.
    double writtenSeconds() const { return static_cast<double>(m_written) / m_request.audio.sampleRate; }

private:
    // Built twice, once for the stream's codec parameters and once for the encode, so both come
    // from the same request. globalHeader follows the muxer's AVFMT_GLOBALHEADER flag.
    // expectedFrames is set only for a finite duration and is clamped at 0. For example, 30 s at
    // 48000 Hz gives 1440000.
    ParallelAACEncoder::Settings encoderSettings() const
    {
        const AudioDecoderRequest& audio = m_request.audio;
        ParallelAACEncoder::Settings settings;
        settings.sampleRate = audio.sampleRate;
        settings.channels = audio.channels;
        settings.bitRate = m_request.bitRate;
        settings.globalHeader = (m_output.context()->oformat->flags & AVFMT_GLOBALHEADER) != 0;
        if (std::isfinite(audio.durationSeconds))
            settings.expectedFrames = std::max<std::int64_t>(0, std::llround(audio.durationSeconds * audio.sampleRate));
        settings.threads = m_request.threads;
        return settings;
    }

    std::optional<ns::Error> addStream()
    {
        m_stream = avformat_new_stream(m_output.context(), nullptr);
        if (!m_stream)
            return mediaError(MediaErrorUnknown, "Out of memory.");
        // The stream's codec parameters come from the same settings that the encoder will use.
        if (auto error = ParallelAACEncoder::codecParameters(encoderSettings(), *m_stream->codecpar))
            return error;
        // The time base of one sample is only a request: avformat_write_header may change it.
        // Packets are therefore rescaled to m_stream->time_base when they are written, not when
        // the stream is set up.
        m_stream->time_base = AVRational { 1, m_request.audio.sampleRate };
        return std::nullopt;
    }

    // The encoder's first packet starts before zero by its priming; the muxer marks that in the
    // edit list, so that the file plays from its first real sample.
    std::optional<ns::Error> transcode(const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
    {
        // The encoder's packets are timestamped in samples.
        const AVRational samples { 1, m_request.audio.sampleRate };
        const auto result = ParallelAACEncoder::run(
            encoderSettings(),
            [this](float* const* planes, int maxFrames, int& frames) { return m_decoder.read(planes, maxFrames, frames); },
            [this, samples](AVPacket& packet) {
                // The rescale goes from samples to whatever time base the muxer settled on in
                // begin().
                av_packet_rescale_ts(&packet, samples, m_stream->time_base);
                packet.stream_index = m_stream->index;
                return m_output.write(&packet);
            },
            cancelled, onProgress);
        // The seams are taken before the error check, but run() drops them from a failed result.
        m_seams = result.seams;
        if (result.error)
            return result.error;
        // Zero frames with no error means that the decoder delivered nothing for the stretch.
        if (result.frames == 0)
            return mediaError(MediaErrorExportFailed, "The time range holds none of the source's audio.");
        // m_written stays 0 on any failure, so writtenSeconds() then reads 0.
        m_written = result.frames;
        return std::nullopt;
    }

    const AudioExportRequest& m_request;
    OutputFile& m_output;
    AudioDecoder m_decoder;
    AVStream* m_stream = nullptr; // owned by the output's context
    std::vector<std::int64_t> m_seams;
    std::int64_t m_written = 0; // samples
};

// Copies the packets of the audio streams that overlap the stretch, each stream to a track of
// its own, unchanged. The first packet may start before the stretch: its timestamps are kept
// below zero, and the muxer's edit list starts the track at the stretch's start.
class StreamCopier {
public:
    StreamCopier(const AudioExportRequest& request, OutputFile& output)
        : m_request(request)
        , m_output(output)
    {
    }

    // The first copied stream's sample rate becomes the movie's timescale. The seek comes after
    // begin(), and the reads all come after the seek.
    std::optional<ns::Error> run(const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
    {
        if (auto error = openStreams())
            return error;
        if (auto error = m_output.begin(m_streams.front().input->codecpar->sample_rate))
            return error;
        seekToStart();
        return copy(cancelled, onProgress);
    }

    // Seconds of the stretch that the copied packets cover, on the longest stream.
    double writtenSeconds() const
    {
        // coveredUntil starts at startTimestamp, so a stream with nothing copied adds 0. For
        // example, with a time base of 1/44100, a start of 441000 and coveredUntil of 1764000, the
        // result is 30 s.
        double written = 0.0;
        for (const auto& stream : m_streams)
            written = std::max(written, static_cast<double>(stream.coveredUntil - stream.startTimestamp) * av_q2d(stream.input->time_base));
        return written;
    }

private:
    struct Stream {
        AVStream* input = nullptr;
        AVStream* output = nullptr;
        std::int64_t startTimestamp = 0; // the stretch's start in the input's time base
        // The value is INT64_MAX when the stretch has no finite end.
        std::int64_t endTimestamp = 0;
        // Set once a packet at or past the end arrives; copying stops when every stream is
        // finished or the input ends.
        bool finished = false;
        std::int64_t coveredUntil = 0; // the end of the stretch's part in the packets copied
    };

    std::optional<ns::Error> openStreams()
    {
        int rc = 0;
        m_input = ffmpeg::openInput(m_request.audio.source.string(), &rc);
        if (!m_input)
            return ffmpeg::mediaError(MediaErrorFileFormatNotRecognized, "The source could not be opened", rc);
        m_packet = ffmpeg::makePacket();
        if (!m_packet)
            return mediaError(MediaErrorUnknown, "Out of memory.");
        // The request's start is relative to the container's own start time. For example, an
        // origin of 1.5, startSeconds of 10 and a duration of 20 give start 11.5 and end 31.5. In
        // a 1/48000 time base these become timestamps 552000 and 1512000.
        const double origin = ffmpeg::startSeconds(*m_input);
        const double start = origin + m_request.audio.startSeconds;
        const double end = start + m_request.audio.durationSeconds;
        // Every input stream starts unmapped; only wanted audio streams get an index below.
        m_streamOf.assign(m_input->nb_streams, -1);
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            AVStream* input = m_input->streams[i];
            // An empty track list means every audio stream.
            const bool wanted = m_request.audio.tracks.empty()
                || std::any_of(m_request.audio.tracks.begin(), m_request.audio.tracks.end(),
                    [&](const AudioDecoderTrack& t) { return t.streamIndex == static_cast<int>(i); });
            if (!wanted || input->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
                // Discarding lets the demuxer drop these streams' packets. Any that do arrive find
                // -1 in m_streamOf and are skipped.
                input->discard = AVDISCARD_ALL;
                continue;
            }
            AVStream* output = avformat_new_stream(m_output.context(), nullptr);
            if (!output)
                return mediaError(MediaErrorUnknown, "Out of memory.");
            if ((rc = avcodec_parameters_copy(output->codecpar, input->codecpar)) < 0)
                return ffmpeg::mediaError(MediaErrorExportFailed, "The output stream could not be set up", rc);
            // A zero tag lets the output muxer choose its own tag for the codec, because the input
            // container's tag may not fit the target.
            output->codecpar->codec_tag = 0;
            // The output starts in the input's time base. Since the muxer may change it, each
            // packet is rescaled when it is written.
            output->time_base = input->time_base;
            const double ticks = 1.0 / av_q2d(input->time_base);
            const auto endTimestamp = std::isfinite(end) ? std::llround(end * ticks) : std::numeric_limits<std::int64_t>::max();
            m_streamOf[i] = static_cast<int>(m_streams.size());
            const auto startTimestamp = std::llround(start * ticks);
            // coveredUntil starts at the stretch's start, so writtenSeconds() counts only what was
            // copied.
            m_streams.push_back({ input, output, startTimestamp, endTimestamp, false, startTimestamp });
        }
        if (m_streams.empty())
            return mediaError(MediaErrorOperationNotSupportedForAsset, "The source has no audio track.");
        m_startSeconds = start;
        return std::nullopt;
    }

    void seekToStart()
    {
        // A stretch that starts at 0 or earlier reads from the beginning without seeking.
        if (m_request.audio.startSeconds <= 0.0)
            return;
        // The timestamp is in AV_TIME_BASE units (microseconds); for example, 11.5 s becomes
        // 11500000.
        const auto timestamp = static_cast<std::int64_t>(m_startSeconds * AV_TIME_BASE);
        ffmpeg::seekBefore(*m_input, timestamp);
    }

    std::optional<ns::Error> copy(const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
    {
        bool copiedAny = false;
        while (std::any_of(m_streams.begin(), m_streams.end(), [](const Stream& s) { return !s.finished; })) {
            // Cancellation is polled once per packet read.
            if (cancelled)
                return cancelledError();
            int rc = av_read_frame(m_input.get(), m_packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0)
                return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source could not be read", rc);
            std::optional<ns::Error> error;
            const int index = m_streamOf[m_packet->stream_index];
            // Packets of unmapped streams and packets without a pts are dropped, but they are
            // still unreferenced below.
            if (index >= 0 && m_packet->pts != AV_NOPTS_VALUE) {
                Stream& stream = m_streams[index];
                const std::int64_t pts = m_packet->pts;
                if (pts >= stream.endTimestamp) {
                    stream.finished = true;
                } else if (pts + m_packet->duration > stream.startTimestamp) {
                    report(onProgress, stream, pts);
                    // Coverage is capped at the stretch's end, so a last packet that runs past the
                    // end counts only up to it.
                    stream.coveredUntil = std::max(stream.coveredUntil, std::min(pts + m_packet->duration, stream.endTimestamp));
                    // The shift makes the stretch's start zero in the output; earlier samples keep
                    // negative timestamps.
                    m_packet->pts -= stream.startTimestamp;
                    if (m_packet->dts != AV_NOPTS_VALUE)
                        m_packet->dts -= stream.startTimestamp;
                    m_packet->stream_index = stream.output->index;
                    // A byte position in the input means nothing in the output.
                    m_packet->pos = -1;
                    av_packet_rescale_ts(m_packet.get(), stream.input->time_base, stream.output->time_base);
                    error = m_output.write(m_packet.get());
                    copiedAny = true;
                }
            }
            // Each packet is unreferenced on every path, including skipped ones and ones whose
            // write failed, before the error is returned.
            av_packet_unref(m_packet.get());
            if (error)
                return error;
        }
        // Reaching the end of the input or of every stream without a single overlapping packet
        // fails the export.
        if (!copiedAny)
            return mediaError(MediaErrorExportFailed, "The time range holds none of the source's audio.");
        return std::nullopt;
    }

    void report(const std::function<void(float)>& onProgress, const Stream& stream, std::int64_t pts) const
    {
        // No progress is reported for an open-ended stretch, since it has no end to measure
        // against.
        if (!onProgress || stream.endTimestamp == std::numeric_limits<std::int64_t>::max())
            return;
        // The result is clamped because the first packet can start before the stretch. For
        // example, pts 1032000 with a start of 552000 and an end of 1512000 gives 0.5.
        const double done = static_cast<double>(pts - stream.startTimestamp) / (stream.endTimestamp - stream.startTimestamp);
        onProgress(static_cast<float>(std::clamp(done, 0.0, 1.0)));
    }

    const AudioExportRequest& m_request;
    OutputFile& m_output;
    ffmpeg::InputContext m_input;
    ffmpeg::Packet m_packet;
    std::vector<Stream> m_streams;
    std::vector<int> m_streamOf; // input stream index -> index in m_streams, or -1
    double m_startSeconds = 0.0; // container time of the stretch's start
};

}

// A muxer FFmpeg does not know returns false without opening the source. Every audio stream must
// be reported as supported (1, not 0 or an error). A source with no audio stream also returns
// false.
bool AudioExporter::canCopyAudioStreams(const std::filesystem::path& source, const std::string& muxer)
{
    const AVOutputFormat* format = av_guess_format(muxer.c_str(), nullptr, nullptr);
    const auto input = format ? ffmpeg::openInput(source.string()) : nullptr;
    if (!input)
        return false;
    bool any = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* codec = input->streams[i]->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (avformat_query_codec(format, codec->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            return false;
        any = true;
    }
    return any;
}

AudioExporter::Result AudioExporter::run(
    const AudioExportRequest& request, const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
{
    ffmpeg::installLogRouting();
    std::error_code ec;
    // The check comes before the OutputFile exists, so a file that is already there is reported
    // and never deleted.
    if (std::filesystem::exists(request.output, ec))
        return { Outcome::Failed, mediaError(MediaErrorFileAlreadyExists, "The output file already exists."), {} };

    OutputFile output(request);
    std::vector<std::int64_t> seams;
    double written = 0.0;
    auto error = output.allocate();
    // If allocation fails, neither path runs and the error falls through to the failure return.
    if (!error && request.passthrough) {
        StreamCopier copier(request, output);
        error = copier.run(cancelled, onProgress);
        // writtenSeconds is read even after an error, but it is used only when there is none.
        written = copier.writtenSeconds();
    } else if (!error) {
        Transcoder transcoder(request, output);
        error = transcoder.run(cancelled, onProgress);
        written = transcoder.writtenSeconds();
        seams = transcoder.seams();
    }
    if (!error)
        error = sourceEndedEarly(request, written);
    // An empty id3Tag function gives empty bytes, and finish() then appends no tag. The function
    // receives the seconds written, not the seconds requested.
    if (!error)
        error = output.finish(request.id3Tag ? request.id3Tag(written) : ns::Bytes {});
    if (error)
        return cancelled ? Result { Outcome::Cancelled, std::nullopt, {} } : Result { Outcome::Failed, std::move(error), {} };
    // 1.0 is sent only on success, after the trailer and tag are written.
    if (onProgress)
        onProgress(1.0f);
    return { Outcome::Completed, std::nullopt, std::move(seams) };
}

}
