#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/Forward.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/Time.h"

namespace av {

// Where an asynchronously loaded value stands.
enum class KeyValueStatus { Unknown = 0,
    Loading = 1,
    Loaded = 2,
    Failed = 3,
    Cancelled = 4 };

// With true: the duration of a file whose header states its length (an MP3's VBR header) is
// measured anyway, by counting its frames.
inline constexpr std::string_view AVURLAssetPreferPreciseDurationAndTimingKey = "AVURLAssetPreferPreciseDurationAndTimingKey";

// The media at a file URL: its tracks, duration and metadata. Nothing is read when the asset is
// made; each value is loaded on first use (the synchronous getters block while they load, as
// the platform's do) or ahead of time with loadValuesAsynchronouslyForKeys. Values once loaded
// stay. A URL that is absent, not a file URL, or names no readable media gives an asset without
// tracks or metadata, whose keys fail to load with an error. Thread-safe.
class URLAsset : public std::enable_shared_from_this<URLAsset> {
public:
    static std::shared_ptr<URLAsset> URLAssetWithURL(std::optional<ns::URL> url, ns::Dictionary options = {});
    static std::shared_ptr<URLAsset> assetWithURL(std::optional<ns::URL> url) { return URLAssetWithURL(std::move(url)); }

    const std::optional<ns::URL>& URL() const { return m_url; }

    // Keys: "tracks", "duration", "playable".
    std::vector<std::shared_ptr<AssetTrack>> tracks() const;
    std::vector<std::shared_ptr<AssetTrack>> tracksWithMediaType(std::string_view mediaType) const;
    std::shared_ptr<AssetTrack> trackWithTrackID(std::int32_t trackID) const;
    // The end of the longest track; zero when there are none.
    Time duration() const;
    bool isPlayable() const;

    // Keys: "commonMetadata", "metadata", "availableMetadataFormats".
    // The items that have a common key, in file order, each in the key space it comes from.
    MetadataItems commonMetadata() const;
    MetadataItems metadata() const;
    // "org.id3", "com.apple.itunes": the formats that the file's items come in.
    std::vector<std::string> availableMetadataFormats() const;
    MetadataItems metadataForFormat(std::string_view format) const;

    // Loads the keys' values on a worker thread, then calls `completion` on that thread (also
    // when everything was loaded already, or the loading failed or was cancelled).
    void loadValuesAsynchronouslyForKeys(std::vector<std::string> keys, std::function<void()> completion);
    // The status of a key's value; `error` receives the reason of a failure.
    KeyValueStatus statusOfValueForKey(std::string_view key, ns::Error* error = nullptr) const;
    // Loads under way end as cancelled (their completions still run).
    void cancelLoading();

    // The host file behind the URL (for the platform's players and exporters).
    std::optional<std::filesystem::path> hostPath() const;

protected:
    URLAsset(std::optional<ns::URL> url, ns::Dictionary options);

private:
    enum class Part { Media,
        Metadata };
    struct PartState {
        bool loaded = false;
        std::optional<ns::Error> error;
    };

    static std::optional<Part> partOfKey(std::string_view key);
    void load(Part part) const;
    void loadMedia() const;
    void loadMetadata() const;
    // The source behind the URL, opened; or the error that loading any part reports.
    std::variant<std::shared_ptr<const MediaSource>, ns::Error> openSource() const;

    const std::optional<ns::URL> m_url;
    const ns::Dictionary m_options;

    mutable std::mutex m_mediaLoadLock; // held while the media part loads
    mutable std::mutex m_metadataLoadLock; // held while the metadata part loads

    mutable std::mutex m_lock; // guards everything below
    mutable PartState m_media;
    mutable PartState m_metadataState;
    mutable std::vector<std::shared_ptr<AssetTrack>> m_tracks;
    mutable Time m_duration = Time::zero();
    mutable MetadataItems m_items;
    mutable std::vector<std::string> m_formats;
    std::map<std::string, KeyValueStatus, std::less<>> m_pending; // keys asked for that are loading or were cancelled
    std::uint64_t m_cancelGeneration = 0;
};

}
