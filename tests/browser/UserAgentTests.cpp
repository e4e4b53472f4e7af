#include "BrowserVC/CVWebView.h"
#include "BrowserVC/UIWebView+UserAgent.h"
#include "BrowserVC/UserAgent.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Device.h"
#include "support/HTTPTestServer.h"
#include "support/MainLoopFixture.h"
#include "support/WebEngineSupport.h"

#include <gtest/gtest.h>

namespace {

class UserAgentTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        if (auto reason = fixtures::openWebEngine())
            GTEST_SKIP() << *reason;
    }

    static std::optional<std::string> registeredAgent()
    {
        return ns::UserDefaults::standard().stringForKey(web::WebView::kUserAgentDefaultsKey);
    }

    static std::string expectedMark()
    {
        return " ReelPocket and udid:[" + ui::Device::currentDevice().identifierForVendor().UUIDString()
            + "]";
    }
};

TEST_F(UserAgentTest, TheEnginesAgentIsLookedUpOnceAndMarkedWithTheVendorIdentifier)
{
    const std::string platform = UserAgent::defaultUserAgent();
    EXPECT_EQ(platform, web::WebView::platformUserAgent());
    // A web view made now would send the registered agent; the cached text does not change.
    UIWebViewUserAgent::setUserAgent("Registered/1.0");
    EXPECT_EQ(UserAgent::defaultUserAgent(), platform);

    const std::string marked = UIWebViewUserAgent::markedUserAgent();
    EXPECT_EQ(marked, platform + expectedMark());
    EXPECT_EQ(marked.size(), platform.size() + std::string(" ReelPocket and udid:[]").size() + 36);
}

TEST_F(UserAgentTest, TheRegisteredAgentIsReplacedByEachRegistrationAndReachesTheViewsMadeAfterIt)
{
    auto before = web::WebView::init();
    UIWebViewUserAgent::setUserAgent("First/1.0");
    EXPECT_EQ(registeredAgent(), "First/1.0");
    UIWebViewUserAgent::resetUserAgent();
    EXPECT_EQ(registeredAgent(), UIWebViewUserAgent::markedUserAgent()) << "reset registers the marked agent";

    auto made = UIWebViewUserAgent::webViewWithUserAgent("Second/2.0");
    EXPECT_EQ(registeredAgent(), "Second/2.0");
    EXPECT_EQ(made->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "Second/2.0")
        << "registered before the view was made";
    EXPECT_EQ(made->frame(), cg::Rect());
    EXPECT_FALSE(made->request());
    EXPECT_EQ(before->userAgent(), web::WebView::platformUserAgent()) << "a view made before keeps its agent";
}

TEST_F(UserAgentTest, AViewsOwnAgentIsAnyTextTheDesktopAgentOrTheMarkedOneWhichNeverPilesUp)
{
    auto webView = CVWebView::initWithFrame({ 0, 0, 320, 480 });
    auto other = CVWebView::initWithFrame({ 0, 0, 320, 480 });
    const std::string marked = UIWebViewUserAgent::markedUserAgent();

    webView->setDefaultAgent();
    webView->setDefaultAgent();
    EXPECT_EQ(webView->userAgent(), marked);
    webView->setDesktopAgent();
    EXPECT_EQ(webView->userAgent(), CVWebView::kDesktopAgent);
    webView->setDefaultAgent();
    EXPECT_EQ(webView->userAgent(), marked) << "no trace of the desktop agent";
    webView->setUserAgent("Any text");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "Any text");
    EXPECT_EQ(other->userAgent(), web::WebView::platformUserAgent());
}

TEST_F(UserAgentTest, TheDesktopAndTheMarkedAgentsReachTheServer)
{
    fixtures::HTTPTestServer server;
    server.route("/agent/desktop.html", fixtures::HTTPResponse::text("<p>desktop</p>", "text/html"));
    server.route("/agent/marked.html", fixtures::HTTPResponse::text("<p>marked</p>", "text/html"));
    auto agentSeen = [&](const std::string& path) -> std::optional<std::string> {
        auto request = server.lastRequest(path);
        return request ? request->header("User-Agent") : std::nullopt;
    };
    auto webView = CVWebView::initWithFrame({ 0, 0, 320, 480 });

    webView->setDesktopAgent();
    webView->loadRequest(
        net::URLRequest::requestWithURL(ns::URL::URLWithString(server.URLForPath("/agent/desktop.html"))));
    ASSERT_TRUE(fixtures::waitForWeb([&] { return agentSeen("/agent/desktop.html").has_value(); }));
    webView->setDefaultAgent();
    webView->loadRequest(
        net::URLRequest::requestWithURL(ns::URL::URLWithString(server.URLForPath("/agent/marked.html"))));
    ASSERT_TRUE(fixtures::waitForWeb([&] { return agentSeen("/agent/marked.html").has_value(); }));

    EXPECT_EQ(agentSeen("/agent/desktop.html"), CVWebView::kDesktopAgent);
    EXPECT_EQ(agentSeen("/agent/marked.html"), web::WebView::platformUserAgent() + expectedMark());
}

}
