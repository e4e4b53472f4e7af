#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/media/Forward.h"
#include "platform/media/Time.h"

namespace av {

inline constexpr std::string_view AVMediaTypeAudio = "soun";
inline constexpr std::string_view AVMediaTypeVideo = "vide";
inline constexpr std::string_view AVMediaTypeMuxed = "muxx";
inline constexpr std::string_view AVMediaTypeText = "text";
inline constexpr std::string_view AVMediaTypeSubtitle = "sbtl";

// One track of an asset: its kind of media and where it lies in the asset's timeline.
// Immutable; made by its asset when the asset loads its tracks.
class AssetTrack {
public:
    struct Properties {
        std::int32_t trackID = 0;
        std::string mediaType;
        std::int32_t naturalTimeScale = 0;
        TimeRange timeRange;
        int streamIndex = -1;
    };

    static std::shared_ptr<AssetTrack> trackWithProperties(std::weak_ptr<URLAsset> asset, Properties properties);

    // The asset that holds the track; empty once the asset is gone (the track doesn't keep it).
    std::shared_ptr<URLAsset> asset() const { return m_asset.lock(); }
    std::int32_t trackID() const { return m_properties.trackID; }
    const std::string& mediaType() const { return m_properties.mediaType; }
    std::int32_t naturalTimeScale() const { return m_properties.naturalTimeScale; }
    const TimeRange& timeRange() const { return m_properties.timeRange; }

    // The FFmpeg stream that holds the track's media in the asset's file (for the platform's
    // own players and exporters).
    int streamIndex() const { return m_properties.streamIndex; }

protected:
    AssetTrack(std::weak_ptr<URLAsset> asset, Properties properties)
        : m_asset(std::move(asset))
        , m_properties(std::move(properties))
    {
    }

private:
    std::weak_ptr<URLAsset> m_asset;
    Properties m_properties;
};

}
