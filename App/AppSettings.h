#pragma once

#include <string>
#include <string_view>

// The application's built-in settings that are not the outside services' identifiers (those
// live with the services, read through the user defaults: services/ServiceSettings.h).
namespace AppSettings {

// The analytics tracker that start-up creates; the first tracker, so the default one.
inline constexpr std::string_view kAnalyticsTrackerName = "Corvchime+";
// Seconds between the analytics client's automatic dispatches.
inline constexpr double kAnalyticsDispatchInterval = 20.0;

// The page the browser opens from the launch screen's "Web" source, and the browser's home page
// when the user defaults name none: a web search engine's home page. Like the services'
// identifiers, a value under kBrowserStartPageKey in the user defaults takes its place (tests point
// the browser at their own server that way).
inline constexpr std::string_view kBrowserStartPage = "https://duckduckgo.com/";
inline constexpr std::string_view kBrowserStartPageKey = "BrowserStartPage";
std::string browserStartPage();

// The publisher's web server, whose demonstration page ("/CorvDL.php") the browser can open. The
// publisher keeps no server: the address is under a name reserved for examples, which never
// resolves.
inline constexpr std::string_view kPublisherServer = "https://corvchime.example";

}
