/*
 * Sets the agent that web views send by registering it in the user defaults' registration domain;
 * resetUserAgent registers the engine's agent with the device's vendor identifier appended.
 */
#include "BrowserVC/UIWebView+UserAgent.h"
#include "BrowserVC/UserAgent.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Device.h"
#include "platform/web/WebView.h"

#include <fmt/format.h>

namespace UIWebViewUserAgent {

std::shared_ptr<web::WebView> webViewWithUserAgent(const std::string& agent)
{
    // Registration comes first because only web views made afterwards send the agent.
    setUserAgent(agent);
    return web::WebView::init();
}

void setUserAgent(const std::string& agent)
{
    ns::UserDefaults::standard().registerDefaults(
        { { web::WebView::kUserAgentDefaultsKey, ns::Value(agent) } });
}

void resetUserAgent()
{
    setUserAgent(markedUserAgent());
}

std::string markedUserAgent()
{
    const auto identifier = ui::Device::currentDevice().identifierForVendor().UUIDString();
    return UserAgent::defaultUserAgent() + fmt::format(" ReelPocket and udid:[{}]", identifier);
}

}
