/*
 * Recognises a media file by its leading bytes, then serves its metadata and tracks. open() reads
 * the whole file and picks a Kind with recognise(), or returns a Problem; inside a live
 * SharedOpening scope on the same thread, it hands back a source already opened for that path.
 * Metadata is read once: from ID3v2 tags for MPEG and ADTS audio, from MP4 boxes for MPEG-4, and
 * otherwise from FFmpeg's generic tags mapped to common keys. tracks() opens FFmpeg with the
 * demuxer that matches the Kind. For MPEG audio it computes the duration from the frame count
 * instead of taking FFmpeg's.
 */
#include "platform/media/MediaSource.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/media/FFmpeg.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MP4Boxes.h"
#include "platform/media/MP4Metadata.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/AssetTrack.h"

namespace av {

namespace {

using Span = std::span<const std::uint8_t>;

bool startsWith(Span bytes, std::size_t offset, std::string_view text)
{
    return offset + text.size() <= bytes.size()
        && std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), text.size()) == text;
}

// Adds up back-to-back ID3v2 tags from the start. The sum can exceed the file's size when the last
// tag claims more bytes than remain, and recognise() then reports the file as Damaged.
std::size_t leadingTagsLength(Span file)
{
    std::size_t at = 0;
    while (std::size_t length = id3v2TagLength(file.subspan(std::min(at, file.size()))))
        at += length;
    return at;
}

// Two ADTS (raw AAC) frames in a row at `at`.
bool isADTS(Span file, std::size_t at)
{
    // The 0xF6 mask keeps the 12 sync bits and the two layer bits, which must be zero, and ignores
    // the version and protection bits. A file that ends right after the first frame passes.
    for (int frame = 0; frame < 2; ++frame) {
        if (at + 7 > file.size() || file[at] != 0xFF || (file[at + 1] & 0xF6) != 0xF0)
            return false;
        // The frame length is a 13-bit value spread over three bytes; for example, bytes 0x01,
        // 0x80, 0x20 give 2048 + 1024 + 1 = 3073. A length under 7, the header's own size, is
        // rejected.
        const std::size_t length = ((file[at + 3] & 3u) << 11) | (file[at + 4] << 3) | (file[at + 5] >> 5);
        if (length < 7)
            return false;
        at += length;
        if (at == file.size())
            return true;
    }
    return true;
}

bool isMovieBoxType(Span file)
{
    constexpr std::array<std::string_view, 7> kTypes = { "ftyp", "moov", "mdat", "free", "skip", "wide", "pnot" };
    for (auto type : kTypes) {
        if (startsWith(file, 4, type))
            return true;
    }
    return false;
}

// A movie file needs a whole movie box.
bool hasReadableMovie(Span file)
{
    // Only the first moov box counts, and its payload must parse as complete boxes. A cut movie
    // box, or no moov box at all, makes recognise() report the file as Damaged.
    for (const auto& box : mp4::parseBoxes(file).boxes) {
        if (box.type == "moov")
            return mp4::parseBoxes(mp4::payloadOf(file, box)).complete;
    }
    return false;
}

std::variant<MediaSource::Kind, MediaSource::Problem> recognise(Span file)
{
    using Kind = MediaSource::Kind;
    using Problem = MediaSource::Problem;
    if (file.empty())
        return Problem::NotMedia;
    // A movie box type at offset 4 commits the file to MPEG-4: without a readable movie it is
    // Damaged, and no other format is tried.
    if (isMovieBoxType(file))
        return hasReadableMovie(file) ? std::variant<Kind, Problem>(Kind::MPEG4) : Problem::Damaged;
    if ((startsWith(file, 0, "RIFF") || startsWith(file, 0, "RF64")) && startsWith(file, 8, "WAVE"))
        return Kind::WAVE;
    if (startsWith(file, 0, "FORM") && (startsWith(file, 8, "AIFF") || startsWith(file, 8, "AIFC")))
        return Kind::AIFF;
    if (startsWith(file, 0, "caff"))
        return Kind::CAF;
    if (startsWith(file, 0, "fLaC"))
        return Kind::FLAC;
    if (startsWith(file, 0, "#!AMR"))
        return Kind::AMR;
    if (file.size() >= 4 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0xBA)
        return Kind::MPEGProgram;
    // ADTS and MPEG audio are looked for past any ID3v2 tags. MPEG audio, the loosest test because
    // it searches for frames, comes last.
    const std::size_t tags = leadingTagsLength(file);
    if (tags > file.size())
        return Problem::Damaged; // a tag that runs past the end: the file was cut inside it
    if (isADTS(file, tags))
        return Kind::ADTS;
    if (mpegaudio::analyze(file, mpegaudio::Scan::None))
        return Kind::MPEGAudio;
    return Problem::NotMedia;
}

std::string mediaTypeOf(const AVStream& stream)
{
    // Cover art exposed as an attached-picture stream gets no type, so tracks() skips it.
    if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC)
        return {};
    switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        return std::string(AVMediaTypeAudio);
    case AVMEDIA_TYPE_VIDEO:
        return std::string(AVMediaTypeVideo);
    case AVMEDIA_TYPE_SUBTITLE:
        return std::string(AVMediaTypeSubtitle);
    default:
        return {};
    }
}

// FFmpeg's packet probe runs only when the headers leave gaps: no streams, a stream of unknown
// type, or audio without a sample rate.
bool needsStreamInfo(const AVFormatContext& context)
{
    if (context.nb_streams == 0)
        return true;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVCodecParameters& p = *context.streams[i]->codecpar;
        if (p.codec_type == AVMEDIA_TYPE_UNKNOWN || (p.codec_type == AVMEDIA_TYPE_AUDIO && p.sample_rate <= 0))
            return true;
    }
    return false;
}

// Uses the stream's duration first, else the container's in AV_TIME_BASE units, else zero;
// non-positive values count as unknown. For example, 441000 in a 1/44100 time base at timescale
// 600 gives 6000, which is ten seconds.
Time durationOf(const AVFormatContext& context, const AVStream& stream, std::int32_t timescale)
{
    const AVRational target { 1, timescale };
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return Time::make(av_rescale_q(stream.duration, stream.time_base, target), timescale);
    if (context.duration != AV_NOPTS_VALUE && context.duration > 0)
        return Time::make(av_rescale_q(context.duration, AVRational { 1, AV_TIME_BASE }, target), timescale);
    return Time::zero();
}

// The demuxer for what we recognised, so that FFmpeg reads the file as that and nothing else.
const char* demuxerOf(MediaSource::Kind kind)
{
    using Kind = MediaSource::Kind;
    switch (kind) {
    case Kind::MPEGAudio:
        return "mp3";
    case Kind::MPEG4:
        return "mov";
    case Kind::WAVE:
        return "wav";
    case Kind::AIFF:
        return "aiff";
    case Kind::CAF:
        return "caf";
    case Kind::FLAC:
        return "flac";
    case Kind::ADTS:
        return "aac";
    case Kind::AMR:
        return "amr";
    case Kind::MPEGProgram:
        return "mpeg";
    }
    return nullptr;
}

bool equalIgnoringASCIICase(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal also compares lengths, so only whole names match. tolower gets
    // unsigned char values so it stays defined for bytes above 127.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// FFmpeg's generic tag names and the common keys they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kFFmpegCommonKeys = { {
    { "title", AVMetadataCommonKeyTitle },
    { "artist", AVMetadataCommonKeyArtist },
    { "album", AVMetadataCommonKeyAlbumName },
    { "composer", AVMetadataCommonKeyCreator },
    { "genre", AVMetadataCommonKeyType },
    { "date", AVMetadataCommonKeyCreationDate },
    { "comment", AVMetadataCommonKeyDescription },
    { "copyright", AVMetadataCommonKeyCopyrights },
    { "encoder", AVMetadataCommonKeySoftware },
    { "publisher", AVMetadataCommonKeyPublisher },
    { "language", AVMetadataCommonKeyLanguage },
} };

}

namespace {

// Points to the innermost live scope on this thread; each scope keeps the one it replaced in
// m_outer, so the scopes form a stack.
thread_local MediaSource::SharedOpening* t_sharedOpening = nullptr;

}

MediaSource::SharedOpening::SharedOpening()
    : m_outer(t_sharedOpening)
{
    // This scope stays innermost until its destructor restores m_outer, so scopes must end in the
    // reverse order of their creation, as automatic objects do.
    t_sharedOpening = this;
}

MediaSource::SharedOpening::~SharedOpening()
{
    t_sharedOpening = m_outer;
}

std::variant<std::shared_ptr<const MediaSource>, MediaSource::Problem> MediaSource::open(const std::filesystem::path& hostPath)
{
    // Any live scope, innermost first, may already hold a source for this path. Paths compare as
    // spelled, so two spellings of one file open it twice.
    for (auto* scope = t_sharedOpening; scope; scope = scope->m_outer) {
        for (const auto& source : scope->m_sources) {
            if (source->hostPath() == hostPath)
                return source;
        }
    }
    // The error_code overload doesn't throw. A failed lookup gives a status that exists() rejects,
    // so it ends as NotFound.
    std::error_code error;
    const auto status = std::filesystem::status(hostPath, error);
    if (!std::filesystem::exists(status))
        return Problem::NotFound;
    if (!std::filesystem::is_regular_file(status))
        return Problem::NotRegularFile;
    auto data = ns::Data::dataWithContentsOfFile(hostPath);
    if (!data)
        return Problem::Unreadable;
    auto kind = recognise(data->span());
    if (auto* problem = std::get_if<Problem>(&kind))
        return *problem;
    auto source = std::shared_ptr<const MediaSource>(new MediaSource(hostPath, std::move(*data), std::get<Kind>(kind)));
    // Only the innermost scope keeps the new source, so the source is dropped when that scope
    // ends, even inside a live outer scope.
    if (t_sharedOpening)
        t_sharedOpening->m_sources.push_back(source);
    return source;
}

MetadataItems MediaSource::metadata() const
{
    // The items are immutable: handing the same ones to every reader is safe on any thread.
    std::call_once(m_metadataRead, [this] { m_metadata = readMetadata(); });
    return m_metadata;
}

MetadataItems MediaSource::readMetadata() const
{
    switch (m_kind) {
    case Kind::MPEGAudio:
    case Kind::ADTS: {
        MetadataItems items;
        Span file = bytes();
        // Appends the items of consecutive ID3v2 tags from the start of the file, in order; a tag
        // longer than what remains is parsed on the bytes left.
        while (std::size_t length = id3v2TagLength(file)) {
            for (auto& item : parseID3v2(file.first(std::min(length, file.size()))))
                items.push_back(std::move(item));
            file = file.subspan(std::min(length, file.size()));
        }
        return items;
    }
    case Kind::MPEG4:
        return mp4::readMetadata(bytes());
    default:
        return metadataFromFFmpeg();
    }
}

MetadataItems MediaSource::metadataFromFFmpeg() const
{
    MetadataItems items;
    auto input = ffmpeg::openInput(m_hostPath.string(), nullptr, { false, demuxerOf(m_kind) });
    if (!input)
        return items;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches any entry, and passing the previous entry
    // resumes after it, so each tag is visited once.
    while ((entry = av_dict_get(input->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        // Tag names come as their files spell them: a Vorbis comment's name may be in any case.
        for (const auto& [name, commonKey] : kFFmpegCommonKeys) {
            // Names outside the table are dropped; a match becomes a common-key item with the
            // value as UTF-8 text.
            if (!equalIgnoringASCIICase(name, entry->key))
                continue;
            MetadataItem::Properties p;
            p.keySpace = std::string(AVMetadataKeySpaceCommon);
            p.key = ns::Value(std::string(commonKey));
            p.value = ns::Value(std::string(entry->value));
            p.dataType = std::string(kMetadataBaseDataTypeUTF8);
            items.push_back(MetadataItem::itemWithProperties(std::move(p)));
        }
    }
    return items;
}

std::optional<mpegaudio::StreamInfo> MediaSource::mpegAudio(mpegaudio::Scan scan) const
{
    if (m_kind != Kind::MPEGAudio)
        return std::nullopt;
    return mpegaudio::analyze(bytes(), scan);
}

std::variant<std::vector<MediaSource::Track>, MediaSource::Problem> MediaSource::tracks(bool precise) const
{
    auto input = ffmpeg::openInput(m_hostPath.string(), nullptr, { false, demuxerOf(m_kind) });
    if (!input)
        return Problem::Damaged;
    if (needsStreamInfo(*input) && avformat_find_stream_info(input.get(), nullptr) < 0)
        return Problem::Damaged;

    std::vector<Track> tracks;
    // A program stream becomes one muxed track on the 90 kHz clock, with its streams not split
    // out. For example, a container duration of 2,000,000 microseconds becomes 180,000.
    if (m_kind == Kind::MPEGProgram) {
        Track muxed { 0, std::string(AVMediaTypeMuxed), 1, 90000, Time::zero() };
        if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
            muxed.duration = Time::make(av_rescale(input->duration, 90000, AV_TIME_BASE), 90000);
        tracks.push_back(muxed);
        return tracks;
    }
    std::optional<mpegaudio::StreamInfo> mpeg;
    // When precise is set, frames are always counted; otherwise counting runs only when the VBR
    // header gives no count or the file is too short for that count.
    if (m_kind == Kind::MPEGAudio)
        mpeg = mpegAudio(precise ? mpegaudio::Scan::Always : mpegaudio::Scan::IfNeeded);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        Track track;
        track.mediaType = mediaTypeOf(stream);
        if (track.mediaType.empty())
            continue;
        track.streamIndex = static_cast<int>(i);
        track.trackID = (m_kind == Kind::MPEG4 && stream.id > 0) ? stream.id : static_cast<std::int32_t>(tracks.size() + 1);
        const bool audio = stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        // An MPEG-4 time base of 1/N gives a timescale of N. Otherwise audio takes its sample rate
        // and other media take the base's denominator, or 600.
        if (m_kind == Kind::MPEG4 && stream.time_base.num == 1 && stream.time_base.den > 0)
            track.naturalTimeScale = stream.time_base.den;
        else if (audio && stream.codecpar->sample_rate > 0)
            track.naturalTimeScale = stream.codecpar->sample_rate;
        else
            track.naturalTimeScale = stream.time_base.den > 0 ? stream.time_base.den : 600;
        // The sample count is frames times samples per frame, less encoder delay and padding. For
        // example, 1000 frames of 1152 with delay 576 and padding 1000 give 1152000 - 1576 =
        // 1150424 samples at the first frame's rate. If trimming leaves nothing, the untrimmed
        // count stands; no frame count gives zero.
        if (mpeg && audio) {
            const auto& first = mpeg->firstFrame;
            const auto frames = static_cast<std::int64_t>(mpeg->frameCount().value_or(0));
            const std::int64_t samples = frames * first.samplesPerFrame;
            const std::int64_t trimmed = samples - mpeg->encoderDelay - mpeg->encoderPadding;
            track.naturalTimeScale = first.sampleRate;
            track.duration = Time::make(trimmed > 0 ? trimmed : samples, first.sampleRate);
        } else {
            track.duration = durationOf(*input, stream, track.naturalTimeScale);
        }
        tracks.push_back(std::move(track));
    }
    // An MPEG-4 file with no audio, video or subtitle track is Damaged; other kinds are NotMedia.
    if (tracks.empty())
        return m_kind == Kind::MPEG4 ? Problem::Damaged : Problem::NotMedia;
    return tracks;
}

}
