#pragma once

#include <string_view>

// The application's built-in settings that are not the outside services' identifiers (those
// live with the services, read through the user defaults: services/ServiceSettings.h).
namespace AppSettings {

// The analytics tracker that start-up creates; the first tracker, so the default one.
inline constexpr std::string_view kAnalyticsTrackerName = "Corvchime+";
// Seconds between the analytics client's automatic dispatches.
inline constexpr double kAnalyticsDispatchInterval = 20.0;

// The page the browser opens from the launch screen's "Web" source, and the browser's home page
// when the user defaults name none: a web search engine's home page.
inline constexpr std::string_view kBrowserStartPage = "https://duckduckgo.com/";

}
