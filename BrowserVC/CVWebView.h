#pragma once

#include "platform/foundation/URL.h"
#include "platform/web/WebView.h"

#include <memory>
#include <optional>
#include <string>

// What the browser's web view needs of its delegate when it refuses to show a media response: the
// fields that remember the response, and the media sheet.
class CVWebViewMediaDelegate {
public:
    virtual ~CVWebViewMediaDelegate() = default;

    virtual void setDownloadURL(std::optional<ns::URL> url) = 0;
    virtual void setDownloadMimeType(std::optional<std::string> type) = 0;
    virtual void setString(std::optional<std::string> string) = 0;
    virtual void showMenuForVideo(bool video) = 0;
};

// The browser's web view. It marks every load that the program itself starts (appRequestCall, from
// the call until the delegate has answered the next start-load question), and it never shows a
// media response (MP4 video, MP3 and MPEG audio): it hands the response's URL and type to its
// delegate, which offers the media sheet. It can also send an agent of its own: any text, a desktop
// browser's, or the engine's marked with the device's vendor identifier. Made by the browser's
// interface file ("CVWebView"). Main thread only.
class CVWebView : public web::WebView {
public:
    // A desktop browser's agent.
    static constexpr const char* kDesktopAgent
        = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_8_3) AppleWebKit/537.31 (KHTML, like Gecko) "
          "Chrome/26.0.1410.5 Safari/537.31 ReelPocket";

    static std::shared_ptr<CVWebView> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<CVWebView> initWithCoder(const ui::Coder& coder);
    // Registers the class under its name for interface files.
    static void registerClass();

    bool appRequestCall() const { return m_appRequestCall; }
    void setAppRequestCall(bool appRequestCall) { m_appRequestCall = appRequestCall; }

    // The flag is set first, whether or not the engine then starts a load.
    void loadRequest(const net::URLRequest& request) override;
    void reload() override;
    void goBack() override;
    void goForward() override;

    // Every response of every frame: a media type is dropped and goes to the delegate (which opens
    // the media sheet at once); any other type, or none, is shown. The delegate's download fields
    // are cleared on each decision, after the listener has its answer.
    void webViewDecidePolicyForMIMETypeRequestFrameDecisionListener(const std::optional<std::string>& type,
        const net::URLRequest& request, const web::WebFrame& frame,
        const std::shared_ptr<web::PolicyDecisionListener>& listener) override;

    // This view's agent from now on; other web views keep theirs.
    void setUserAgent(const std::string& agent);
    void setDesktopAgent();
    // The engine's agent marked with the vendor identifier (see UIWebViewUserAgent::markedUserAgent).
    void setDefaultAgent();

protected:
    CVWebView() = default;

private:
    bool m_appRequestCall = false;
};
