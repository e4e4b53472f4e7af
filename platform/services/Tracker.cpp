/*
 * Keeps a tracker's parameters under its mutex and turns each send into a timestamped hit queued
 * with the analytics client.
 */
#include "platform/services/Tracker.h"

#include "platform/services/Analytics.h"
#include "platform/services/Hit.h"
#include "platform/services/JSONLinesFile.h"

namespace services {

Tracker::Tracker(std::string name, std::string trackingId)
    : m_name(std::move(name))
    , m_trackingId(std::move(trackingId))
{
}

std::shared_ptr<Tracker> Tracker::make(std::string name, std::string trackingId)
{
    return std::shared_ptr<Tracker>(new Tracker(std::move(name), std::move(trackingId)));
}

void Tracker::set(std::string_view parameter, std::optional<std::string> value)
{
    std::lock_guard guard(m_lock);
    // A present value adds or replaces the parameter; none erases it, and erasing an absent
    // parameter does nothing.
    if (value)
        m_parameters.insert_or_assign(std::string(parameter), std::move(*value));
    else if (auto it = m_parameters.find(parameter); it != m_parameters.end())
        m_parameters.erase(it);
}

std::optional<std::string> Tracker::get(std::string_view parameter) const
{
    std::lock_guard guard(m_lock);
    if (auto it = m_parameters.find(parameter); it != m_parameters.end())
        return it->second;
    return std::nullopt;
}

void Tracker::send(const HitParameters& hit)
{
    // The timestamp is taken before the lock, at the moment of sending.
    Hit queued { JSONLinesFile::timestamp(), m_name, m_trackingId, {} };
    {
        std::lock_guard guard(m_lock);
        queued.parameters = m_parameters;
        // The copy and the erase happen under one lock, so when two threads send, only one hit
        // carries a session control that was set once.
        if (auto it = m_parameters.find(kSessionControl); it != m_parameters.end())
            m_parameters.erase(it);
    }
    // The hit's own parameters win: a tracker screen name "Home" and a hit screen name "Settings"
    // send "Settings".
    for (const auto& [name, value] : hit)
        queued.parameters.insert_or_assign(name, value);
    // Set last, so the tracker's own id replaces any tracking id found in its parameters or in the
    // hit.
    queued.parameters.insert_or_assign(std::string(kTrackingId), m_trackingId);
    // Enqueued after the lock is released.
    Analytics::sharedInstance().enqueue(std::move(queued));
}

}
