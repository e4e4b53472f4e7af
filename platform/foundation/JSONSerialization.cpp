/*
 * Converts between JSON text and Value by going through nlohmann::json: reading parses the text
 * without exceptions, then toValue walks the tree into Value arrays and dictionaries; writing has
 * toJson build a tree from the Value variant, then dumps it. Both walks pass taggedBytes down,
 * which decides whether a one-member {"$bytes": string} object reads back as bytes and whether
 * bytes can be written at all. A write fails as a whole when any nested value has no JSON form,
 * since an empty optional is passed up through every level.
 */
#include "platform/foundation/JSONSerialization.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace ns {

namespace {

using Json = nlohmann::json;

// Key of the one-member object that stands for bytes when taggedBytes is set.
constexpr const char* kBytesTag = "$bytes";

std::string base64(const Bytes& bytes)
{
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

std::optional<Bytes> unbase64(const std::string& text)
{
    // g_base64_decode skips characters outside the alphabet; reject them instead.
    for (char c : text) {
        if (!(g_ascii_isalnum(c) || c == '+' || c == '/' || c == '='))
            return std::nullopt;
    }
    gsize length = 0;
    guchar* data = g_base64_decode(text.c_str(), &length);
    // g_base64_decode reports the decoded length separately; the buffer is copied into Bytes and
    // then freed.
    Bytes out(data, data + length);
    g_free(data);
    return out;
}

Value toValue(const Json& json, bool taggedBytes)
{
    switch (json.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::boolean:
        return Value(json.get<bool>());
    case Json::value_t::number_integer:
        return Value(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        auto u = json.get<std::uint64_t>();
        // Unsigned values above INT64_MAX, e.g. 18446744073709551615, become a double, which
        // rounds them; smaller ones stay integers.
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            return Value(static_cast<double>(u));
        return Value(static_cast<std::int64_t>(u));
    }
    case Json::value_t::number_float:
        return Value(json.get<double>());
    case Json::value_t::string:
        return Value(json.get<std::string>());
    case Json::value_t::binary:
        return Value(Bytes(json.get_binary().begin(), json.get_binary().end()));
    case Json::value_t::array: {
        Array array;
        array.reserve(json.size());
        for (auto& item : json)
            array.push_back(toValue(item, taggedBytes));
        return Value(std::move(array));
    }
    case Json::value_t::object: {
        // Only an object with exactly one member, "$bytes", holding a string becomes bytes; with
        // invalid base64 or any extra member it falls through and is read as an ordinary
        // dictionary.
        if (taggedBytes && json.size() == 1 && json.contains(kBytesTag) && json[kBytesTag].is_string()) {
            if (auto bytes = unbase64(json[kBytesTag].get<std::string>()))
                return Value(std::move(*bytes));
        }
        Dictionary dictionary;
        for (auto& [key, item] : json.items())
            dictionary.emplace(key, toValue(item, taggedBytes));
        return Value(std::move(dictionary));
    }
    }
    // Fallback after the switch: an empty Value, the same as JSON null.
    return {};
}

std::optional<Json> toJson(const Value& value, bool taggedBytes)
{
    return std::visit(
        [&](const auto& v) -> std::optional<Json> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return Json(nullptr);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                // Bytes without taggedBytes have no JSON form, so the whole write fails.
                if (!taggedBytes)
                    return std::nullopt;
                return Json { { kBytesTag, base64(v) } };
            } else if constexpr (std::is_same_v<T, Array>) {
                Json array = Json::array();
                for (auto& item : v) {
                    auto json = toJson(item, taggedBytes);
                    if (!json)
                        return std::nullopt;
                    array.push_back(std::move(*json));
                }
                return array;
            } else if constexpr (std::is_same_v<T, Dictionary>) {
                Json object = Json::object();
                for (auto& [key, item] : v) {
                    auto json = toJson(item, taggedBytes);
                    if (!json)
                        return std::nullopt;
                    object[key] = std::move(*json);
                }
                return object;
            } else if constexpr (std::is_same_v<T, double>) {
                // NaN and infinities cannot be written as JSON numbers.
                if (!std::isfinite(v))
                    return std::nullopt;
                return Json(v);
            } else {
                return Json(v);
            }
        },
        value.storage());
}

}

JSONSerialization::Result JSONSerialization::JSONObjectWithData(std::string_view text, Options options)
{
    // With exceptions off, a parse error yields a discarded value rather than throwing.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        return Error::make(kErrorDomain, kReadCorruptError, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    return toValue(json, options.taggedBytes);
}

std::variant<std::string, Error> JSONSerialization::dataWithJSONObject(const Value& value, Options options)
{
    auto json = toJson(value, options.taggedBytes);
    if (!json)
        return Error::make(kErrorDomain, kWriteInvalidError, "Invalid type in JSON write (bytes or a non-finite number).");
    // Texts that are not valid UTF-8 are written with replacement characters rather than failing.
    return json->dump(options.pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}
