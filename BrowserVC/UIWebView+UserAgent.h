#pragma once

#include <memory>
#include <string>

namespace web {
class WebView;
}

// The process-wide agent of web views, registered under "UserAgent" in the user defaults'
// registration domain (never stored): web views made afterwards send it. Main thread only.
namespace UIWebViewUserAgent {

// Registers the agent, then makes a plain web view (no frame, no page), which sends it.
std::shared_ptr<web::WebView> webViewWithUserAgent(const std::string& agent);
// Registers the agent; a later registration replaces it.
void setUserAgent(const std::string& agent);
// Registers the marked agent.
void resetUserAgent();

// The engine's agent (UserAgent::defaultUserAgent) with " ReelPocket and udid:[<identifier>]"
// appended, the identifier being the device's vendor identifier. A web view that sends it tells
// every site it visits the identifier.
std::string markedUserAgent();

}
