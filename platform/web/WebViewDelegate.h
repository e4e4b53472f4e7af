#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/URLRequest.h"
#include "platform/web/Forward.h"

#include <memory>

namespace web {

// Why a load starts, numbered as the platform numbers it. Redirects and loads of embedded
// frames are "other".
enum WebViewNavigationType : int {
    WebViewNavigationTypeLinkClicked = 0,
    WebViewNavigationTypeFormSubmitted = 1,
    WebViewNavigationTypeBackForward = 2,
    WebViewNavigationTypeReload = 3,
    WebViewNavigationTypeFormResubmitted = 4,
    WebViewNavigationTypeOther = 5,
};

// What a web view asks and tells its delegate; every method is optional (the defaults let every
// load go on and do nothing).
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;

    // Asked before every load of the page and of each embedded frame; false drops the load.
    virtual bool webViewShouldStartLoadWithRequestNavigationType(const std::shared_ptr<WebView>& webView,
        const net::URLRequest& request, WebViewNavigationType navigationType)
    {
        return true;
    }
    // The page's load: started, then finished or failed (a dropped response ends it with the
    // "frame load interrupted" error, WebKitErrorDomain 102; another load that replaces it with
    // the cancellation error, NSURLErrorDomain -999).
    virtual void webViewDidStartLoad(const std::shared_ptr<WebView>& webView) { }
    virtual void webViewDidFinishLoad(const std::shared_ptr<WebView>& webView) { }
    virtual void webViewDidFailLoadWithError(const std::shared_ptr<WebView>& webView, const ns::Error& error)
    {
    }
};

}
