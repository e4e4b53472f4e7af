#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioMix.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/Time.h"

namespace av {

class URLAsset;
struct AudioExportRequest;

// Export presets.
inline constexpr std::string_view AVAssetExportPresetAppleM4A = "AVAssetExportPresetAppleM4A";
inline constexpr std::string_view AVAssetExportPresetLowQuality = "AVAssetExportPresetLowQuality";
inline constexpr std::string_view AVAssetExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";
inline constexpr std::string_view AVAssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline constexpr std::string_view AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";

// File types an export writes.
inline constexpr std::string_view AVFileTypeAppleM4A = "com.apple.m4a-audio";
inline constexpr std::string_view AVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";
inline constexpr std::string_view AVFileTypeMPEG4 = "public.mpeg-4";

enum class AssetExportSessionStatus {
    Unknown = 0,
    Waiting = 1,
    Exporting = 2,
    Completed = 3,
    Failed = 4,
    Cancelled = 5,
};

// Writes a stretch of an asset's audio to a new file with a preset's encoding: every audio
// track mixed down at the volumes of the audio mix, with the metadata items (common and iTunes
// items in the container, ID3 items as an ID3 tag, whose length frame is made to hold the length
// of the audio written). A source that ends before the stretch does fails the export (see
// AudioExporter::kShortfallAllowed). Configured on the main thread; the export
// runs on a worker thread of its own, which also calls the completion handler. Status, error
// and progress may be read from any thread.
class AssetExportSession : public std::enable_shared_from_this<AssetExportSession> {
public:
    // None when the preset is unknown or does not suit the asset (no readable audio track).
    static std::shared_ptr<AssetExportSession> exportSessionWithAssetPresetName(
        const std::shared_ptr<URLAsset>& asset, std::string_view presetName);
    static std::vector<std::string> allExportPresets();
    // The presets that can export the asset: none for an asset without a readable audio track.
    static std::vector<std::string> exportPresetsCompatibleWithAsset(const std::shared_ptr<URLAsset>& asset);

    ~AssetExportSession();

    const std::shared_ptr<URLAsset>& asset() const { return m_asset; }
    const std::string& presetName() const { return m_presetName; }
    // The file types this preset can write for the asset.
    std::vector<std::string> supportedFileTypes() const;

    const std::optional<std::string>& outputFileType() const { return m_outputFileType; }
    void setOutputFileType(std::optional<std::string> fileType) { m_outputFileType = std::move(fileType); }
    // A file URL of a device path; the file must not exist yet.
    const std::optional<ns::URL>& outputURL() const { return m_outputURL; }
    void setOutputURL(std::optional<ns::URL> url) { m_outputURL = std::move(url); }
    // The stretch of the asset's timeline to export; by default all of it.
    const TimeRange& timeRange() const { return m_timeRange; }
    void setTimeRange(const TimeRange& range) { m_timeRange = range; }
    const MetadataItems& metadata() const { return m_metadata; }
    void setMetadata(MetadataItems items) { m_metadata = std::move(items); }
    // The session keeps a copy: later changes to the mix don't reach it.
    const std::shared_ptr<AudioMix>& audioMix() const { return m_audioMix; }
    void setAudioMix(const std::shared_ptr<AudioMix>& mix) { m_audioMix = mix ? mix->copy() : nullptr; }
    bool shouldOptimizeForNetworkUse() const { return m_shouldOptimizeForNetworkUse; }
    void setShouldOptimizeForNetworkUse(bool optimize) { m_shouldOptimizeForNetworkUse = optimize; }

    // Starts the export on a worker thread and calls `handler` there when it has completed,
    // failed or been cancelled. A session exports once; later calls are ignored.
    void exportAsynchronouslyWithCompletionHandler(std::function<void()> handler);
    // Stops a running export (its status becomes cancelled and no file is left behind); before
    // the start, the export is cancelled as soon as it starts.
    void cancelExport();

    AssetExportSessionStatus status() const;
    std::optional<ns::Error> error() const;
    // The share of the export done, 0 to 1.
    float progress() const { return m_progress.load(); }

protected:
    AssetExportSession(std::shared_ptr<URLAsset> asset, std::string presetName);

private:
    // What the worker is to do, read from the settings; or why it cannot be done.
    std::variant<AudioExportRequest, ns::Error> prepareRequest() const;
    void run(const std::variant<AudioExportRequest, ns::Error>& prepared);
    void finish(AssetExportSessionStatus status, std::optional<ns::Error> error);

    // Set on the main thread before the export starts; the worker sees only what prepareRequest read.
    const std::shared_ptr<URLAsset> m_asset;
    const std::string m_presetName;
    std::optional<std::string> m_outputFileType;
    std::optional<ns::URL> m_outputURL;
    TimeRange m_timeRange;
    MetadataItems m_metadata;
    std::shared_ptr<AudioMix> m_audioMix;
    bool m_shouldOptimizeForNetworkUse = false;

    mutable std::mutex m_lock;
    AssetExportSessionStatus m_status = AssetExportSessionStatus::Unknown; // guarded by m_lock
    std::optional<ns::Error> m_error; // guarded by m_lock
    std::atomic<float> m_progress { 0.0f };
    std::atomic<bool> m_cancelled { false };
};

}
