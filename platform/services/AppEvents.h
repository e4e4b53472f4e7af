#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace services {

// The app-events client of the social network's service: it records the application's
// activations, with the application identifier, as lines of "app-events.jsonl" in the data
// folder ({"event": "activateApp", "appID": ..., "time": ...}). Thread-safe.
class AppEvents {
public:
    // The identifier the events carry; until set, the one of the settings (appEventsAppID()).
    static void setDefaultAppID(std::string appID);
    static std::string defaultAppID();

    // Records one activation of the application; a failure to write is logged.
    static void activateApp();

    // The events file in the data folder in force, and the events recorded in it so far.
    static std::filesystem::path eventsFile();
    static std::vector<ns::Value> recordedEvents();

    // Tests: forgets the identifier that was set.
    static void reset();
};

}
