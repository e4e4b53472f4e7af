#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/media/Forward.h"

namespace av {

// One piece of metadata: a key in a key space, and a value. Items read from files are
// immutable; MutableMetadataItem builds items to write. The common key and the identifier
// follow from the key space and the key.
class MetadataItem {
public:
    struct Properties {
        std::optional<std::string> keySpace;
        ns::Value key; // a text ("TIT2", "title") or a four-character code as a number
        ns::Value value; // text, number, bytes or dictionary
        std::optional<std::string> locale;
        ns::Dictionary extraAttributes;
        std::optional<std::string> dataType;
    };

    // How the platform's readers make their items.
    static std::shared_ptr<MetadataItem> itemWithProperties(Properties properties);

    virtual ~MetadataItem() = default;

    const std::optional<std::string>& keySpace() const { return m_properties.keySpace; }
    const ns::Value& key() const { return m_properties.key; }
    const ns::Value& value() const { return m_properties.value; }
    const std::optional<std::string>& locale() const { return m_properties.locale; }
    const ns::Dictionary& extraAttributes() const { return m_properties.extraAttributes; }
    const std::optional<std::string>& dataType() const { return m_properties.dataType; }

    // The key of the common key space that this item's key maps to ("title", "artwork"...).
    std::optional<std::string> commonKey() const;
    // "<key space>/<key>" with the key's bytes percent-escaped where not plain ASCII:
    // "id3/TIT2", "itsk/%A9nam", "common/title".
    std::optional<std::string> identifier() const;

    // The value as text: a text as it is, a number written out; none for other values.
    std::optional<std::string> stringValue() const;
    // The value as a number: a number as it is, a text that reads wholly as a number; else none.
    std::optional<ns::Value> numberValue() const;
    // The value's bytes when it holds bytes.
    std::optional<ns::Bytes> dataValue() const;

    std::shared_ptr<MutableMetadataItem> mutableCopy() const;

    // Items of `items` with the key in the key space, in order. In the common key space the
    // common key is compared; elsewhere the key, where a four-character text matches its code.
    static MetadataItems metadataItemsFromArrayWithKeyKeySpace(const MetadataItems& items, const ns::Value& key,
        std::string_view keySpace);
    static MetadataItems metadataItemsFromArrayFilteredByIdentifier(const MetadataItems& items, std::string_view identifier);

    // A four-character code from its text ("©nam" -> 0xA96E616D): each character one byte,
    // code points up to U+00FF. None for any other text.
    static std::optional<std::uint32_t> fourCharCodeFromString(std::string_view text);
    // The text of a four-character code, each byte a character (0xA9 gives "©").
    static std::string stringFromFourCharCode(std::uint32_t code);
    // A key as a four-character code: a number, or a text of four such characters.
    static std::optional<std::uint32_t> fourCharCodeFromKey(const ns::Value& key);

protected:
    explicit MetadataItem(Properties properties)
        : m_properties(std::move(properties))
    {
    }

    Properties m_properties;
};

}
