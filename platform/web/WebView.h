#pragma once

#include "platform/foundation/Error.h"
#include "platform/graphics/Forward.h"
#include "platform/net/URLRequest.h"
#include "platform/uikit/View.h"
#include "platform/web/Forward.h"
#include "platform/web/WebFrame.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace web {

// A view of the tree whose page the web engine (WebKitGTK) loads and shows. Its delegate (weak) is
// asked before every load of the page and of each embedded frame, and told when the page's load
// starts, finishes or fails; before each response of any frame is shown, the view itself decides
// whether to show it (webViewDecidePolicyForMIMETypeRequestFrameDecisionListener, which subclasses
// override). It keeps the page's history, runs scripts in the page, and sends a user agent of its
// own or the process's.
//
// The engine runs in the one GLib loop: its reports arrive while the run loop runs. Its widget
// lives in a hidden window until a window on the screen shows it over this view's frame (the
// desktop does); the view itself draws the page's still image, when it has one, where the widget
// is not shown. Main thread only.
class WebView : public ui::View {
public:
    // The user-defaults key whose registered text is the agent of the web views made afterwards.
    static constexpr const char* kUserAgentDefaultsKey = "UserAgent";
    // The script that reads the whole document, which the view answers synchronously.
    static constexpr const char* kDocumentHTMLScript = "document.getElementsByTagName('html')[0].outerHTML";

    static std::shared_ptr<WebView> init() { return initWithFrame({}); }
    static std::shared_ptr<WebView> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<WebView> initWithCoder(const ui::Coder& coder);
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<WebViewDelegate>& delegate) { m_delegate = delegate; }
    bool connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target) override;

    // Loading. A request without a URL loads nothing.
    virtual void loadRequest(const net::URLRequest& request);
    virtual void reload();
    virtual void goBack();
    virtual void goForward();
    void stopLoading();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    // The request of the page's load under way, else of the page shown; none before the first.
    const std::optional<net::URLRequest>& request() const;

    // Whether pages are scaled to fit the view. The engine lays pages out at the view's width, so
    // they fit it already; the setting is kept for those who read it.
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }

    // The view's scroll view, which fills it. The page scrolls in the engine.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }

    // A script's result as text (a string, a number or a truth value; "" for anything else),
    // answered at once. "navigator.userAgent" is the agent this view sends. Other scripts are run
    // in the page before each finished load is reported, and answered from that reading; a script
    // asked for the first time joins them and has "" until the next finished load.
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script);
    // Runs a script in the page now; the completion gets its result as above, or the error.
    void evaluateJavaScript(std::string script,
        std::function<void(std::optional<std::string> result, std::optional<ns::Error> error)> completion);

    // The agent this view sends: its own, else the one registered under kUserAgentDefaultsKey when
    // it was made, else the engine's.
    std::string userAgent() const;
    // This view's own agent from now on; empty gives it back the one it was made with.
    void setCustomUserAgent(std::string agent);
    const std::string& customUserAgent() const { return m_customUserAgent; }
    // The engine's own agent.
    static std::string platformUserAgent();

    // Before each response of any frame is shown. The default shows what the engine can show and
    // drops the rest. Subclasses answer through the listener, now or later.
    virtual void webViewDecidePolicyForMIMETypeRequestFrameDecisionListener(
        const std::optional<std::string>& type, const net::URLRequest& request, const WebFrame& frame,
        const std::shared_ptr<PolicyDecisionListener>& listener);

    // For the window that shows the page: the engine's widget (none without an engine), and the
    // picture drawn in its place where the widget is not shown.
    GtkWidget* engineWidget() const;
    const cg::ImagePtr& stillImage() const { return m_stillImage; }
    void setStillImage(cg::ImagePtr image);
    // Every web view alive, in the order they were made.
    static std::vector<std::shared_ptr<WebView>> liveWebViews();

    void drawRect(cg::Context& context, const cg::Rect& rect) override;
    // The page takes the keyboard when a person clicks in it (the window that shows it says so).
    bool canBecomeFirstResponder() const override { return true; }

protected:
    WebView();
    void initializeWithFrame(const cg::Rect& frame) override;

private:
    struct Engine;
    friend struct Engine;

    // The engine's reports, in the order the delegate hears them (see Engine).
    bool askShouldStart(const net::URLRequest& request, WebViewNavigationType type);
    void reportStart();
    void reportFailure(const ns::Error& error);
    void decideResponse(const std::optional<std::string>& type, const net::URLRequest& request,
        const WebFrame& frame, std::shared_ptr<PolicyDecisionListener> listener);
    void setReading(const std::string& script, std::string value);

    std::weak_ptr<WebViewDelegate> m_delegate;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    bool m_scalesPageToFit = false;
    std::string m_madeWithUserAgent; // the registered agent when the view was made, else empty
    std::string m_customUserAgent;
    cg::ImagePtr m_stillImage;
    // The scripts read before each finished load is reported, and what they gave last time.
    std::set<std::string, std::less<>> m_watchedScripts;
    std::map<std::string, std::string, std::less<>> m_readings;
    std::unique_ptr<Engine> m_engine; // none without a display
};

}
