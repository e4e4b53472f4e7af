#pragma once

#include <optional>
#include <string>
#include <string_view>

// The outside services' settings: their identifiers and where their data goes, read through the
// user defaults. The identifiers have built-in values, registered in the registration domain by
// registerDefaultSettings() at start-up; a value in the persistent domain overrides them.
namespace services {

inline constexpr std::string_view kAppEventsAppIDKey = "AppEventsAppID";
inline constexpr std::string_view kCrashReporterAppIDKey = "CrashReporterAppID";
inline constexpr std::string_view kAnalyticsTrackingIDKey = "AnalyticsTrackingID";
// The analytics collection endpoint (an http or https URL); absent or empty: no upload.
inline constexpr std::string_view kAnalyticsEndpointKey = "AnalyticsEndpoint";

// The built-in identifiers: 15 decimal digits; 24 lower-case hexadecimal digits; "UA-", eight
// digits, "-", one digit.
inline constexpr std::string_view kBuiltInAppEventsAppID = "481736290517364";
inline constexpr std::string_view kBuiltInCrashReporterAppID = "7c3e91a05bd24f68e1a9c05d";
inline constexpr std::string_view kBuiltInAnalyticsTrackingID = "UA-48173629-1";

// Registers the built-in identifiers in the user defaults' registration domain.
void registerDefaultSettings();

// The identifiers in force (the built-in value when the user defaults hold none).
std::string appEventsAppID();
std::string crashReporterAppID();
std::string analyticsTrackingID();

// The analytics collection endpoint; none unless configured.
std::optional<std::string> analyticsEndpoint();

}
