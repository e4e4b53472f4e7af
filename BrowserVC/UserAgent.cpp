#include "BrowserVC/UserAgent.h"

#include "platform/web/WebView.h"

std::shared_ptr<UserAgent> UserAgent::init()
{
    return std::shared_ptr<UserAgent>(new UserAgent());
}

std::string UserAgent::defaultUserAgent()
{
    // Filled once, safely against first calls that come together; read without a lock afterwards.
    static const std::string agent = [] {
        auto webView = web::WebView::init();
        return webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    }();
    return agent;
}

void UserAgent::webViewDidFinishLoad(const std::shared_ptr<web::WebView>&)
{
    m_loaded = true;
}
