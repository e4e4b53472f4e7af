#include "platform/media/FFmpeg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "platform/foundation/Data.h"
#include "platform/foundation/Log.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MPEGAudio.h"

namespace av::ffmpeg {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

ns::Error mediaError(MediaErrorCode code, std::string_view what, int ffmpegCode)
{
    return av::mediaError(code, fmt::format("{} ({})", what, errorText(ffmpegCode)));
}

double startSeconds(const AVFormatContext& input)
{
    return input.start_time != AV_NOPTS_VALUE ? static_cast<double>(input.start_time) / AV_TIME_BASE : 0.0;
}

namespace {

void logCallback(void* avcl, int level, const char* format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        ns::log("FFmpeg: " + text);
}

// The ID3v2 tags at the start of a file. FFmpeg would read them whole on every open, pictures
// of any size included, for metadata that the tag readers give: it is told to start after them.
std::int64_t leadingID3v2Length(const std::string& hostPath)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(hostPath.c_str(), "rb"), &std::fclose);
    std::int64_t length = 0;
    std::uint8_t header[10];
    while (file && ::fseeko(file.get(), length, SEEK_SET) == 0 && std::fread(header, 1, sizeof header, file.get()) == sizeof header) {
        const std::size_t tag = id3v2TagLength(header);
        if (tag == 0)
            break;
        length += static_cast<std::int64_t>(tag);
    }
    return length;
}

struct PacketPlace {
    std::int64_t offset = 0; // in the file
    std::int64_t timestamp = 0;
};

// The next packet of a stream; none when the input ends first.
std::optional<PacketPlace> nextPacketOf(AVFormatContext& input, int stream)
{
    const auto packet = makePacket();
    while (packet && av_read_frame(&input, packet.get()) >= 0) {
        const bool found = packet->stream_index == stream;
        const PacketPlace place { packet->pos, packet->dts };
        av_packet_unref(packet.get());
        if (found)
            return place;
    }
    return std::nullopt;
}

// FFmpeg's MP3 demuxer seeks exactly only by reading every frame from the last place it knows
// (the beginning, after opening), which grows with the distance: tens of milliseconds an hour
// into a file. For a stream of constant bit rate the frame at the target is placed by the bit
// rate instead, and an index entry there (the frame's offset, and its timestamp counted on from
// the first packet's) lets the seek land on it at once. For an input just opened: its next
// packet is the first.
void indexConstantBitRateFrame(AVFormatContext& input, std::int64_t timestamp)
{
    if (std::strcmp(input.iformat->name, "mp3") != 0 || !input.url)
        return;
    const int index = av_find_best_stream(&input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return;
    const auto file = ns::Data::dataWithContentsOfFile(input.url);
    const auto info = file ? mpegaudio::analyze(file->span(), mpegaudio::Scan::None) : std::nullopt;
    if (!info || !info->constantBitRate)
        return;
    const AVStream& stream = *input.streams[index];
    const mpegaudio::FrameHeader& header = info->firstFrame;
    const AVRational base = stream.time_base;
    const std::int64_t frameTicks = av_rescale_q(header.samplesPerFrame, AVRational { 1, header.sampleRate }, base);
    if (frameTicks <= 0 || frameTicks * base.num * header.sampleRate != std::int64_t { header.samplesPerFrame } * base.den)
        return; // a frame is no whole number of ticks: timestamps counted on would drift
    const auto first = nextPacketOf(input, index);
    if (!first || first->timestamp == AV_NOPTS_VALUE || static_cast<std::uint64_t>(first->offset) != info->audioOffset())
        return;
    const std::int64_t firstTimestamp = first->timestamp;
    // The target as the seek converts it.
    const std::int64_t target = av_rescale(timestamp, base.den, std::int64_t { AV_TIME_BASE } * base.num);
    if (target <= firstTimestamp)
        return;
    const std::int64_t frames = (target - firstTimestamp) / frameTicks;
    if (const auto offset = mpegaudio::constantBitRateFrameOffset(file->span(), *info, static_cast<std::uint64_t>(frames)))
        av_add_index_entry(input.streams[index], static_cast<std::int64_t>(*offset), firstTimestamp + frames * frameTicks, 0, 0, AVINDEX_KEYFRAME);
}

}

int seekBefore(AVFormatContext& input, std::int64_t timestamp)
{
    indexConstantBitRateFrame(input, timestamp);
    return avformat_seek_file(&input, -1, std::numeric_limits<std::int64_t>::min(), timestamp, timestamp, 0);
}

void installLogRouting()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logCallback); });
}

void configureAACEncoder(AVCodecContext& encoder, int sampleRate, int channels, std::int64_t bitRate)
{
    encoder.sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder.sample_rate = sampleRate;
    av_channel_layout_default(&encoder.ch_layout, channels);
    encoder.bit_rate = bitRate;
    encoder.profile = FF_PROFILE_AAC_LOW;
    encoder.time_base = AVRational { 1, sampleRate };
}

InputContext openInput(const std::string& hostPath, int* error, const InputOptions& options)
{
    installLogRouting();
    const AVInputFormat* format = options.format ? av_find_input_format(options.format) : nullptr;
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "protocol_whitelist", "file", 0);
    if (const auto tags = leadingID3v2Length(hostPath))
        av_dict_set_int(&settings, "skip_initial_bytes", tags, 0);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, hostPath.c_str(), format, &settings);
    av_dict_free(&settings);
    if (rc < 0) {
        if (error)
            *error = rc;
        return nullptr;
    }
    InputContext context(raw);
    rc = options.findStreamInfo ? avformat_find_stream_info(context.get(), nullptr) : 0;
    if (rc < 0) {
        if (error)
            *error = rc;
        return nullptr;
    }
    if (error)
        *error = 0;
    return context;
}

}
