/*
 * Converts a Hit to and from the dictionary record used for the hits file and the uploaded lines,
 * and looks up single parameters by wire name.
 */
#include "platform/services/Hit.h"

namespace services {

ns::Value Hit::toRecord() const
{
    ns::Dictionary values;
    for (const auto& [name, value] : parameters)
        values.emplace(name, value);
    return ns::Dictionary {
        { "time", time },
        { "tracker", trackerName },
        { "trackingId", trackingId },
        { "parameters", std::move(values) },
    };
}

std::optional<Hit> Hit::fromRecord(const ns::Value& record)
{
    // Every field must be present and hold a string, and the parameters must form a dictionary;
    // otherwise the record is rejected.
    auto* time = record["time"].asString();
    auto* tracker = record["tracker"].asString();
    auto* trackingId = record["trackingId"].asString();
    auto* values = record["parameters"].asDictionary();
    if (!time || !tracker || !trackingId || !values)
        return std::nullopt;
    Hit hit { *time, *tracker, *trackingId, {} };
    for (const auto& [name, value] : *values) {
        auto* text = value.asString();
        // A single non-string parameter rejects the whole record rather than being skipped.
        if (!text)
            return std::nullopt;
        hit.parameters.emplace(name, *text);
    }
    return hit;
}

std::optional<std::string> Hit::parameter(std::string_view name) const
{
    // The map's std::less<> comparator allows lookup by string_view without building a
    // std::string.
    if (auto it = parameters.find(name); it != parameters.end())
        return it->second;
    return std::nullopt;
}

}
