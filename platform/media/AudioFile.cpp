/*
 * Opens an audio file by URL through MediaSource and answers questions about its tags and
 * duration. openURL maps the URL onto a host path under the device root, turns every problem into
 * an AudioFile status code through statusFor, checks access for the requested permissions, and
 * picks the first audio track. For MPEG audio it keeps a bare audio track instead. infoDictionary
 * walks the source's metadata and maps ID3, iTunes and common keys onto info keys through three
 * lookup tables, then adds an approximate duration from estimatedDuration. estimatedDuration
 * counts MPEG audio frames and otherwise takes the chosen track's duration.
 */
#include "platform/media/AudioFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/MetadataConstants.h"

namespace av {

namespace {

struct InfoKey {
    std::string_view tagKey;
    std::string_view infoKey;
};

// ID3 frames (versions 2.3/2.4 and 2.2) and the info keys they fill.
constexpr std::array kID3InfoKeys = {
    InfoKey { "TIT2", kAFInfoDictionary_Title },
    InfoKey { "TT2", kAFInfoDictionary_Title },
    InfoKey { "TPE1", kAFInfoDictionary_Artist },
    InfoKey { "TP1", kAFInfoDictionary_Artist },
    InfoKey { "TALB", kAFInfoDictionary_Album },
    InfoKey { "TAL", kAFInfoDictionary_Album },
    InfoKey { "TCON", kAFInfoDictionary_Genre },
    InfoKey { "TCO", kAFInfoDictionary_Genre },
    InfoKey { "TYER", kAFInfoDictionary_Year },
    InfoKey { "TDRC", kAFInfoDictionary_Year },
    InfoKey { "TYE", kAFInfoDictionary_Year },
    InfoKey { "COMM", kAFInfoDictionary_Comments },
    InfoKey { "COM", kAFInfoDictionary_Comments },
    InfoKey { "TCOM", kAFInfoDictionary_Composer },
    InfoKey { "TCM", kAFInfoDictionary_Composer },
    InfoKey { "TEXT", kAFInfoDictionary_Lyricist },
    InfoKey { "TXT", kAFInfoDictionary_Lyricist },
    InfoKey { "TRCK", kAFInfoDictionary_TrackNumber },
    InfoKey { "TRK", kAFInfoDictionary_TrackNumber },
    InfoKey { "TCOP", kAFInfoDictionary_Copyright },
    InfoKey { "TCR", kAFInfoDictionary_Copyright },
    InfoKey { "TSSE", kAFInfoDictionary_EncodingApplication },
    InfoKey { "TSS", kAFInfoDictionary_EncodingApplication },
    InfoKey { "TBPM", kAFInfoDictionary_Tempo },
    InfoKey { "TBP", kAFInfoDictionary_Tempo },
    InfoKey { "TKEY", kAFInfoDictionary_KeySignature },
    InfoKey { "TKE", kAFInfoDictionary_KeySignature },
    InfoKey { "TIT3", kAFInfoDictionary_SubTitle },
    InfoKey { "TT3", kAFInfoDictionary_SubTitle },
    InfoKey { "TSRC", kAFInfoDictionary_ISRC },
    InfoKey { "TRC", kAFInfoDictionary_ISRC },
};

// Entries here are compared as four-char codes, not as strings (see infoKeyOf).
constexpr std::array kiTunesInfoKeys = {
    InfoKey { AVMetadataiTunesMetadataKeySongName, kAFInfoDictionary_Title },
    InfoKey { AVMetadataiTunesMetadataKeyArtist, kAFInfoDictionary_Artist },
    InfoKey { AVMetadataiTunesMetadataKeyAlbum, kAFInfoDictionary_Album },
    InfoKey { AVMetadataiTunesMetadataKeyUserGenre, kAFInfoDictionary_Genre },
    InfoKey { AVMetadataiTunesMetadataKeyReleaseDate, kAFInfoDictionary_Year },
    InfoKey { AVMetadataiTunesMetadataKeyUserComment, kAFInfoDictionary_Comments },
    InfoKey { AVMetadataiTunesMetadataKeyComposer, kAFInfoDictionary_Composer },
    InfoKey { AVMetadataiTunesMetadataKeyTrackNumber, kAFInfoDictionary_TrackNumber },
    InfoKey { AVMetadataiTunesMetadataKeyCopyright, kAFInfoDictionary_Copyright },
    InfoKey { AVMetadataiTunesMetadataKeyEncodingTool, kAFInfoDictionary_EncodingApplication },
    InfoKey { AVMetadataiTunesMetadataKeyBeatsPerMin, kAFInfoDictionary_Tempo },
};

// Common keys, for tags that only come in the common key space (RIFF INFO and the like).
constexpr std::array kCommonInfoKeys = {
    InfoKey { AVMetadataCommonKeyTitle, kAFInfoDictionary_Title },
    InfoKey { AVMetadataCommonKeyArtist, kAFInfoDictionary_Artist },
    InfoKey { AVMetadataCommonKeyAlbumName, kAFInfoDictionary_Album },
    InfoKey { AVMetadataCommonKeyType, kAFInfoDictionary_Genre },
    InfoKey { AVMetadataCommonKeyCreationDate, kAFInfoDictionary_Year },
    InfoKey { AVMetadataCommonKeyDescription, kAFInfoDictionary_Comments },
    InfoKey { AVMetadataCommonKeyCreator, kAFInfoDictionary_Composer },
    InfoKey { AVMetadataCommonKeyCopyrights, kAFInfoDictionary_Copyright },
    InfoKey { AVMetadataCommonKeySoftware, kAFInfoDictionary_EncodingApplication },
};

// This is a linear scan that returns the info key of the first entry the predicate accepts.
template<std::size_t N>
std::optional<std::string_view> lookup(const std::array<InfoKey, N>& table, auto matches)
{
    for (const auto& entry : table) {
        if (matches(entry.tagKey))
            return entry.infoKey;
    }
    return std::nullopt;
}

std::optional<std::string_view> infoKeyOf(const MetadataItem& item)
{
    // An item without a key space compares as an empty string, matches none of the three spaces,
    // and gets no info key.
    const std::string keySpace = item.keySpace().value_or("");
    if (keySpace == AVMetadataKeySpaceID3) {
        if (const auto* key = item.key().asString())
            return lookup(kID3InfoKeys, [&](std::string_view k) { return k == *key; });
    } else if (keySpace == AVMetadataKeySpaceiTunes) {
        // Both the item's key and each table key are turned into four-char codes before they are
        // compared.
        if (auto code = MetadataItem::fourCharCodeFromKey(item.key()))
            return lookup(kiTunesInfoKeys, [&](std::string_view k) { return MetadataItem::fourCharCodeFromString(k) == code; });
    } else if (keySpace == AVMetadataKeySpaceCommon) {
        if (const auto* key = item.key().asString())
            return lookup(kCommonInfoKeys, [&](std::string_view k) { return k == *key; });
    }
    return std::nullopt;
}

// The text of an item's value: texts and numbers as they read; an iTunes track number (binary:
// two bytes of padding, the number, the count) as "n" or "n/count".
std::optional<std::string> infoTextOf(const MetadataItem& item, std::string_view infoKey)
{
    // A string value wins over any binary data.
    if (auto text = item.stringValue())
        return text;
    const auto data = item.dataValue();
    // Only a track number is read from binary data, and only when there are at least 6 bytes. For
    // example, 00 00 00 05 00 0C gives "5/12"; a count of 0 gives just "5".
    if (infoKey == kAFInfoDictionary_TrackNumber && data && data->size() >= 6) {
        const int number = ((*data)[2] << 8) | (*data)[3];
        const int count = ((*data)[4] << 8) | (*data)[5];
        return count ? fmt::format("{}/{}", number, count) : fmt::format("{}", number);
    }
    return std::nullopt;
}

// NotRegularFile and NotMedia both fall through to the unsupported-file-type status.
OSStatus statusFor(MediaSource::Problem problem)
{
    switch (problem) {
    case MediaSource::Problem::NotFound:
        return kAudioFileFileNotFoundError;
    case MediaSource::Problem::Unreadable:
        return kAudioFilePermissionsError;
    case MediaSource::Problem::Damaged:
        return kAudioFileInvalidFileError;
    case MediaSource::Problem::NotRegularFile:
    case MediaSource::Problem::NotMedia:
        break;
    }
    return kAudioFileUnsupportedFileTypeError;
}

std::optional<double> mpegAudioSeconds(const MediaSource& source)
{
    // A missing stream or a missing frame count gives no duration.
    const auto stream = source.mpegAudio(mpegaudio::Scan::IfNeeded);
    if (!stream || !stream->frameCount())
        return std::nullopt;
    // For example, 1000 frames of 1152 samples at 44100 Hz give about 26.12 s.
    return double(*stream->frameCount()) * stream->firstFrame.samplesPerFrame / stream->firstFrame.sampleRate;
}

}

AudioFile::OpenResult AudioFile::openURL(const std::optional<ns::URL>& url, std::int8_t permissions)
{
    // The permissions must lie between read and read-write, and the URL must be a file URL.
    // Anything else is a parameter error.
    if (permissions < kAudioFileReadPermission || permissions > kAudioFileReadWritePermission || !url || !url->isFileURL())
        return { kAudio_ParamError, nullptr };
    const auto host = ns::DeviceRoot::hostPath(url->path());
    if (!host)
        return { kAudioFileFileNotFoundError, nullptr };
    // Open problems are reported before access is checked, so a missing or damaged file shows that
    // status rather than a permissions error.
    auto opened = MediaSource::open(*host);
    if (auto* problem = std::get_if<MediaSource::Problem>(&opened))
        return { statusFor(*problem), nullptr };
    // The access mode follows the permission bits; for example, read-write checks R_OK | W_OK.
    const int access = ((permissions & kAudioFileReadPermission) ? R_OK : 0) | ((permissions & kAudioFileWritePermission) ? W_OK : 0);
    if (::access(host->c_str(), access) != 0)
        return { kAudioFilePermissionsError, nullptr };
    auto source = std::get<std::shared_ptr<const MediaSource>>(std::move(opened));

    MediaSource::Track audio;
    // For MPEG audio, only the media type is set and the track's other fields keep their defaults.
    // Its duration comes from the frame count in estimatedDuration.
    if (source->kind() == MediaSource::Kind::MPEGAudio) {
        // Recognising the file found its frames; their count waits for estimatedDuration.
        audio.mediaType = std::string(AVMediaTypeAudio);
    } else {
        auto tracks = source->tracks(false);
        if (auto* problem = std::get_if<MediaSource::Problem>(&tracks))
            return { statusFor(*problem), nullptr };
        const auto& all = std::get<std::vector<MediaSource::Track>>(tracks);
        // The first audio track is used. A source with none is reported as an unsupported data
        // format.
        auto it = std::find_if(all.begin(), all.end(), [](const auto& t) { return t.mediaType == AVMediaTypeAudio; });
        if (it == all.end())
            return { kAudioFileUnsupportedDataFormatError, nullptr };
        audio = *it;
    }
    return { kAudioFileNoError, std::shared_ptr<AudioFile>(new AudioFile(std::move(source), std::move(audio))) };
}

AudioFile::InfoResult AudioFile::infoDictionary() const
{
    InfoResult result { kAudioFileNoError, {} };
    for (const auto& item : m_source->metadata()) {
        const auto infoKey = infoKeyOf(*item);
        // The first item with text for an info key wins, so the metadata's order decides between
        // duplicates such as TYER and TDRC. An item without text does not claim the key, so a
        // later item can still fill it.
        if (!infoKey || result.dictionary.count(std::string(*infoKey)))
            continue;
        if (auto text = infoTextOf(*item, *infoKey))
            result.dictionary[std::string(*infoKey)] = ns::Value(std::move(*text));
    }
    const auto duration = estimatedDuration();
    // The duration is written with three decimals (for example "26.122") and left out when
    // estimation fails. The overall status stays kAudioFileNoError either way.
    if (duration.status == kAudioFileNoError)
        result.dictionary[std::string(kAFInfoDictionary_ApproximateDurationInSeconds)] = ns::Value(fmt::format("{:.3f}", duration.seconds));
    return result;
}

AudioFile::DurationResult AudioFile::estimatedDuration() const
{
    // MPEG audio without a frame count reports an invalid file with 0 seconds; other kinds always
    // report the track's duration.
    if (m_source->kind() == MediaSource::Kind::MPEGAudio) {
        if (auto seconds = mpegAudioSeconds(*m_source))
            return { kAudioFileNoError, *seconds };
        return { kAudioFileInvalidFileError, 0 };
    }
    return { kAudioFileNoError, m_audioTrack.duration.seconds() };
}

}
