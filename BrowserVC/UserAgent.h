#pragma once

#include "platform/foundation/Object.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>

// The engine's own agent text, looked up once per process.
class UserAgent : public ns::Object, public web::WebViewDelegate {
public:
    static std::shared_ptr<UserAgent> init();

    // The agent of a plain web view (no frame, no page) asked once, on the first call; every call
    // answers with that text. Main thread.
    static std::string defaultUserAgent();

    // Set when a web view whose delegate this is finishes a load.
    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    void webViewDidFinishLoad(const std::shared_ptr<web::WebView>& webView) override;

protected:
    UserAgent() = default;

private:
    bool m_loaded = false;
};
