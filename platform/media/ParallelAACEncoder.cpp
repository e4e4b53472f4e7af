#include "platform/media/ParallelAACEncoder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/media/AACWindow.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"

namespace av {

namespace {

using Settings = ParallelAACEncoder::Settings;

// Samples per AAC frame.
constexpr std::int64_t kFrameSize = 1024;
// Frames that an encoder runs ahead of its segment. Its window decisions follow the audio within
// a frame or two, but its rate control and its psychoacoustic model's bit demand settle over tens
// of frames: an encoder started cold gives frames some 10 dB worse (in SNR) for 15 to 40 frames.
// With 8 frames ahead, a seam shows as a dip of 7 to 10 dB after it; with 16 or 32, such dips
// still come 18 to 35 frames after an encoder's start now and then; with 48, none was seen.
constexpr std::int64_t kLeadInFrames = 48;
// Frames from a segment's nominal start among which the seam with the segment before is chosen.
constexpr std::int64_t kSeamSearchFrames = 8;
// A segment's length in frames: long enough that the frames encoded twice stay a small share,
// short enough that a few segments of samples are little memory.
constexpr std::int64_t kMinSegmentFrames = 64;
constexpr std::int64_t kMaxSegmentFrames = 256;
static_assert(kMinSegmentFrames > kLeadInFrames + kSeamSearchFrames + 2, "only neighbouring segments share samples");

// Frames read from the source at a time.
constexpr std::int64_t kReadFrames = 4 * kFrameSize;
// How often the calling thread looks at the cancellation while the encoders work.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Packet k holds the frame that decodes to the samples [(k - 1) * 1024, k * 1024): packet 0
// is the encoder's priming.
std::int64_t packetIndex(const AVPacket& packet) { return packet.pts / kFrameSize + 1; }

std::optional<ns::Error> openEncoder(const Settings& settings, ffmpeg::CodecContext& encoder)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return mediaError(MediaErrorExportFailed, "No AAC encoder is available.");
    encoder.reset(avcodec_alloc_context3(codec));
    if (!encoder)
        return mediaError(MediaErrorUnknown, "Out of memory.");
    ffmpeg::configureAACEncoder(*encoder, settings.sampleRate, settings.channels, settings.bitRate);
    if (settings.globalHeader)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(encoder.get(), codec, nullptr);
    if (rc < 0)
        return ffmpeg::mediaError(MediaErrorExportFailed, "The AAC encoder could not be opened", rc);
    return std::nullopt;
}

int threadCount(const Settings& settings)
{
    const int wanted = settings.threads > 0 ? settings.threads : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(wanted, 1, ParallelAACEncoder::kMaxThreads);
}

// One stretch of the audio and its encoding. The calling thread fills `samples`, then hands the
// segment to an encoding thread, which alone touches it until it sets `encoded`.
struct Segment {
    std::int64_t firstPacket = 0; // where its part begins: the seam with the segment before is chosen from here
    std::int64_t partPackets = 0; // the length of its part, but for the last segment
    std::int64_t inputStart = 0; // its first sample
    std::int64_t inputEnd = 0; // the end of its samples unless the audio ends first
    std::vector<std::vector<float>> samples; // per channel, from inputStart
    bool last = false; // its samples run to the end of the audio: its encoder is drained
    bool dispatched = false; // calling thread only
    bool encoded = false; // guarded by Shared::lock

    // Written by the encoding thread.
    std::vector<ffmpeg::Packet> packets; // in order, from packet firstPacket - 1 (or 0) on
    std::optional<ns::Error> error;

    // The packet of that index, if this segment made it.
    const AVPacket* packet(std::int64_t index) const
    {
        if (packets.empty())
            return nullptr;
        const std::int64_t at = index - packetIndex(*packets.front());
        return at >= 0 && at < static_cast<std::int64_t>(packets.size()) ? packets[static_cast<std::size_t>(at)].get() : nullptr;
    }
};

// What the calling thread and the encoding threads share.
struct Shared {
    explicit Shared(const Settings& s)
        : settings(s)
    {
    }

    const Settings settings;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Segment>> queue; // guarded by lock: segments waiting for an encoder
    std::uint64_t encodings = 0; // guarded by lock: segments whose encoding has ended
    bool stop = false; // guarded by lock
    std::atomic<bool> stopping { false }; // the same, read between frames
    std::atomic<std::int64_t> samplesDone { 0 }; // of the segments' own parts, for the progress
};

class SegmentEncoder {
public:
    SegmentEncoder(Shared& shared, Segment& segment)
        : m_shared(shared)
        , m_segment(segment)
    {
    }

    std::optional<ns::Error> run()
    {
        if (auto error = open())
            return error;
        const auto count = static_cast<std::int64_t>(m_segment.samples.front().size());
        for (std::int64_t offset = 0; offset < count; offset += kFrameSize) {
            if (m_shared.stopping)
                return std::nullopt;
            const auto length = static_cast<int>(std::min(kFrameSize, count - offset));
            if (auto error = fill(offset, length))
                return error;
            if (auto error = encode(m_frame.get()))
                return error;
            countProgress(m_segment.inputStart + offset, length);
        }
        m_segment.samples = {};
        return m_segment.last ? encode(nullptr) : std::nullopt;
    }

private:
    std::optional<ns::Error> open()
    {
        if (auto error = openEncoder(m_shared.settings, m_encoder))
            return error;
        m_frame = ffmpeg::makeFrame();
        m_packet = ffmpeg::makePacket();
        if (!m_frame || !m_packet)
            return mediaError(MediaErrorUnknown, "Out of memory.");
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = m_encoder->sample_rate;
        m_frame->nb_samples = static_cast<int>(kFrameSize);
        av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout);
        const int rc = av_frame_get_buffer(m_frame.get(), 0);
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorUnknown, "Out of memory", rc);
        return std::nullopt;
    }

    // The frame at `offset` of the segment's samples; the encoder may still hold the last one.
    std::optional<ns::Error> fill(std::int64_t offset, int length)
    {
        const int rc = av_frame_make_writable(m_frame.get());
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorUnknown, "Out of memory", rc);
        m_frame->nb_samples = length;
        m_frame->pts = m_segment.inputStart + offset;
        for (std::size_t c = 0; c < m_segment.samples.size(); ++c)
            std::copy_n(m_segment.samples[c].data() + offset, length, reinterpret_cast<float*>(m_frame->extended_data[c]));
        return std::nullopt;
    }

    // Sends a frame (null: the end) and keeps the packets from the one before the segment's part on.
    std::optional<ns::Error> encode(const AVFrame* frame)
    {
        int rc = avcodec_send_frame(m_encoder.get(), frame);
        if (rc < 0)
            return ffmpeg::mediaError(MediaErrorExportFailed, "The audio could not be encoded", rc);
        while ((rc = avcodec_receive_packet(m_encoder.get(), m_packet.get())) >= 0) {
            if (packetIndex(*m_packet) < m_segment.firstPacket - 1) {
                av_packet_unref(m_packet.get());
                continue;
            }
            auto kept = ffmpeg::makePacket();
            if (!kept)
                return mediaError(MediaErrorUnknown, "Out of memory.");
            av_packet_move_ref(kept.get(), m_packet.get());
            m_segment.packets.push_back(std::move(kept));
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            return ffmpeg::mediaError(MediaErrorExportFailed, "The audio could not be encoded", rc);
        return std::nullopt;
    }

    void countProgress(std::int64_t sample, int length)
    {
        const std::int64_t frame = sample / kFrameSize;
        const bool inPart = frame >= m_segment.firstPacket
            && (m_segment.last || frame < m_segment.firstPacket + m_segment.partPackets);
        if (inPart)
            m_shared.samplesDone += length;
    }

    Shared& m_shared;
    Segment& m_segment;
    ffmpeg::CodecContext m_encoder;
    ffmpeg::Frame m_frame;
    ffmpeg::Packet m_packet;
};

// An encoding thread: takes segments from the queue until told to stop.
void encodeSegments(const std::shared_ptr<Shared>& shared)
{
    for (;;) {
        std::shared_ptr<Segment> segment;
        {
            std::unique_lock lock(shared->lock);
            shared->changed.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
            if (shared->stop)
                return;
            segment = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        segment->error = SegmentEncoder(*shared, *segment).run();
        {
            std::lock_guard lock(shared->lock);
            segment->encoded = true;
            ++shared->encodings;
        }
        shared->changed.notify_all();
    }
}

// The calling thread's side: reads the source into segments, hands them to the encoding
// threads, and writes their packets in order, joined at the seams.
class Coordinator {
public:
    Coordinator(const Settings& settings, const ParallelAACEncoder::Source& source, const ParallelAACEncoder::Sink& sink,
        const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
        : m_shared(std::make_shared<Shared>(settings))
        , m_source(source)
        , m_sink(sink)
        , m_cancelled(cancelled)
        , m_onProgress(onProgress)
        , m_threads(threadCount(settings))
        , m_segmentPackets(segmentPackets(settings, m_threads))
        , m_maxSegments(static_cast<std::size_t>(m_threads) + 2)
    {
    }

    ~Coordinator() { stopThreads(); }
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    ParallelAACEncoder::Result run()
    {
        if (auto error = startThreads())
            return { error, 0, {} };
        m_scratch.assign(static_cast<std::size_t>(m_shared->settings.channels), std::vector<float>(kReadFrames));
        while (!m_finished) {
            if (m_cancelled)
                return { mediaError(MediaErrorUnknown, "The encoding was cancelled."), m_position, {} };
            if (auto error = writeEncoded())
                return { error, m_position, {} };
            if (m_finished)
                break;
            if (canRead()) {
                if (auto error = read())
                    return { error, m_position, {} };
            } else {
                waitForEncoders();
            }
            reportProgress();
        }
        return { std::nullopt, m_position, m_seams };
    }

private:
    static std::int64_t segmentPackets(const Settings& settings, int threads)
    {
        if (!settings.expectedFrames)
            return kMaxSegmentFrames;
        const std::int64_t packets = *settings.expectedFrames / kFrameSize + 2;
        return std::clamp((packets + threads - 1) / threads, kMinSegmentFrames, kMaxSegmentFrames);
    }

    std::optional<ns::Error> startThreads()
    {
        int count = m_threads;
        if (m_shared->settings.expectedFrames) {
            const std::int64_t packets = *m_shared->settings.expectedFrames / kFrameSize + 2;
            const std::int64_t segments = (packets + m_segmentPackets - 1) / m_segmentPackets;
            count = static_cast<int>(std::clamp<std::int64_t>(segments, 1, m_threads));
        }
        try {
            for (int i = 0; i < count; ++i)
                m_workers.emplace_back([shared = m_shared] { encodeSegments(shared); });
        } catch (const std::system_error&) {
            if (m_workers.empty())
                return mediaError(MediaErrorUnknown, "No thread could be started for the encoding.");
        }
        return std::nullopt;
    }

    void stopThreads()
    {
        {
            std::lock_guard lock(m_shared->lock);
            m_shared->stop = true;
        }
        m_shared->stopping = true;
        m_shared->changed.notify_all();
        for (auto& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    std::int64_t inputStartOf(std::int64_t segment) const
    {
        return std::max<std::int64_t>(0, segment * m_segmentPackets - kLeadInFrames - 1) * kFrameSize;
    }

    bool needsNewSegment() const { return m_position >= inputStartOf(m_created); }

    bool canRead() const
    {
        if (m_sourceEnded)
            return false;
        return !needsNewSegment() || m_segments.size() < m_maxSegments;
    }

    void createSegment()
    {
        auto segment = std::make_shared<Segment>();
        segment->firstPacket = m_created * m_segmentPackets;
        segment->partPackets = m_segmentPackets;
        segment->inputStart = inputStartOf(m_created);
        segment->inputEnd = (segment->firstPacket + m_segmentPackets + kSeamSearchFrames + 1) * kFrameSize;
        segment->samples.assign(static_cast<std::size_t>(m_shared->settings.channels), {});
        for (auto& plane : segment->samples)
            plane.reserve(static_cast<std::size_t>(segment->inputEnd - segment->inputStart));
        m_segments.push_back(std::move(segment));
        ++m_created;
    }

    // The first segment still being filled (there is one while the source has not ended).
    std::shared_ptr<Segment> filling() const
    {
        const auto it = std::find_if(m_segments.begin(), m_segments.end(), [](const auto& s) { return !s->dispatched; });
        return it == m_segments.end() ? nullptr : *it;
    }

    // Reads up to the next place where a segment begins or is complete, and hands over the
    // segment that is complete; at the end of the source, the segment being filled is the last.
    std::optional<ns::Error> read()
    {
        if (needsNewSegment())
            createSegment();
        const auto first = filling();
        const std::int64_t wanted = std::min({ m_position + kReadFrames, inputStartOf(m_created), first->inputEnd }) - m_position;
        std::vector<float*> planes;
        for (auto& plane : m_scratch)
            planes.push_back(plane.data());
        int count = 0;
        if (auto error = m_source(planes.data(), static_cast<int>(wanted), count))
            return error;
        for (const auto& segment : m_segments) {
            if (segment->dispatched)
                continue;
            const auto taken = static_cast<std::ptrdiff_t>(std::min<std::int64_t>(count, segment->inputEnd - m_position));
            for (std::size_t c = 0; c < m_scratch.size(); ++c)
                segment->samples[c].insert(segment->samples[c].end(), m_scratch[c].begin(), m_scratch[c].begin() + taken);
        }
        m_position += count;
        if (count < wanted)
            endOfSource(first);
        else if (m_position == first->inputEnd)
            dispatch(first);
        return std::nullopt;
    }

    // The segment being filled runs to the end (its encoder is drained); those after it go.
    void endOfSource(const std::shared_ptr<Segment>& last)
    {
        m_sourceEnded = true;
        while (m_segments.back() != last)
            m_segments.pop_back();
        last->last = true;
        dispatch(last);
    }

    void dispatch(const std::shared_ptr<Segment>& segment)
    {
        segment->dispatched = true;
        {
            std::lock_guard lock(m_shared->lock);
            m_shared->queue.push_back(segment);
        }
        m_shared->changed.notify_one();
    }

    bool isEncoded(const Segment& segment) const
    {
        if (!segment.dispatched)
            return false;
        std::lock_guard lock(m_shared->lock);
        return segment.encoded;
    }

    // Writes every segment whose end is settled: the last one, or one whose successor is
    // encoded too, so that the seam between them can be chosen.
    std::optional<ns::Error> writeEncoded()
    {
        {
            std::lock_guard lock(m_shared->lock);
            m_encodingsSeen = m_shared->encodings;
        }
        while (!m_segments.empty()) {
            const Segment& current = *m_segments.front();
            if (!isEncoded(current))
                return std::nullopt;
            if (current.error)
                return current.error;
            std::int64_t end = std::numeric_limits<std::int64_t>::max();
            if (!current.last) {
                if (m_segments.size() < 2 || !isEncoded(*m_segments[1]))
                    return std::nullopt;
                if (m_segments[1]->error)
                    return m_segments[1]->error;
                end = seam(current, *m_segments[1]);
                m_seams.push_back(end);
            }
            if (auto error = write(current, end))
                return error;
            m_writeFrom = end;
            m_finished = current.last;
            m_segments.pop_front();
        }
        return std::nullopt;
    }

    // The first packet to take from `next`: among the frames at and after its part's start, the
    // first where the frame before was given the same long window by both encoders; else the
    // first where it was given the same window; else the part's start.
    static std::int64_t seam(const Segment& current, const Segment& next)
    {
        std::optional<std::int64_t> sameWindow;
        for (std::int64_t index = next.firstPacket; index < next.firstPacket + kSeamSearchFrames; ++index) {
            const AVPacket* before = current.packet(index - 1);
            const AVPacket* after = next.packet(index - 1);
            if (!before || !after || !next.packet(index))
                continue;
            const auto window = aac::windowOf({ before->data, static_cast<std::size_t>(before->size) });
            if (!window || window != aac::windowOf({ after->data, static_cast<std::size_t>(after->size) }))
                continue;
            if (window->sequence == aac::WindowSequence::OnlyLong)
                return index;
            if (!sameWindow)
                sameWindow = index;
        }
        return sameWindow.value_or(next.firstPacket);
    }

    std::optional<ns::Error> write(const Segment& segment, std::int64_t end)
    {
        for (const auto& packet : segment.packets) {
            const std::int64_t index = packetIndex(*packet);
            if (index < m_writeFrom)
                continue;
            if (index >= end)
                break;
            if (auto error = m_sink(*packet))
                return error;
        }
        return std::nullopt;
    }

    // Until an encoding ends that writeEncoded() has not seen, or it is time to look at the cancellation.
    void waitForEncoders()
    {
        std::unique_lock lock(m_shared->lock);
        m_shared->changed.wait_for(lock, kPollInterval, [&] { return m_shared->encodings != m_encodingsSeen; });
    }

    void reportProgress() const
    {
        const auto& expected = m_shared->settings.expectedFrames;
        if (!m_onProgress || !expected || *expected <= 0)
            return;
        const double done = static_cast<double>(m_shared->samplesDone) / static_cast<double>(*expected);
        m_onProgress(static_cast<float>(std::min(1.0, done)));
    }

    std::shared_ptr<Shared> m_shared;
    const ParallelAACEncoder::Source& m_source;
    const ParallelAACEncoder::Sink& m_sink;
    const std::atomic<bool>& m_cancelled;
    const std::function<void(float)>& m_onProgress;
    const int m_threads;
    const std::int64_t m_segmentPackets;
    const std::size_t m_maxSegments; // created and not yet written
    std::vector<std::thread> m_workers;

    std::deque<std::shared_ptr<Segment>> m_segments; // created and not yet written, in order
    std::vector<std::vector<float>> m_scratch; // per channel: what the source gave last
    std::int64_t m_created = 0; // segments made so far
    std::int64_t m_position = 0; // the next sample to read
    std::int64_t m_writeFrom = 0; // the first packet of the next segment to write
    std::uint64_t m_encodingsSeen = 0;
    std::vector<std::int64_t> m_seams;
    bool m_sourceEnded = false;
    bool m_finished = false;
};

}

std::optional<ns::Error> ParallelAACEncoder::codecParameters(const Settings& settings, AVCodecParameters& parameters)
{
    ffmpeg::CodecContext encoder;
    if (auto error = openEncoder(settings, encoder))
        return error;
    const int rc = avcodec_parameters_from_context(&parameters, encoder.get());
    if (rc < 0)
        return ffmpeg::mediaError(MediaErrorExportFailed, "The output stream could not be set up", rc);
    return std::nullopt;
}

ParallelAACEncoder::Result ParallelAACEncoder::run(const Settings& settings, const Source& source, const Sink& sink,
    const std::atomic<bool>& cancelled, const std::function<void(float)>& onProgress)
{
    ffmpeg::installLogRouting();
    return Coordinator(settings, source, sink, cancelled, onProgress).run();
}

}
