#pragma once

// Forward declarations of the media layer's types.

#include <memory>
#include <vector>

namespace av {

struct Time;
struct TimeRange;
class URLAsset;
class AssetTrack;
class MetadataItem;
class MutableMetadataItem;
class AudioFile;
class MediaSource;

using MetadataItems = std::vector<std::shared_ptr<MetadataItem>>;

}
