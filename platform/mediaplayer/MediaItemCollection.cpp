/*
 * Holds an ordered, immutable list of media items.
 */
#include "platform/mediaplayer/MediaItemCollection.h"

namespace mp {

std::shared_ptr<MediaItemCollection> MediaItemCollection::initWithItems(std::vector<std::shared_ptr<MediaItem>> items)
{
    return std::shared_ptr<MediaItemCollection>(new MediaItemCollection(std::move(items)));
}

MediaItemCollection::MediaItemCollection(std::vector<std::shared_ptr<MediaItem>> items)
    : m_items(std::move(items))
{
}

std::shared_ptr<MediaItem> MediaItemCollection::representativeItem() const
{
    // An empty collection has no representative; otherwise it is the first item.
    return m_items.empty() ? nullptr : m_items.front();
}

}
