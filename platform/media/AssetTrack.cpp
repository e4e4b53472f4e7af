/*
 * Builds tracks through a factory so that callers always hold them by shared pointer.
 */
#include "platform/media/AssetTrack.h"

namespace av {

std::shared_ptr<AssetTrack> AssetTrack::trackWithProperties(std::weak_ptr<URLAsset> asset, Properties properties)
{
    return std::shared_ptr<AssetTrack>(new AssetTrack(std::move(asset), std::move(properties)));
}

}
