/*
 * Holds a media-library item's properties as given, exposing them read-only.
 */
#include "platform/mediaplayer/MediaItem.h"

namespace mp {

std::shared_ptr<MediaItem> MediaItem::initWithProperties(Properties properties)
{
    return std::shared_ptr<MediaItem>(new MediaItem(std::move(properties)));
}

MediaItem::MediaItem(Properties properties)
    : m_properties(std::move(properties))
{
}

}
