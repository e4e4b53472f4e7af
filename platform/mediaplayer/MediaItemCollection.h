#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace mp {

class MediaItem;

// A group of media-library items, in the order given: what a media picker hands over.
class MediaItemCollection {
public:
    static std::shared_ptr<MediaItemCollection> initWithItems(std::vector<std::shared_ptr<MediaItem>> items);

    const std::vector<std::shared_ptr<MediaItem>>& items() const { return m_items; }
    std::size_t count() const { return m_items.size(); }
    // The first item; empty for an empty collection.
    std::shared_ptr<MediaItem> representativeItem() const;

protected:
    explicit MediaItemCollection(std::vector<std::shared_ptr<MediaItem>> items);

private:
    const std::vector<std::shared_ptr<MediaItem>> m_items;
};

}
