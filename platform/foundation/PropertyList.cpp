#include "platform/foundation/PropertyList.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "platform/foundation/FileManager.h"

namespace ns {

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int kMaximumDepth = 512;

// Seconds from 1970 to 2001, where the format counts its dates from.
constexpr double kReferenceDateOffset = 978307200.0;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<Value> toValue(plist_t node, int depth)
{
    if (!node || depth > kMaximumDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        return Value(static_cast<long long>(number)); // negative numbers are stored in two's complement
    }
    case PLIST_UID: {
        std::uint64_t number = 0;
        plist_get_uid_val(node, &number);
        return Value(static_cast<long long>(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return Value(kReferenceDateOffset + seconds + microseconds / 1e6);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return Value(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return Value(bytes ? Bytes(begin, begin + length) : Bytes {});
    }
    case PLIST_ARRAY: {
        Array array;
        auto count = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = toValue(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!key)
                break;
            std::string name(key);
            std::free(key);
            auto value = toValue(item, depth + 1);
            if (!value) {
                std::free(iter);
                return std::nullopt;
            }
            dictionary.insert_or_assign(std::move(name), std::move(*value));
        }
        std::free(iter);
        return Value(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

PlistPtr toPlist(const Value& value)
{
    return std::visit(
        [](const auto& v) -> PlistPtr {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, bool>) {
                return PlistPtr(plist_new_bool(v ? 1 : 0));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(v)));
            } else if constexpr (std::is_same_v<T, double>) {
                return PlistPtr(plist_new_real(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return PlistPtr(plist_new_string(v.c_str()));
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return PlistPtr(plist_new_data(reinterpret_cast<const char*>(v.data()), v.size()));
            } else if constexpr (std::is_same_v<T, Array>) {
                PlistPtr array(plist_new_array());
                for (const auto& item : v) {
                    auto node = toPlist(item);
                    if (!node)
                        return nullptr;
                    plist_array_append_item(array.get(), node.release());
                }
                return array;
            } else if constexpr (std::is_same_v<T, Dictionary>) {
                PlistPtr dictionary(plist_new_dict());
                for (const auto& [key, item] : v) {
                    auto node = toPlist(item);
                    if (!node)
                        return nullptr;
                    plist_dict_set_item(dictionary.get(), key.c_str(), node.release());
                }
                return dictionary;
            }
        },
        value.storage());
}

}

std::optional<Value> propertyListWithData(std::span<const std::uint8_t> data)
{
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data.data()), static_cast<std::uint32_t>(data.size()), &root);
    PlistPtr owner(root);
    return toValue(root, 0);
}

std::optional<Value> propertyListWithContentsOfFile(std::string_view devicePath)
{
    auto contents = FileManager::defaultManager().contentsAtPath(devicePath);
    if (!contents)
        return std::nullopt;
    return propertyListWithData(contents->span());
}

std::optional<Bytes> dataWithPropertyList(const Value& value, PropertyListFormat format)
{
    auto root = toPlist(value);
    if (!root)
        return std::nullopt;
    char* text = nullptr;
    std::uint32_t length = 0;
    if (format == PropertyListFormat::XML)
        plist_to_xml(root.get(), &text, &length);
    else
        plist_to_bin(root.get(), &text, &length);
    if (!text)
        return std::nullopt;
    Bytes bytes(text, text + length);
    if (format == PropertyListFormat::XML)
        plist_to_xml_free(text);
    else
        plist_to_bin_free(text);
    return bytes;
}

bool writePropertyListToFile(const Value& value, std::string_view devicePath, PropertyListFormat format)
{
    auto bytes = dataWithPropertyList(value, format);
    return bytes && FileManager::defaultManager().createFileAtPath(devicePath, *bytes);
}

}
