#include "platform/media/AssetExportSession.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WorkerThreads.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/AudioExporter.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MetadataKeys.h"
#include "platform/media/MutableMetadataItem.h"
#include "platform/media/URLAsset.h"

namespace av {

namespace {

enum class Output { AppleM4A,
    Movie,
    Copy };

struct Preset {
    std::string_view name;
    Output output;
    int channels;
    std::int64_t bitRate;
};

constexpr std::array kPresets {
    Preset { AVAssetExportPresetAppleM4A, Output::AppleM4A, 2, 256000 },
    Preset { AVAssetExportPresetLowQuality, Output::Movie, 1, 64000 },
    Preset { AVAssetExportPresetMediumQuality, Output::Movie, 2, 128000 },
    Preset { AVAssetExportPresetHighestQuality, Output::Movie, 2, 256000 },
    Preset { AVAssetExportPresetPassthrough, Output::Copy, 0, 0 },
};

constexpr int kSampleRate = 44100;

const Preset* presetNamed(std::string_view name)
{
    auto it = std::find_if(kPresets.begin(), kPresets.end(), [&](const Preset& p) { return p.name == name; });
    return it == kPresets.end() ? nullptr : &*it;
}

// The file types an export writes, with FFmpeg's muxer for each.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kFileTypes { {
    { AVFileTypeAppleM4A, "ipod" },
    { AVFileTypeQuickTimeMovie, "mov" },
    { AVFileTypeMPEG4, "mp4" },
} };

std::string muxerForFileType(std::string_view fileType)
{
    auto it = std::find_if(kFileTypes.begin(), kFileTypes.end(), [&](const auto& entry) { return entry.first == fileType; });
    return std::string(it->second);
}

std::vector<std::shared_ptr<AssetTrack>> audioTracksOf(const std::shared_ptr<URLAsset>& asset)
{
    return asset ? asset->tracksWithMediaType(AVMediaTypeAudio) : std::vector<std::shared_ptr<AssetTrack>> {};
}

// The iTunes items that the MPEG-4 muxer writes, by its metadata keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kMuxerKeys { {
    { AVMetadataiTunesMetadataKeySongName, "title" },
    { AVMetadataiTunesMetadataKeyArtist, "artist" },
    { AVMetadataiTunesMetadataKeyAlbum, "album" },
    { AVMetadataiTunesMetadataKeyAlbumArtist, "album_artist" },
    { AVMetadataiTunesMetadataKeyUserComment, "comment" },
    { AVMetadataiTunesMetadataKeyComposer, "composer" },
    { AVMetadataiTunesMetadataKeyCopyright, "copyright" },
    { AVMetadataiTunesMetadataKeyDescription, "description" },
    { AVMetadataiTunesMetadataKeyGrouping, "grouping" },
    { AVMetadataiTunesMetadataKeyLyrics, "lyrics" },
    { AVMetadataiTunesMetadataKeyUserGenre, "genre" },
    { AVMetadataiTunesMetadataKeyReleaseDate, "date" },
} };

// The muxer's key for a common item (through the iTunes key of its common key) or an iTunes item.
std::optional<std::string_view> muxerKeyOf(const MetadataItem& item)
{
    const bool common = item.keySpace() == AVMetadataKeySpaceCommon;
    if (!common && item.keySpace() != AVMetadataKeySpaceiTunes)
        return std::nullopt;
    for (const auto& [itunesKey, muxerKey] : kMuxerKeys) {
        const auto code = MetadataItem::fourCharCodeFromString(itunesKey);
        if (common) {
            const auto* key = item.key().asString();
            if (key && code && metadatakeys::commonKeyForiTunesCode(*code) == *key)
                return muxerKey;
        } else if (code && MetadataItem::fourCharCodeFromKey(item.key()) == code) {
            return muxerKey;
        }
    }
    return std::nullopt;
}

// The container's metadata: the common and iTunes items that it holds as text.
std::vector<std::pair<std::string, std::string>> containerMetadataOf(const MetadataItems& items)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& item : items) {
        if (!item || item->keySpace() == AVMetadataKeySpaceID3)
            continue;
        const auto muxerKey = muxerKeyOf(*item);
        const auto text = item->stringValue();
        if (!muxerKey || !text) {
            ns::logf("Export: the metadata item {} is not written", item->identifier().value_or("(no key)"));
            continue;
        }
        entries.emplace_back(std::string(*muxerKey), *text);
    }
    return entries;
}

MetadataItems id3ItemsOf(const MetadataItems& items)
{
    MetadataItems id3;
    std::copy_if(items.begin(), items.end(), std::back_inserter(id3),
        [](const auto& item) { return item && item->keySpace() == AVMetadataKeySpaceID3; });
    return id3;
}

bool isLengthItem(const MetadataItem& item)
{
    const auto* key = item.key().asString();
    return key && *key == AVMetadataID3MetadataKeyLength;
}

// The export's ID3 tag, made from copies of the items (the worker builds it after the caller
// has moved on). Its length frame holds what was written, in whole milliseconds, whatever the
// item said: the source may end a little before the time range.
std::function<ns::Bytes(double)> id3TagOf(const MetadataItems& items)
{
    MetadataItems copies;
    for (const auto& item : id3ItemsOf(items))
        copies.push_back(item->mutableCopy()->copy());
    return [copies = std::move(copies)](double writtenSeconds) {
        MetadataItems tagged;
        for (const auto& item : copies) {
            if (!isLengthItem(*item)) {
                tagged.push_back(item);
                continue;
            }
            auto length = item->mutableCopy();
            length->setValue(ns::Value(static_cast<std::int64_t>(std::llround(writtenSeconds * 1000.0))));
            tagged.push_back(std::move(length));
        }
        return buildID3v2(tagged);
    };
}

struct MakeShared : AssetExportSession {
    MakeShared(std::shared_ptr<URLAsset> asset, std::string presetName)
        : AssetExportSession(std::move(asset), std::move(presetName))
    {
    }
};

}

std::vector<std::string> AssetExportSession::allExportPresets()
{
    std::vector<std::string> names;
    for (const auto& preset : kPresets)
        names.emplace_back(preset.name);
    return names;
}

std::vector<std::string> AssetExportSession::exportPresetsCompatibleWithAsset(const std::shared_ptr<URLAsset>& asset)
{
    if (audioTracksOf(asset).empty())
        return {};
    return allExportPresets();
}

std::shared_ptr<AssetExportSession> AssetExportSession::exportSessionWithAssetPresetName(
    const std::shared_ptr<URLAsset>& asset, std::string_view presetName)
{
    if (!presetNamed(presetName) || audioTracksOf(asset).empty())
        return nullptr;
    return std::make_shared<MakeShared>(asset, std::string(presetName));
}

AssetExportSession::AssetExportSession(std::shared_ptr<URLAsset> asset, std::string presetName)
    : m_asset(std::move(asset))
    , m_presetName(std::move(presetName))
    , m_timeRange(TimeRange::make(Time::zero(), Time::positiveInfinity()))
{
}

AssetExportSession::~AssetExportSession() = default;

std::vector<std::string> AssetExportSession::supportedFileTypes() const
{
    std::vector<std::string> types;
    switch (presetNamed(m_presetName)->output) {
    case Output::AppleM4A:
        types.emplace_back(AVFileTypeAppleM4A);
        break;
    case Output::Movie:
        types.emplace_back(AVFileTypeQuickTimeMovie);
        types.emplace_back(AVFileTypeMPEG4);
        break;
    case Output::Copy: {
        // The containers that can hold the source's audio as it is.
        const auto source = m_asset->hostPath();
        for (const auto& [type, muxer] : kFileTypes) {
            if (source && AudioExporter::canCopyAudioStreams(*source, std::string(muxer)))
                types.emplace_back(type);
        }
        break;
    }
    }
    return types;
}

AssetExportSessionStatus AssetExportSession::status() const
{
    std::lock_guard lock(m_lock);
    return m_status;
}

std::optional<ns::Error> AssetExportSession::error() const
{
    std::lock_guard lock(m_lock);
    return m_error;
}

void AssetExportSession::cancelExport()
{
    m_cancelled = true;
}

std::variant<AudioExportRequest, ns::Error> AssetExportSession::prepareRequest() const
{
    const Preset* preset = presetNamed(m_presetName);
    if (!m_outputURL || !m_outputURL->isFileURL())
        return mediaError(MediaErrorExportFailed, "The export has no output file URL.");
    const auto outputPath = ns::DeviceRoot::hostPath(m_outputURL->path());
    if (!outputPath)
        return mediaError(MediaErrorExportFailed, fmt::format("The output path {} is not on the device.", m_outputURL->path()));
    const auto fileTypes = supportedFileTypes();
    if (!m_outputFileType || std::find(fileTypes.begin(), fileTypes.end(), *m_outputFileType) == fileTypes.end())
        return mediaError(MediaErrorExportFailed,
            fmt::format("The preset {} cannot write the file type {}.", m_presetName, m_outputFileType.value_or("(none)")));
    if (!m_timeRange.isValid() || !m_timeRange.start.isNumeric() || m_timeRange.start.seconds() < 0.0)
        return mediaError(MediaErrorExportFailed, fmt::format("The time range {} is not valid.", m_timeRange.description()));
    const auto sourcePath = m_asset->hostPath();
    if (!sourcePath)
        return mediaError(MediaErrorFileFormatNotRecognized, "The asset's file cannot be read.");

    AudioExportRequest request;
    request.audio.source = *sourcePath;
    for (const auto& track : audioTracksOf(m_asset)) {
        const auto volume = m_audioMix ? m_audioMix->inputParametersForTrackID(track->trackID()) : nullptr;
        request.audio.tracks.push_back({ track->streamIndex(), volume });
    }
    request.audio.startSeconds = m_timeRange.start.seconds();
    request.audio.durationSeconds = m_timeRange.duration.seconds();
    request.audio.sampleRate = kSampleRate;
    request.audio.channels = preset->channels;
    request.output = *outputPath;
    request.muxer = muxerForFileType(*m_outputFileType);
    request.bitRate = preset->bitRate;
    request.passthrough = preset->output == Output::Copy;
    request.containerMetadata = containerMetadataOf(m_metadata);
    request.id3Tag = id3TagOf(m_metadata);
    request.fastStart = m_shouldOptimizeForNetworkUse;
    return request;
}

void AssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> handler)
{
    {
        std::lock_guard lock(m_lock);
        if (m_status != AssetExportSessionStatus::Unknown) {
            ns::log("Export: the session has already exported; a session exports once");
            return;
        }
        m_status = AssetExportSessionStatus::Waiting;
    }
    // The settings are read here, on the caller's thread; the worker sees only this snapshot.
    auto prepared = prepareRequest();
    // The worker holds the session until it ends; the process waits for it before it exits.
    ns::WorkerThreads::start([self = shared_from_this(), prepared = std::move(prepared), handler = std::move(handler)] {
        self->run(prepared);
        if (handler)
            handler();
    });
}

void AssetExportSession::run(const std::variant<AudioExportRequest, ns::Error>& prepared)
{
    if (m_cancelled)
        return finish(AssetExportSessionStatus::Cancelled, std::nullopt);
    if (const auto* error = std::get_if<ns::Error>(&prepared))
        return finish(AssetExportSessionStatus::Failed, *error);
    {
        std::lock_guard lock(m_lock);
        m_status = AssetExportSessionStatus::Exporting;
    }
    const auto result = AudioExporter::run(std::get<AudioExportRequest>(prepared), m_cancelled,
        [this](float progress) { m_progress = progress; });
    switch (result.outcome) {
    case AudioExporter::Outcome::Completed:
        return finish(AssetExportSessionStatus::Completed, std::nullopt);
    case AudioExporter::Outcome::Cancelled:
        return finish(AssetExportSessionStatus::Cancelled, std::nullopt);
    case AudioExporter::Outcome::Failed:
        break;
    }
    finish(AssetExportSessionStatus::Failed, result.error);
}

void AssetExportSession::finish(AssetExportSessionStatus status, std::optional<ns::Error> error)
{
    std::lock_guard lock(m_lock);
    m_status = status;
    m_error = std::move(error);
}

}
