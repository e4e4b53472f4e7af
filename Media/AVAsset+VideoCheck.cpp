#include "Media/AVAsset+VideoCheck.h"

#include <algorithm>

#include "platform/media/AssetTrack.h"
#include "platform/media/URLAsset.h"

namespace AVAssetVideoCheck {

bool isVideo(const av::URLAsset& asset)
{
    auto tracks = asset.tracks();
    return std::any_of(tracks.begin(), tracks.end(), [](const auto& track) {
        return track->mediaType() == av::AVMediaTypeVideo || track->mediaType() == av::AVMediaTypeMuxed;
    });
}

}
