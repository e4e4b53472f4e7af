#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/services/AnalyticsParameters.h"

namespace services {

// One analytics hit as it is queued and dispatched: when it was sent (ISO 8601, UTC), by which
// tracker, and all its parameters (the tracking id among them).
struct Hit {
    std::string time;
    std::string trackerName;
    std::string trackingId;
    HitParameters parameters;

    // The record written for the hit: {"time", "tracker", "trackingId", "parameters": {...}}.
    ns::Value toRecord() const;
    // None when the record lacks a field or holds a field of another kind.
    static std::optional<Hit> fromRecord(const ns::Value& record);

    // The parameter's value; none when the hit does not carry it.
    std::optional<std::string> parameter(std::string_view name) const;

    bool operator==(const Hit&) const = default;
};

}
