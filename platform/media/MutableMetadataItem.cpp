/*
 * Creates mutable metadata items and turns them back into immutable ones by copying their
 * properties.
 */
#include "platform/media/MutableMetadataItem.h"

namespace av {

std::shared_ptr<MutableMetadataItem> MutableMetadataItem::metadataItem()
{
    return metadataItemWithProperties({});
}

std::shared_ptr<MutableMetadataItem> MutableMetadataItem::metadataItemWithProperties(Properties properties)
{
    return std::shared_ptr<MutableMetadataItem>(new MutableMetadataItem(std::move(properties)));
}

// Copies the properties, so later setters on this item do not change the returned one.
std::shared_ptr<MetadataItem> MutableMetadataItem::copy() const
{
    return MetadataItem::itemWithProperties(m_properties);
}

}
