#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/AnalyticsParameters.h"

namespace services {

// A named analytics tracker with its tracking id, made by Analytics::trackerWithNameTrackingId.
// Parameters set on the tracker go with its later hits; the session control is the exception:
// it goes with the next hit only, so that one "start" or "end" marks one hit. Thread-safe.
class Tracker {
public:
    const std::string& name() const { return m_name; }
    const std::string& trackingId() const { return m_trackingId; }

    // Sets a parameter for the tracker's later hits; none removes it.
    void set(std::string_view parameter, std::optional<std::string> value);
    std::optional<std::string> get(std::string_view parameter) const;

    // Queues a hit with the analytics client: the tracker's parameters, overridden by the hit's
    // own, and the tracking id.
    void send(const HitParameters& hit);

protected:
    Tracker(std::string name, std::string trackingId);

private:
    friend class Analytics;
    static std::shared_ptr<Tracker> make(std::string name, std::string trackingId);

    const std::string m_name;
    const std::string m_trackingId;
    mutable std::mutex m_lock;
    HitParameters m_parameters; // guarded by m_lock
};

}
