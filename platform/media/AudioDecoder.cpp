#include "platform/media/AudioDecoder.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace av {

namespace {

constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();

// Seconds to decode ahead of the start so that the first kept sample is exact: a decoder's
// output depends on the frames before it (the overlap of the transform, and for MP3 the bit
// reservoir).
double prerollSeconds(const AVCodecParameters& codec)
{
    if (codec.sample_rate <= 0)
        return 0.0;
    int frames = 1;
    int frameSize = codec.frame_size;
    switch (codec.codec_id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
        frames = 3;
        frameSize = frameSize > 0 ? frameSize : 1152;
        break;
    case AV_CODEC_ID_MP3: {
        // A frame's data may start up to 511 bytes (MPEG-1) or 255 bytes (MPEG-2 and 2.5) ahead
        // of its header, over frames as short as the lowest bit rate makes them (32 or 8 kb/s);
        // one frame more for the transform's overlap.
        frameSize = frameSize > 0 ? frameSize : 1152;
        const bool mpeg1 = frameSize == 1152;
        const double shortestFrame = frameSize / 8.0 * (mpeg1 ? 32000 : 8000) / codec.sample_rate; // bytes
        frames = 1 + static_cast<int>(std::ceil((mpeg1 ? 511 : 255) / shortestFrame));
        break;
    }
    case AV_CODEC_ID_AAC:
        frameSize = frameSize > 0 ? frameSize : 1024;
        break;
    default:
        break;
    }
    return (static_cast<double>(frames) * std::max(frameSize, 0) + std::max(codec.seek_preroll, 0)) / codec.sample_rate;
}

// One source stream on its way to the mix.
struct Track {
    AVStream* stream = nullptr;
    ffmpeg::CodecContext decoder;
    ffmpeg::Resampler resampler; // null while the decoder's output needs no conversion
    bool resamplerChecked = false;
    std::shared_ptr<const AudioMixInputParameters> volume;
    std::optional<std::int64_t> position; // output sample of the next delivered sample, from the stretch's start
    bool finished = false;
};

}

struct AudioDecoder::State {
    explicit State(AudioDecoderRequest r)
        : request(std::move(r))
    {
        av_channel_layout_default(&layout, request.channels);
    }
    ~State() { av_channel_layout_uninit(&layout); }

    std::optional<ns::Error> open()
    {
        ffmpeg::installLogRouting();
        int rc = 0;
        input = ffmpeg::openInput(request.source.string(), &rc);
        if (!input)
            return ffmpeg::mediaError(MediaErrorFileFormatNotRecognized, "The source could not be opened", rc);

        std::vector<AudioDecoderTrack> wanted = request.tracks;
        if (wanted.empty()) {
            for (unsigned i = 0; i < input->nb_streams; ++i) {
                if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    wanted.push_back({ static_cast<int>(i), nullptr });
            }
        }
        for (unsigned i = 0; i < input->nb_streams; ++i)
            input->streams[i]->discard = AVDISCARD_ALL;
        trackOfStream.assign(input->nb_streams, -1);

        for (const auto& want : wanted) {
            if (want.streamIndex < 0 || static_cast<unsigned>(want.streamIndex) >= input->nb_streams)
                continue;
            AVStream* stream = input->streams[want.streamIndex];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || trackOfStream[want.streamIndex] >= 0)
                continue;
            const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
            if (!codec)
                return mediaError(MediaErrorDecodeFailed, "The source's audio cannot be decoded.");
            ffmpeg::CodecContext decoder(avcodec_alloc_context3(codec));
            if (!decoder)
                return mediaError(MediaErrorUnknown, "Out of memory.");
            if ((rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar)) < 0)
                return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source's audio cannot be decoded", rc);
            decoder->pkt_timebase = stream->time_base;
            if ((rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
                return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source's audio cannot be decoded", rc);
            stream->discard = AVDISCARD_DEFAULT;
            trackOfStream[want.streamIndex] = static_cast<int>(tracks.size());
            tracks.push_back(Track { stream, std::move(decoder), {}, false, want.volume, std::nullopt, false });
        }
        if (tracks.empty())
            return mediaError(MediaErrorOperationNotSupportedForAsset, "The source has no audio track.");

        frame = ffmpeg::makeFrame();
        packet = ffmpeg::makePacket();
        if (!frame || !packet)
            return mediaError(MediaErrorUnknown, "Out of memory.");
        mix.assign(request.channels, {});

        timelineOrigin = ffmpeg::startSeconds(*input);
        if (std::isfinite(request.durationSeconds))
            end = std::max<std::int64_t>(0, std::llround(request.durationSeconds * request.sampleRate));
        seekToStart();
        return std::nullopt;
    }

    // Lands at or before the start less the decoders' pre-roll; near the beginning decoding
    // starts from the first packet, as the demuxer left it.
    void seekToStart()
    {
        double preroll = 0.0;
        for (const auto& track : tracks)
            preroll = std::max(preroll, prerollSeconds(*track.stream->codecpar));
        const double target = request.startSeconds - preroll;
        if (target <= 0.0)
            return;
        const auto timestamp = static_cast<std::int64_t>((timelineOrigin + target) * AV_TIME_BASE);
        const int rc = ffmpeg::seekBefore(*input, timestamp);
        if (rc < 0)
            ns::logf("Audio decoder: seeking to {:.3f} s failed ({}); decoding on from where the source stands", target, ffmpeg::errorText(rc));
    }

    std::optional<ns::Error> read(float* const* planes, int maxFrames, int& frames)
    {
        frames = 0;
        while (!allTracksFinished() && ready() - emitted < maxFrames) {
            if (auto error = pump())
                return error;
        }
        const int count = static_cast<int>(std::clamp<std::int64_t>(ready() - emitted, 0, std::max(maxFrames, 0)));
        for (std::size_t c = 0; c < mix.size(); ++c) {
            auto& plane = mix[c];
            std::copy_n(plane.begin(), count, planes[c]);
            plane.erase(plane.begin(), plane.begin() + count);
        }
        emitted += count;
        frames = count;
        return std::nullopt;
    }

    // The mixed frames that every track has reached (all of them once every track is done).
    std::int64_t ready() const
    {
        std::int64_t limit = end;
        const std::int64_t covered = emitted + static_cast<std::int64_t>(mix.empty() ? 0 : mix[0].size());
        for (const auto& track : tracks) {
            if (!track.finished)
                limit = std::min(limit, track.position.value_or(emitted));
        }
        return std::min(limit, covered);
    }

    // Reads one packet and decodes it; at the end of the source, drains every track.
    std::optional<ns::Error> pump()
    {
        const int rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF)
            return drain();
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source could not be read", rc);
        const int index = trackOfStream[packet->stream_index];
        std::optional<ns::Error> error;
        if (index >= 0 && !tracks[index].finished)
            error = decode(tracks[index], packet.get());
        av_packet_unref(packet.get());
        return error;
    }

    std::optional<ns::Error> drain()
    {
        for (auto& track : tracks) {
            if (track.finished)
                continue;
            if (auto error = decode(track, nullptr))
                return error;
            if (auto error = flushResampler(track))
                return error;
            track.finished = true;
        }
        return std::nullopt;
    }

    bool allTracksFinished() const
    {
        return std::all_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.finished; });
    }

    // Sends a packet (null: the end) and delivers every frame that the decoder gives back. A
    // packet the decoder rejects as damaged is skipped, as a player would.
    std::optional<ns::Error> decode(Track& track, const AVPacket* data)
    {
        int rc = avcodec_send_packet(track.decoder.get(), data);
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
            return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source's audio could not be decoded", rc);
        while ((rc = avcodec_receive_frame(track.decoder.get(), frame.get())) >= 0) {
            auto error = deliver(track, frame.get());
            av_frame_unref(frame.get());
            if (error)
                return error;
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
            return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source's audio could not be decoded", rc);
        return std::nullopt;
    }

    bool needsConversion(const AVFrame& decoded) const
    {
        return decoded.format != AV_SAMPLE_FMT_FLTP || decoded.sample_rate != request.sampleRate
            || av_channel_layout_compare(&decoded.ch_layout, &layout) != 0;
    }

    std::optional<ns::Error> makeResampler(Track& track, const AVFrame& decoded)
    {
        AVChannelLayout inputLayout {};
        if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inputLayout, decoded.ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inputLayout, &decoded.ch_layout);
        SwrContext* raw = nullptr;
        int rc = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLTP, request.sampleRate, &inputLayout,
            static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0, nullptr);
        const bool monoToStereo = inputLayout.nb_channels == 1 && layout.nb_channels == 2;
        av_channel_layout_uninit(&inputLayout);
        track.resampler.reset(raw);
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source's audio cannot be converted", rc);
        if (monoToStereo) {
            // A mono source plays at full level on both sides.
            const double matrix[2] = { 1.0, 1.0 };
            swr_set_matrix(raw, matrix, 1);
        } else {
            // A downmix is scaled so that no output channel can pass full scale (FFmpeg leaves
            // float mixes unscaled): stereo to mono is the average of the two sides, as loud as
            // the source where they agree.
            av_opt_set_double(raw, "rematrix_maxval", 1.0, 0);
        }
        if ((rc = swr_init(raw)) < 0)
            return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source's audio cannot be converted", rc);
        return std::nullopt;
    }

    std::optional<ns::Error> deliver(Track& track, const AVFrame* decoded)
    {
        if (!track.resamplerChecked) {
            track.resamplerChecked = true;
            if (needsConversion(*decoded)) {
                if (auto error = makeResampler(track, *decoded))
                    return error;
            }
        }
        if (!track.position) {
            // The first frame places the track on the stretch's timeline; later ones follow on.
            const std::int64_t pts = decoded->best_effort_timestamp;
            const double seconds = pts == AV_NOPTS_VALUE ? 0.0 : pts * av_q2d(track.stream->time_base) - timelineOrigin;
            track.position = std::llround((seconds - request.startSeconds) * request.sampleRate);
        }
        if (!track.resampler) {
            mixIn(track, reinterpret_cast<const float* const*>(decoded->extended_data), decoded->nb_samples);
            return std::nullopt;
        }
        return resample(track, decoded->extended_data, decoded->nb_samples);
    }

    std::optional<ns::Error> resample(Track& track, const std::uint8_t* const* data, int count)
    {
        const int capacity = swr_get_out_samples(track.resampler.get(), count);
        if (capacity <= 0)
            return std::nullopt;
        ensureScratch(capacity);
        // FFmpeg's signature lacks the inner const; the input is only read.
        const int converted = swr_convert(track.resampler.get(), scratchOutputs.data(), capacity, const_cast<const std::uint8_t**>(data), count);
        if (converted < 0)
            return ffmpeg::mediaError(MediaErrorDecodeFailed, "The source's audio could not be converted", converted);
        mixIn(track, scratchPlanes.data(), converted);
        return std::nullopt;
    }

    std::optional<ns::Error> flushResampler(Track& track)
    {
        if (!track.resampler || !track.position)
            return std::nullopt;
        return resample(track, nullptr, 0);
    }

    void ensureScratch(int samples)
    {
        if (!scratch.empty() && scratch.front().size() >= static_cast<std::size_t>(samples))
            return;
        scratch.assign(mix.size(), std::vector<float>(static_cast<std::size_t>(samples)));
        scratchOutputs.clear();
        scratchPlanes.clear();
        for (auto& plane : scratch) {
            scratchOutputs.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
            scratchPlanes.push_back(plane.data());
        }
    }

    // Adds the samples that fall inside the stretch to the mix, at the track's volume for the
    // source time of each sample.
    void mixIn(Track& track, const float* const* planes, int count)
    {
        const std::int64_t position = *track.position;
        track.position = position + count;
        if (*track.position >= end)
            track.finished = true;
        const std::int64_t first = std::max(position, emitted);
        const std::int64_t last = std::min(position + count, end);
        if (first >= last)
            return;
        const std::size_t needed = static_cast<std::size_t>(last - emitted);
        for (auto& plane : mix) {
            if (plane.size() < needed)
                plane.resize(needed, 0.0f);
        }
        const auto length = static_cast<std::size_t>(last - first);
        const auto in = static_cast<std::size_t>(first - position);
        const auto out = static_cast<std::size_t>(first - emitted);
        gains.assign(length, 1.0f);
        if (track.volume) {
            const double rate = request.sampleRate;
            track.volume->volumesAtSeconds(request.startSeconds + static_cast<double>(first) / rate, rate, gains);
        }
        for (std::size_t c = 0; c < mix.size(); ++c) {
            float* target = mix[c].data() + out;
            const float* source = planes[c] + in;
            for (std::size_t n = 0; n < length; ++n)
                target[n] += gains[n] * source[n];
        }
    }

    AudioDecoderRequest request;
    AVChannelLayout layout {};
    ffmpeg::InputContext input;
    std::vector<Track> tracks;
    std::vector<int> trackOfStream; // source stream index -> index in tracks, or -1
    double timelineOrigin = 0.0; // container time of the source's time zero, in seconds
    std::int64_t end = kNoEnd; // frames in the stretch
    ffmpeg::Frame frame;
    ffmpeg::Packet packet;
    std::vector<std::vector<float>> mix; // per channel: mixed samples from `emitted` on
    std::vector<std::vector<float>> scratch; // per channel: resampler output
    std::vector<std::uint8_t*> scratchOutputs; // the planes of scratch, as the resampler writes them
    std::vector<const float*> scratchPlanes; // the same, as the mix reads them
    std::vector<float> gains; // a track's volume for each sample being mixed in
    std::int64_t emitted = 0; // frames delivered by read()
};

AudioDecoder::AudioDecoder(AudioDecoderRequest request)
    : m_state(std::make_unique<State>(std::move(request)))
{
}

AudioDecoder::~AudioDecoder() = default;

std::optional<ns::Error> AudioDecoder::open()
{
    return m_state->open();
}

std::optional<ns::Error> AudioDecoder::read(float* const* planes, int maxFrames, int& frames)
{
    return m_state->read(planes, maxFrames, frames);
}

}
