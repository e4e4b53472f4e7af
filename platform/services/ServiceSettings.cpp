/*
 * Reads the services' identifiers and the analytics endpoint from the standard user defaults, and
 * treats an empty string the same as no value. The identifiers fall back to their built-in values
 * even when registerDefaultSettings has not run; the endpoint has no built-in value.
 */
#include "platform/services/ServiceSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace services {

namespace {

std::optional<std::string> nonEmptySetting(std::string_view key)
{
    auto value = ns::UserDefaults::standard().stringForKey(std::string(key));
    // An empty stored value counts as unset, so storing "" restores the built-in identifier or
    // turns the endpoint off.
    if (value && value->empty())
        return std::nullopt;
    return value;
}

}

void registerDefaultSettings()
{
    ns::UserDefaults::standard().registerDefaults({
        { std::string(kAppEventsAppIDKey), kBuiltInAppEventsAppID },
        { std::string(kCrashReporterAppIDKey), kBuiltInCrashReporterAppID },
        { std::string(kAnalyticsTrackingIDKey), kBuiltInAnalyticsTrackingID },
    });
}

std::string appEventsAppID()
{
    return nonEmptySetting(kAppEventsAppIDKey).value_or(std::string(kBuiltInAppEventsAppID));
}

std::string crashReporterAppID()
{
    return nonEmptySetting(kCrashReporterAppIDKey).value_or(std::string(kBuiltInCrashReporterAppID));
}

std::string analyticsTrackingID()
{
    return nonEmptySetting(kAnalyticsTrackingIDKey).value_or(std::string(kBuiltInAnalyticsTrackingID));
}

std::optional<std::string> analyticsEndpoint()
{
    // No default is registered for this key, so the result stays none until a non-empty value is
    // stored.
    return nonEmptySetting(kAnalyticsEndpointKey);
}

}
