#pragma once

#include "platform/media/MetadataItem.h"

namespace av {

// A metadata item to fill in and write (an export's metadata, for one).
class MutableMetadataItem : public MetadataItem {
public:
    static std::shared_ptr<MutableMetadataItem> metadataItem();
    static std::shared_ptr<MutableMetadataItem> metadataItemWithProperties(Properties properties);

    void setKeySpace(std::optional<std::string> keySpace) { m_properties.keySpace = std::move(keySpace); }
    void setKey(ns::Value key) { m_properties.key = std::move(key); }
    void setValue(ns::Value value) { m_properties.value = std::move(value); }
    void setLocale(std::optional<std::string> locale) { m_properties.locale = std::move(locale); }
    void setExtraAttributes(ns::Dictionary attributes) { m_properties.extraAttributes = std::move(attributes); }
    void setDataType(std::optional<std::string> dataType) { m_properties.dataType = std::move(dataType); }

    // An immutable item with the same properties.
    std::shared_ptr<MetadataItem> copy() const;

protected:
    using MetadataItem::MetadataItem;
};

}
