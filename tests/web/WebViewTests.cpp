/*
 * Drives a web view against a local HTTP test server on the main run loop, and records what
 * reaches the delegate and the server. RecordingDelegate logs every navigation question with its
 * path and type, refuses the paths it is given, and counts finish and fail events for the waits to
 * poll. DecidingWebView logs each response decision and ignores the MIME types it is told to drop.
 * Tests load, click or run scripts, wait for cumulative counts, then compare the logs, the
 * server's request counts and the User-Agent headers it received. Without a usable engine, SetUp
 * skips the test.
 */
#include "platform/foundation/UserDefaults.h"
#include "platform/web/PolicyDecisionListener.h"
#include "platform/web/WebView.h"
#include "support/HTTPTestServer.h"
#include "support/MainLoopFixture.h"
#include "support/WebEngineSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using fixtures::HTTPResponse;
using web::WebViewNavigationType;

// Gives the path plus ?query, so a GET form's request reads /nav/sent.html?q=x; "(none)" stands
// for a missing request or URL.
std::string pathOf(const std::optional<net::URLRequest>& request)
{
    if (!request || !request->URL())
        return "(none)";
    const auto& url = *request->URL();
    return url.path() + (url.query() ? "?" + *url.query() : "");
}

// What the delegate heard, in order.
class RecordingDelegate : public web::WebViewDelegate {
public:
    struct Question {
        std::string path;
        WebViewNavigationType type;
        bool operator==(const Question&) const = default;
    };

    // Every question is logged, refused ones too. Returning false for a path in refused is what
    // keeps its load from being made.
    bool webViewShouldStartLoadWithRequestNavigationType(const std::shared_ptr<web::WebView>&,
        const net::URLRequest& request, WebViewNavigationType type) override
    {
        questions.push_back({ pathOf(request), type });
        return refused.count(pathOf(request)) == 0;
    }
    void webViewDidStartLoad(const std::shared_ptr<web::WebView>& webView) override
    {
        events.push_back("start " + pathOf(webView->request()));
    }
    // onFinish runs inside the finish callback, so what it reads belongs to the page that just
    // finished.
    void webViewDidFinishLoad(const std::shared_ptr<web::WebView>& webView) override
    {
        events.push_back("finish " + pathOf(webView->request()));
        ++finishes;
        if (onFinish)
            onFinish(*webView);
    }
    // The entry joins the error domain, the code and the view's current request path, and the
    // tests compare it as a whole string.
    void webViewDidFailLoadWithError(
        const std::shared_ptr<web::WebView>& webView, const ns::Error& error) override
    {
        events.push_back(
            "fail " + error.domain + " " + std::to_string(error.code) + " " + pathOf(webView->request()));
        ++failures;
    }

    std::vector<Question> questions;
    std::vector<std::string> events;
    std::set<std::string> refused;
    std::function<void(web::WebView&)> onFinish;
    int finishes = 0;
    int failures = 0;
};

// A web view that records its response decisions and drops the types it is told to.
class DecidingWebView : public web::WebView {
public:
    // type is the MIME type as the engine reports it, and may be absent.
    struct Decision {
        std::optional<std::string> type;
        std::string path;
        bool mainFrame;
        bool operator==(const Decision&) const = default;
    };

    // The constructor is protected, so views come from here with a 320 x 480 frame.
    static std::shared_ptr<DecidingWebView> make()
    {
        auto view = std::shared_ptr<DecidingWebView>(new DecidingWebView());
        view->initializeWithFrame({ 0, 0, 320, 480 });
        return view;
    }

    // A dropped type matches only as an exact set key, case included. Every other response goes to
    // the base class's decision.
    void webViewDecidePolicyForMIMETypeRequestFrameDecisionListener(const std::optional<std::string>& type,
        const net::URLRequest& request, const web::WebFrame& frame,
        const std::shared_ptr<web::PolicyDecisionListener>& listener) override
    {
        decisions.push_back({ type, pathOf(request), frame.isMainFrame });
        if (type && dropped.count(*type))
            listener->ignore();
        else
            web::WebView::webViewDecidePolicyForMIMETypeRequestFrameDecisionListener(
                type, request, frame, listener);
    }

    std::vector<Decision> decisions;
    std::set<std::string> dropped;

protected:
    DecidingWebView() = default;
};

class WebViewTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // openWebEngine returns a reason when no engine can run, and GTEST_SKIP here skips the
        // test body.
        if (auto reason = fixtures::openWebEngine())
            GTEST_SKIP() << *reason;
        ASSERT_TRUE(server.isListening());
        webView = DecidingWebView::make();
        // The delegate is attached before any load, so the first question is recorded.
        webView->setDelegate(delegate);
    }

    void load(const std::string& path)
    {
        webView->loadRequest(
            net::URLRequest::requestWithURL(ns::URL::URLWithString(server.URLForPath(path))));
    }
    // Until the delegate has heard of `count` finished loads in all.
    bool waitForFinishes(int count)
    {
        // Counts are totals for the whole test, so each step waits for one more than the previous
        // step did.
        return fixtures::waitForWeb([&] { return delegate->finishes >= count; });
    }
    bool waitForFailures(int count)
    {
        return fixtures::waitForWeb([&] { return delegate->failures >= count; });
    }

    // The agent that the last request for the path came with.
    std::string agentSeen(const std::string& path) const
    {
        // A path never requested, or requested without the header, gives "(none)".
        return server.lastRequest(path)
            .value_or(fixtures::HTTPRequest {})
            .header("User-Agent")
            .value_or("(none)");
    }

    static HTTPResponse page(const std::string& body)
    {
        return HTTPResponse::text("<html><body>" + body + "</body></html>", "text/html");
    }

    fixtures::HTTPTestServer server;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<DecidingWebView> webView;
};

// Nine finishes yield eleven questions: the redirect asks again for its target, and the framed
// page also asks for its frame. The frame's question is waited for on its own. Back and forward
// are both asked as BackForward, and the reload repeats the submitted URL with its query.
TEST_F(WebViewTest, EveryLoadIsPutToTheDelegateWithThePlatformsNavigationType)
{
    server.route("/nav/start.html",
        page("<a id='link' href='/nav/linked.html'>on</a>"
             "<form id='form' action='/nav/sent.html' method='get'><input name='q' value='x'></form>"));
    server.route("/nav/linked.html", page("linked"));
    server.route("/nav/sent.html", page("sent"));
    server.route("/nav/redirect", HTTPResponse::redirect("/nav/target.html"));
    server.route("/nav/target.html", page("target"));
    server.route("/nav/framed.html", page("<iframe src='/nav/inner.html'></iframe>"));
    server.route("/nav/inner.html", page("inner"));

    load("/nav/start.html");
    ASSERT_TRUE(waitForFinishes(1));
    EXPECT_FALSE(webView->canGoBack());
    ASSERT_TRUE(fixtures::clickInPage(*webView, "link"));
    ASSERT_TRUE(waitForFinishes(2));
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());
    webView->goBack();
    ASSERT_TRUE(waitForFinishes(3));
    EXPECT_TRUE(webView->canGoForward());
    webView->goForward();
    ASSERT_TRUE(waitForFinishes(4));
    webView->goBack();
    ASSERT_TRUE(waitForFinishes(5));
    ASSERT_TRUE(fixtures::actInPage(*webView, "document.getElementById('form').submit()"));
    ASSERT_TRUE(waitForFinishes(6));
    webView->reload();
    ASSERT_TRUE(waitForFinishes(7));
    load("/nav/redirect");
    ASSERT_TRUE(waitForFinishes(8));
    EXPECT_EQ(pathOf(webView->request()), "/nav/target.html") << "the request followed the redirect";
    load("/nav/framed.html");
    ASSERT_TRUE(waitForFinishes(9));
    ASSERT_TRUE(fixtures::waitForWeb([&] { return delegate->questions.size() >= 11; }));

    using Q = RecordingDelegate::Question;
    EXPECT_EQ(delegate->questions,
        (std::vector<Q> {
            { "/nav/start.html", web::WebViewNavigationTypeOther },
            { "/nav/linked.html", web::WebViewNavigationTypeLinkClicked },
            { "/nav/start.html", web::WebViewNavigationTypeBackForward },
            { "/nav/linked.html", web::WebViewNavigationTypeBackForward },
            { "/nav/start.html", web::WebViewNavigationTypeBackForward },
            { "/nav/sent.html?q=x", web::WebViewNavigationTypeFormSubmitted },
            { "/nav/sent.html?q=x", web::WebViewNavigationTypeReload },
            { "/nav/redirect", web::WebViewNavigationTypeOther },
            { "/nav/target.html", web::WebViewNavigationTypeOther },
            { "/nav/framed.html", web::WebViewNavigationTypeOther },
            { "/nav/inner.html", web::WebViewNavigationTypeOther },
        }));
}

// A refused main-frame load ends without a finish: loading other.html and then page.html raises
// the count only to 2. The server never sees either refused path, while page.html is requested
// both times.
TEST_F(WebViewTest, ALoadTheDelegateRefusesIsNeverMade)
{
    server.route("/refuse/page.html", page("<iframe src='/refuse/frame.html'></iframe>"));
    server.route("/refuse/frame.html", page("frame"));
    server.route("/refuse/other.html", page("other"));
    delegate->refused = { "/refuse/frame.html", "/refuse/other.html" };

    load("/refuse/page.html");
    ASSERT_TRUE(waitForFinishes(1));
    load("/refuse/other.html");
    load("/refuse/page.html");
    ASSERT_TRUE(waitForFinishes(2));

    EXPECT_EQ(server.requestCount("/refuse/frame.html"), 0u);
    EXPECT_EQ(server.requestCount("/refuse/other.html"), 0u);
    EXPECT_EQ(server.requestCount("/refuse/page.html"), 2u);
}

// A target=_blank link is asked about once, as LinkClicked. It then loads in this view and adds a
// history entry.
TEST_F(WebViewTest, APageThatOpensAWindowOpensItInTheViewItselfAfterOneQuestion)
{
    server.route(
        "/window/page.html", page("<a id='other' target='_blank' href='/window/opened.html'>other</a>"));
    server.route("/window/opened.html", page("opened"));

    load("/window/page.html");
    ASSERT_TRUE(waitForFinishes(1));
    ASSERT_TRUE(fixtures::clickInPage(*webView, "other"));
    ASSERT_TRUE(waitForFinishes(2));

    using Q = RecordingDelegate::Question;
    EXPECT_EQ(delegate->questions,
        (std::vector<Q> { { "/window/page.html", web::WebViewNavigationTypeOther },
            { "/window/opened.html", web::WebViewNavigationTypeLinkClicked } }));
    EXPECT_EQ(pathOf(webView->request()), "/window/opened.html");
    EXPECT_TRUE(webView->canGoBack());
}

// The frame's Content-Type of Text/HTML; charset=utf-8 reaches the decision as Text/HTML, without
// the parameter and with the letters kept as sent. Only the top page is marked as the main frame.
TEST_F(WebViewTest, EachResponseOfEveryFrameIsDecidedOnceWithItsTypeAsSent)
{
    server.route("/decide/page.html", page("<iframe src='/decide/frame.html'></iframe>"));
    server.route("/decide/frame.html", HTTPResponse::text("<p>frame</p>", "Text/HTML; charset=utf-8"));

    load("/decide/page.html");
    ASSERT_TRUE(waitForFinishes(1));
    ASSERT_TRUE(fixtures::waitForWeb([&] { return webView->decisions.size() >= 2; }));

    using D = DecidingWebView::Decision;
    EXPECT_EQ(webView->decisions,
        (std::vector<D> {
            { "text/html", "/decide/page.html", true }, { "Text/HTML", "/decide/frame.html", false } }));
}

// Dropping audio/mpeg makes the frame's load fail before the page finishes, and makes the
// top-level load fail with no finish. That failed load changes neither the request nor the
// history. The 0.3 s run with a never-true condition waits out late events before the logs are
// compared.
TEST_F(WebViewTest, ADroppedResponseEndsItsLoadWithFrameLoadInterruptedAndThePageStays)
{
    server.route("/drop/page.html", page("<iframe src='/drop/inner.mp3'></iframe>"));
    server.route("/drop/inner.mp3", HTTPResponse::text("ID3", "audio/mpeg"));
    server.route("/drop/song.mp3", HTTPResponse::text("ID3", "audio/mpeg"));
    webView->dropped = { "audio/mpeg" };

    load("/drop/page.html");
    ASSERT_TRUE(waitForFinishes(1));
    ASSERT_TRUE(waitForFailures(1));
    load("/drop/song.mp3");
    ASSERT_TRUE(waitForFailures(2));
    runUntil([] { return false; }, 0.3); // nothing more is coming

    EXPECT_EQ(delegate->events,
        (std::vector<std::string> {
            "start /drop/page.html",
            "fail WebKitErrorDomain 102 /drop/page.html",
            "finish /drop/page.html",
            "start /drop/song.mp3",
            "fail WebKitErrorDomain 102 /drop/song.mp3",
        }));
    EXPECT_EQ(pathOf(webView->request()), "/drop/page.html")
        << "after the failure, the page shown is the current one again";
    EXPECT_FALSE(webView->canGoBack());
}

TEST_F(WebViewTest, ALoadThatCannotReachItsServerFailsAndDoesNotFinish)
{
    // closed supplies a URL whose load fails in NSURLErrorDomain; only that prefix is checked, not
    // the code.
    fixtures::ClosedPort closed;
    webView->loadRequest(
        net::URLRequest::requestWithURL(ns::URL::URLWithString(closed.URLForPath("/nowhere.html"))));
    ASSERT_TRUE(waitForFailures(1));
    runUntil([] { return false; }, 0.3);

    ASSERT_EQ(delegate->events.size(), 2u);
    EXPECT_EQ(delegate->events[0], "start /nowhere.html");
    EXPECT_EQ(delegate->events[1].rfind("fail NSURLErrorDomain", 0), 0u) << delegate->events[1];
    EXPECT_EQ(delegate->finishes, 0);
}

// Scripts run synchronously inside onFinish. Before any load, navigator.userAgent already answers
// with the platform agent.
TEST_F(WebViewTest, ScriptsAreAnsweredAtOnceFromTheFinishedPage)
{
    server.route("/script/page.html",
        HTTPResponse::text(
            "<html><head><title>Marked page</title></head><body>marker-42</body></html>", "text/html"));
    std::vector<std::string> html, titles, agents;
    delegate->onFinish = [&](web::WebView& view) {
        html.push_back(view.stringByEvaluatingJavaScriptFromString(web::WebView::kDocumentHTMLScript));
        titles.push_back(view.stringByEvaluatingJavaScriptFromString("document.title"));
        agents.push_back(view.stringByEvaluatingJavaScriptFromString("navigator.userAgent"));
    };

    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent"),
        web::WebView::platformUserAgent())
        << "without a page, the agent the view would send";
    load("/script/page.html");
    ASSERT_TRUE(waitForFinishes(1));
    webView->reload();
    ASSERT_TRUE(waitForFinishes(2));

    ASSERT_EQ(html.size(), 2u);
    EXPECT_EQ(html[0].rfind("<html>", 0), 0u) << html[0];
    EXPECT_NE(html[0].find("marker-42"), std::string::npos) << html[0];
    EXPECT_EQ(titles, (std::vector<std::string> { "", "Marked page" }))
        << "a script asked for the first time is read from the next load on";
    EXPECT_EQ(agents,
        (std::vector<std::string> { web::WebView::platformUserAgent(), web::WebView::platformUserAgent() }));
}

TEST_F(WebViewTest, TheViewsOwnAgentAndTheRegisteredAgentReachTheServer)
{
    server.route("/agent/before.html", page("before"));
    server.route("/agent/after.html", page("after"));
    server.route("/agent/own.html", page("own"));
    server.route("/agent/other.html", page("other"));

    // The defaults are registered after webView exists and before laterView is made, so only
    // laterView takes the registered agent. setCustomUserAgent then changes webView's agent both
    // in its requests and for its scripts.
    ns::UserDefaults::standard().registerDefaults(
        { { web::WebView::kUserAgentDefaultsKey, ns::Value("Registered/1.0") } });
    auto laterView = DecidingWebView::make();
    auto laterDelegate = std::make_shared<RecordingDelegate>();
    laterView->setDelegate(laterDelegate);

    load("/agent/before.html");
    laterView->loadRequest(
        net::URLRequest::requestWithURL(ns::URL::URLWithString(server.URLForPath("/agent/after.html"))));
    ASSERT_TRUE(waitForFinishes(1));
    ASSERT_TRUE(fixtures::waitForWeb([&] { return laterDelegate->finishes >= 1; }));
    webView->setCustomUserAgent("Own/2.0");
    load("/agent/own.html");
    ASSERT_TRUE(waitForFinishes(2));
    laterView->loadRequest(
        net::URLRequest::requestWithURL(ns::URL::URLWithString(server.URLForPath("/agent/other.html"))));
    ASSERT_TRUE(fixtures::waitForWeb([&] { return laterDelegate->finishes >= 2; }));

    EXPECT_EQ(agentSeen("/agent/before.html"), web::WebView::platformUserAgent())
        << "a view made before the registration keeps the engine's agent";
    EXPECT_EQ(agentSeen("/agent/after.html"), "Registered/1.0");
    EXPECT_EQ(agentSeen("/agent/own.html"), "Own/2.0");
    EXPECT_EQ(agentSeen("/agent/other.html"), "Registered/1.0")
        << "one view's own agent leaves the others alone";
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "Own/2.0");
}

// An agent with blanks, a colon and brackets fails isValid, yet it reaches the page, its frame and
// navigator.userAgent unchanged.
TEST_F(WebViewTest, AnAgentOutsideHTTPsGrammarStillReachesTheServerAndThePageAsItIs)
{
    server.route("/odd/page.html", page("<iframe src='/odd/frame.html'></iframe>"));
    server.route("/odd/frame.html", page("frame"));
    server.route("/odd/broken.html", page("broken"));
    const std::string odd = "Odd agent udid:[E621E1F8-C36C-495A-93FC-0C247A3E6E5F]";

    webView->setCustomUserAgent(odd);
    load("/odd/page.html");
    ASSERT_TRUE(waitForFinishes(1));
    ASSERT_TRUE(fixtures::waitForWeb([&] { return server.requestCount("/odd/frame.html") > 0; }));
    std::optional<std::string> pageAgent;
    // evaluateJavaScript answers through its callback later, so the test waits until a result
    // arrives; the error argument is ignored.
    webView->evaluateJavaScript("navigator.userAgent",
        [&](std::optional<std::string> result, std::optional<ns::Error>) { pageAgent = result; });
    ASSERT_TRUE(fixtures::waitForWeb([&] { return pageAgent.has_value(); }));

    EXPECT_EQ(agentSeen("/odd/page.html"), odd);
    EXPECT_EQ(agentSeen("/odd/frame.html"), odd);
    EXPECT_EQ(pageAgent, odd);

    // A text that is no header line goes out in the engine's form, never as a second header.
    webView->setCustomUserAgent("Broken\r\nX-Injected: yes");
    load("/odd/broken.html");
    ASSERT_TRUE(waitForFinishes(2));
    EXPECT_EQ(agentSeen("/odd/broken.html").rfind("CorvchimeEncodedAgent/", 0), 0u)
        << agentSeen("/odd/broken.html");
    EXPECT_FALSE(server.lastRequest("/odd/broken.html")->header("X-Injected"));
}

}
