/*
 * Records each activation of the application as one JSON line in "app-events.jsonl" in the data
 * folder. The identifier stamped on each event comes from a process-wide optional guarded by
 * g_lock and falls back to the settings' appEventsAppID() while unset. recordedEvents() reads the
 * same file back.
 */
#include "platform/services/AppEvents.h"

#include <mutex>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Log.h"
#include "platform/services/JSONLinesFile.h"
#include "platform/services/ServiceSettings.h"

namespace services {

namespace {

std::mutex g_lock;
std::optional<std::string> g_appID; // guarded by g_lock

}

void AppEvents::setDefaultAppID(std::string appID)
{
    std::lock_guard guard(g_lock);
    g_appID = std::move(appID);
}

// The inner scope releases g_lock before the fallback, so the settings lookup never runs while the
// lock is held.
std::string AppEvents::defaultAppID()
{
    {
        std::lock_guard guard(g_lock);
        if (g_appID)
            return *g_appID;
    }
    return appEventsAppID();
}

void AppEvents::activateApp()
{
    ns::Dictionary event {
        { "event", "activateApp" },
        { "appID", defaultAppID() },
        { "time", JSONLinesFile::timestamp() },
    };
    // A write failure is only logged, so activateApp() never reports an error to its caller.
    if (auto error = JSONLinesFile::append(eventsFile(), { ns::Value(std::move(event)) }))
        ns::logf("App events: cannot record the activation ({})", error->localizedDescription());
}

std::filesystem::path AppEvents::eventsFile()
{
    return ns::DeviceRoot::dataFolder() / "app-events.jsonl";
}

std::vector<ns::Value> AppEvents::recordedEvents()
{
    return JSONLinesFile::read(eventsFile());
}

void AppEvents::reset()
{
    std::lock_guard guard(g_lock);
    // After this, defaultAppID() falls back to the settings again.
    g_appID.reset();
}

}
