#pragma once

namespace av {
class URLAsset;
}

// Whether an asset holds pictures.
namespace AVAssetVideoCheck {

// True when one of the asset's tracks is video or muxed media.
bool isVideo(const av::URLAsset& asset);

}
