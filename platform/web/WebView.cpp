/*
 * Runs a WebKitGTK web view behind the platform's web-view API. The private Engine owns the
 * WebKitWebView, listens to its decide-policy, load-changed and load-failed signals, and turns
 * them into delegate calls. Navigation decisions ask the delegate at once through askShouldStart;
 * response decisions go through decideResponse to the overridable policy method, whose listener
 * may answer later. Start, finish and failure reports wait in Engine::reports and are delivered in
 * order; a finished load first runs every watched script and stores the readings that
 * stringByEvaluatingJavaScriptFromString answers from, holding later reports until all scripts
 * return. Every public method checks m_engine, which exists only when WebEngine says it is
 * available.
 */
#include "platform/web/WebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/ScrollView.h"
#include "platform/web/PolicyDecisionListener.h"
#include "platform/web/UserAgentHeader.h"
#include "platform/web/WebEngine.h"

#include <algorithm>
#include <deque>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

namespace web {

namespace {

constexpr const char* kUserAgentScript = "navigator.userAgent";
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
constexpr long kURLErrorCancelled = -999;
constexpr long kURLErrorUnknown = -1;
constexpr long kFrameLoadInterrupted = 102;

// main thread only; kept for the process, since web views can outlive static objects at exit
std::vector<WebView*>& registry()
{
    // Holds raw pointers, added by the constructor and removed by the destructor, so every entry
    // points to an object that still exists, though not always one still owned by a shared_ptr.
    static auto* const views = new std::vector<WebView*>();
    return *views;
}

net::URLRequest requestFrom(WebKitURIRequest* request)
{
    // A null request or a null URI gives a request with no URL instead of failing.
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return net::URLRequest::requestWithURL(uri ? ns::URL::URLWithString(uri) : std::nullopt);
}

// The type as the server wrote it (the engine's own reading changes its case); for a response
// that did not come over HTTP, the type the engine gives it.
std::optional<std::string> typeAsSent(WebKitURIResponse* response)
{
    // When the response has HTTP headers but no Content-Type, the result is none, and the engine's
    // own MIME type is not tried.
    if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
        // Passing null for the parameters keeps only the media type, so "text/html; charset=utf-8"
        // gives "text/html".
        const char* type = soup_message_headers_get_content_type(headers, nullptr);
        return type ? std::optional<std::string>(type) : std::nullopt;
    }
    const char* type = webkit_uri_response_get_mime_type(response);
    // An empty type from the engine counts as none.
    return type && *type ? std::optional<std::string>(type) : std::nullopt;
}

// The engine's errors in the domains and codes of the platform's web view.
ns::Error errorFrom(const GError* error)
{
    const std::string message = error && error->message ? error->message : "";
    // Policy errors keep the engine's code; cancellation becomes -999; every other error, and a
    // null one, collapses to -1 with the engine's code lost.
    if (error && error->domain == WEBKIT_POLICY_ERROR)
        return ns::Error::make(kWebKitErrorDomain, error->code, message);
    if (error && error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
        return ns::Error::make(kURLErrorDomain, kURLErrorCancelled, message);
    return ns::Error::make(kURLErrorDomain, kURLErrorUnknown, message);
}

ns::Error frameLoadInterrupted()
{
    return ns::Error::make(kWebKitErrorDomain, kFrameLoadInterrupted, "Frame load interrupted");
}

// A string, a number or a truth value as text; "" for anything else.
std::string scriptResultText(JSCValue* value)
{
    // Objects, arrays, null and undefined all give "" rather than their text form.
    if (!value || !(jsc_value_is_string(value) || jsc_value_is_number(value) || jsc_value_is_boolean(value)))
        return {};
    // jsc_value_to_string hands back newly allocated text, so it is freed here after being copied.
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// What a script run in the page hands back to its caller, which may be gone by then.
struct ScriptRun {
    std::function<void(std::optional<std::string>, std::optional<ns::Error>)> completion;

    // Takes back ownership of the ScriptRun made by evaluateJavaScript, so it is deleted on every
    // path. A run cancelled by the Engine's destructor calls no completion, so callers are not
    // called back about a view that is going away.
    static void finished(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<ScriptRun> run(static_cast<ScriptRun*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) {
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            auto failure
                = ns::Error::make("WKErrorDomain", error->code, error->message ? error->message : "");
            g_error_free(error);
            if (!cancelled && run->completion)
                run->completion(std::nullopt, failure);
            return;
        }
        std::string text = scriptResultText(value);
        // On success the value is a new reference, released once its text is taken.
        g_object_unref(value);
        if (run->completion)
            run->completion(std::move(text), std::nullopt);
    }
};

}

// The engine behind one web view: its widget, its signals, and the bookkeeping that turns the
// engine's reports into the delegate's. The delegate hears the page's load events in the order
// they happened; a finished load waits until the page's readings are in, and the events after it
// wait with it.
struct WebView::Engine {
    explicit Engine(WebView& owner);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void applyUserAgent();

    // The delegate's reports, in order.
    void post(std::function<void()> report);
    void flush();
    void readPageThenReportFinish();

    void decideNavigation(WebKitPolicyDecision* decision, bool newWindow);
    void decideResponse(WebKitPolicyDecision* decision);
    void loadChanged(WebKitLoadEvent event);
    void loadFailed(const GError* error);

    static gboolean onDecidePolicy(
        WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self);

    // The WebView that holds this Engine in m_engine, so it outlives the Engine.
    WebView& owner;
    WebKitWebView* view = nullptr; // strong
    // Shared by every evaluateJavaScript call of this view.
    GCancellable* cancellable = nullptr; // strong: cancels the scripts under way when the view goes

    // The requests of the page: of the load under way or of the page shown (`current`), of the
    // page shown (`committed`), and of the last load the delegate let go (the next load to start).
    std::optional<net::URLRequest> current;
    std::optional<net::URLRequest> committed;
    std::optional<net::URLRequest> lastDecided;
    // Incremented at each load start; a queued failure compares it so an old load's failure does
    // not reset `current` for a newer load.
    unsigned loadSerial = 0;
    // Set by load-failed and cleared by the next started or finished event, so a failed load
    // produces no finish report.
    bool loadHasFailed = false;
    // A load that a page asked to open in a new window, already put to the delegate.
    std::optional<std::string> preapprovedURI;

    // Delegate reports not yet delivered, oldest first.
    std::deque<std::function<void()>> reports;
    // True while the watched scripts of a finished load are running; flush delivers nothing while
    // it is set.
    bool readingPage = false;
    // Stops nested flushes: a report whose delegate call posts another report only queues it, and
    // the outer loop delivers it afterwards in order.
    bool flushing = false;
};

// The settings go in when the view is created; ref_sink turns the floating reference into the
// single strong one the destructor releases. The UserAgentHeader::pageScript script is injected at
// document start in every frame, before the page's own scripts. The signals take this Engine as
// data and are disconnected by data in the destructor.
WebView::Engine::Engine(WebView& owner)
    : owner(owner)
    , cancellable(g_cancellable_new())
{
    WebKitSettings* settings = webkit_settings_new();
    // Pages are drawn on the processor: a view this size gains little from the graphics card's
    // compositing, which costs some 70 MB more per page with a software renderer (as under Xvfb).
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "network-session", WebEngine::networkSession(), "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_ref_sink(view);
    WebKitUserScript* agentScript = webkit_user_script_new(UserAgentHeader::pageScript().c_str(),
        WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), agentScript);
    webkit_user_script_unref(agentScript);
    applyUserAgent();
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);
    WebEngine::park(GTK_WIDGET(view));
}

WebView::Engine::~Engine()
{
    // Cancelled first, so scripts still under way finish as cancelled and ScriptRun::finished
    // skips their completions.
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    // Disconnected before the web process is terminated and the widget released, so nothing
    // emitted during teardown reaches this Engine.
    g_signal_handlers_disconnect_by_data(view, this);
    // The page goes with its view; the engine would otherwise keep the process for a while.
    webkit_web_view_terminate_web_process(view);
    if (gtk_widget_get_parent(GTK_WIDGET(view)))
        gtk_widget_unparent(GTK_WIDGET(view));
    g_object_unref(view);
}

// Reads the setting back after writing it: any change the engine makes to the text falls back to
// the UserAgentHeader::encoded form, which is set without a second check.
void WebView::Engine::applyUserAgent()
{
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    const std::string agent = owner.userAgent();
    const std::string form = UserAgentHeader::engineForm(agent);
    webkit_settings_set_user_agent(settings, form.c_str());
    // The engine's own reading of the grammar is the last word.
    if (form != webkit_settings_get_user_agent(settings))
        webkit_settings_set_user_agent(settings, UserAgentHeader::encoded(agent).c_str());
}

void WebView::Engine::post(std::function<void()> report)
{
    // Every report goes through the queue, so it runs at once only when no flush is under way and
    // no page reading holds the queue.
    reports.push_back(std::move(report));
    flush();
}

// Each report is popped before it runs, and readingPage is checked again on every pass. When a
// finished load's reading starts in the middle of a flush, the loop stops and later reports stay
// queued until finish clears the flag and flushes again.
void WebView::Engine::flush()
{
    if (flushing)
        return;
    flushing = true;
    while (!readingPage && !reports.empty()) {
        auto report = std::move(reports.front());
        reports.pop_front();
        report();
    }
    flushing = false;
}

// The shared count starts at the number of watched scripts. With two scripts it starts at 2; each
// completion stores its reading and counts down, and the second reaches 0 and calls finish, which
// reports didFinishLoad and then delivers the reports held meanwhile, such as the next load's
// start. Owners are held weakly, so a view that goes away while the scripts run gets no finish.
void WebView::Engine::readPageThenReportFinish()
{
    readingPage = true;
    auto pending = std::make_shared<std::size_t>(owner.m_watchedScripts.size());
    std::weak_ptr<WebView> weakOwner = owner.sharedAs<WebView>();
    auto finish = [weakOwner] {
        auto self = weakOwner.lock();
        if (!self || !self->m_engine)
            return;
        self->m_engine->readingPage = false;
        if (auto delegate = self->delegate())
            delegate->webViewDidFinishLoad(self);
        if (self->m_engine)
            self->m_engine->flush();
    };
    if (*pending == 0) {
        // With no watched scripts the finish is reported at once; when this happens inside a
        // flush, the outer loop goes on delivering.
        finish();
        return;
    }
    // The count and the set are both taken now; a script first asked for during the reading waits
    // for the next finished load.
    for (const auto& script : owner.m_watchedScripts) {
        owner.evaluateJavaScript(script,
            [weakOwner, script, pending, finish](
                std::optional<std::string> result, std::optional<ns::Error>) {
                if (auto self = weakOwner.lock())
                    self->setReading(script, result.value_or(""));
                if (--*pending == 0)
                    finish();
            });
    }
}

// A load this view started for a page's new-window request was already approved, so its
// same-window decision is used without asking again; the match is on the exact URI text, and the
// approval is spent once.
void WebView::Engine::decideNavigation(WebKitPolicyDecision* decision, bool newWindow)
{
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* engineRequest = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(engineRequest);
    const std::string address = uri ? uri : "";
    auto request = requestFrom(engineRequest);

    if (!newWindow && preapprovedURI == address) {
        preapprovedURI.reset();
        lastDecided = request;
        webkit_policy_decision_use(decision);
        return;
    }
    const auto type = webkit_navigation_action_is_redirect(action)
        ? WebViewNavigationTypeOther
        : static_cast<WebViewNavigationType>(webkit_navigation_action_get_navigation_type(action));
    const bool go = owner.askShouldStart(request, type);
    if (newWindow) {
        // This view has no other window to give: the page's new window opens here instead.
        webkit_policy_decision_ignore(decision);
        // An empty address is approved but loads nothing.
        if (go && !address.empty()) {
            preapprovedURI = address;
            webkit_web_view_load_request(view, engineRequest);
        }
        return;
    }
    if (go) {
        lastDecided = request;
        webkit_policy_decision_use(decision);
        return;
    }
    webkit_policy_decision_ignore(decision);
    // A load of the program's that the delegate refused never gets under way.
    if (current && current->URL() && request.URL() && *current->URL() == *request.URL())
        current = committed;
}

// A main-frame main resource makes `current` the response's request, so it follows redirects. The
// decision is referenced because the listener may answer after this returns; the answer drops that
// reference.
void WebView::Engine::decideResponse(WebKitPolicyDecision* decision)
{
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    auto request = requestFrom(webkit_response_policy_decision_get_request(responseDecision));
    const WebFrame frame { webkit_response_policy_decision_is_main_frame_main_resource(responseDecision)
        != FALSE };
    if (frame.isMainFrame)
        current = request;

    g_object_ref(decision);
    std::weak_ptr<WebView> weakOwner = owner.sharedAs<WebView>();
    auto listener = PolicyDecisionListener::listenerWithAnswer([decision, frame, weakOwner](bool use) {
        if (use)
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
        // The engine reports the page's own interrupted load; an embedded frame's is reported here.
        if (!use && !frame.isMainFrame) {
            if (auto self = weakOwner.lock())
                self->reportFailure(frameLoadInterrupted());
        }
    });
    // A response without a type reaches the policy method as none, which the default shows.
    owner.decideResponse(typeAsSent(webkit_response_policy_decision_get_response(responseDecision)), request,
        frame, std::move(listener));
}

void WebView::Engine::loadChanged(WebKitLoadEvent event)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        // Starting a load clears any failure left by the previous one and makes the last approved
        // navigation the current request.
        ++loadSerial;
        loadHasFailed = false;
        if (lastDecided)
            current = lastDecided;
        owner.reportStart();
        break;
    case WEBKIT_LOAD_REDIRECTED:
        // A redirect passes through decideNavigation first, so lastDecided already names the new
        // address.
        if (lastDecided)
            current = lastDecided;
        break;
    case WEBKIT_LOAD_COMMITTED:
        // A load that no decision or loadRequest named takes its request from the engine's URI.
        if (!current) {
            const char* uri = webkit_web_view_get_uri(view);
            current = net::URLRequest::requestWithURL(uri ? ns::URL::URLWithString(uri) : std::nullopt);
        }
        committed = current;
        break;
    case WEBKIT_LOAD_FINISHED:
        // A failed load is reported as failed only.
        if (loadHasFailed) {
            loadHasFailed = false;
            break;
        }
        // Posted rather than run, so the page is read only after the earlier reports reach the
        // delegate.
        post([this] { readPageThenReportFinish(); });
        break;
    }
}

void WebView::Engine::loadFailed(const GError* error)
{
    loadHasFailed = true;
    // With a reading under way the report may run later. If load 3 fails and load 4 starts before
    // the report runs, the serials differ (3 and 4) and load 4's `current` is left alone.
    const unsigned serial = loadSerial;
    const ns::Error failure = errorFrom(error);
    post([this, serial, failure] {
        // No report is made for a view no longer held by a shared_ptr.
        auto self = owner.sharedAs<WebView>();
        if (!self)
            return;
        if (auto delegate = self->delegate())
            delegate->webViewDidFailLoadWithError(self, failure);
        // The failed load is no longer under way: the page shown is the current one again.
        if (self->m_engine && loadSerial == serial)
            current = committed;
    });
}

gboolean WebView::Engine::onDecidePolicy(
    WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self)
{
    auto* engine = static_cast<Engine*>(self);
    // Holds the view for the whole call, so a delegate dropping its last reference cannot destroy
    // this Engine midway. Without a shared owner the engine's default decision applies.
    auto keepAlive = engine->owner.sharedAs<WebView>();
    if (!keepAlive)
        return FALSE;
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        engine->decideNavigation(decision, false);
        // TRUE tells the engine the decision is answered here, now or later through the listener.
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        engine->decideNavigation(decision, true);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        engine->decideResponse(decision);
        return TRUE;
    }
    // Any other decision type keeps the engine's default.
    return FALSE;
}

void WebView::Engine::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto* engine = static_cast<Engine*>(self);
    if (auto keepAlive = engine->owner.sharedAs<WebView>())
        engine->loadChanged(event);
}

gboolean WebView::Engine::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self)
{
    auto* engine = static_cast<Engine*>(self);
    if (auto keepAlive = engine->owner.sharedAs<WebView>())
        engine->loadFailed(error);
    // The page shown stays, without the engine's error page, as on the phone.
    return TRUE;
}

// MARK: The view

std::shared_ptr<WebView> WebView::initWithFrame(const cg::Rect& frame)
{
    // The constructor is protected, so make_shared cannot reach it.
    auto view = std::shared_ptr<WebView>(new WebView());
    view->initializeWithFrame(frame);
    return view;
}

std::shared_ptr<WebView> WebView::initWithCoder(const ui::Coder& coder)
{
    auto view = std::shared_ptr<WebView>(new WebView());
    view->initializeWithCoder(coder);
    return view;
}

WebView::WebView()
{
    // Registered before initialization, which gives liveWebViews its creation order.
    registry().push_back(this);
}

WebView::~WebView()
{
    // The Engine goes first, while this view's members are still there for its teardown.
    m_engine.reset();
    auto& views = registry();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void WebView::initializeWithFrame(const cg::Rect& frame)
{
    ui::View::initializeWithFrame(frame);
    setBackgroundColor(cg::Color::whiteColor());
    m_scrollView = ui::ScrollView::initWithFrame(bounds());
    m_scrollView->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    addSubview(m_scrollView);

    // The whole document is watched from the start, so each finished load reads its HTML.
    m_watchedScripts.insert(kDocumentHTMLScript);
    // Read once, so a later change to the default affects only views made afterwards.
    if (auto registered = ns::UserDefaults::standard().stringForKey(kUserAgentDefaultsKey))
        m_madeWithUserAgent = *registered;
    // Made last: the Engine's constructor applies the user agent and so needs m_madeWithUserAgent
    // set.
    if (WebEngine::isAvailable())
        m_engine = std::make_unique<Engine>(*this);
}

bool WebView::connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target)
{
    // Another outlet name, or a target that is not a WebViewDelegate, leaves the delegate
    // unchanged and returns false.
    if (name != "delegate")
        return false;
    auto delegate = std::dynamic_pointer_cast<WebViewDelegate>(target);
    if (!delegate)
        return false;
    setDelegate(delegate);
    return true;
}

// MARK: Loading

void WebView::loadRequest(const net::URLRequest& request)
{
    if (!m_engine)
        return;
    if (!request.URL()) {
        ns::log("WebView: a request without a URL loads nothing");
        return;
    }
    // Set before the engine starts, so request() names the new page at once; decideNavigation puts
    // it back if the delegate refuses it.
    m_engine->current = request;
    WebKitURIRequest* engineRequest = webkit_uri_request_new(request.URL()->absoluteString().c_str());
    webkit_web_view_load_request(m_engine->view, engineRequest);
    g_object_unref(engineRequest);
}

void WebView::reload()
{
    if (m_engine)
        webkit_web_view_reload(m_engine->view);
}

void WebView::goBack()
{
    if (m_engine)
        webkit_web_view_go_back(m_engine->view);
}

void WebView::goForward()
{
    if (m_engine)
        webkit_web_view_go_forward(m_engine->view);
}

void WebView::stopLoading()
{
    if (m_engine)
        webkit_web_view_stop_loading(m_engine->view);
}

bool WebView::canGoBack() const
{
    return m_engine && webkit_web_view_can_go_back(m_engine->view);
}

bool WebView::canGoForward() const
{
    return m_engine && webkit_web_view_can_go_forward(m_engine->view);
}

bool WebView::isLoading() const
{
    return m_engine && webkit_web_view_is_loading(m_engine->view);
}

const std::optional<net::URLRequest>& WebView::request() const
{
    // A static gives a reference to return when there is no engine member.
    static const std::optional<net::URLRequest> none;
    return m_engine ? m_engine->current : none;
}

// MARK: Scripts

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script)
{
    // Only the exact text matches; the script is not run.
    if (script == kUserAgentScript)
        return userAgent();
    // The transparent comparator finds the reading by string_view without building a string.
    if (auto reading = m_readings.find(script); reading != m_readings.end())
        return reading->second;
    // Logged only when the script is new; until its first reading, watched or not, the answer is
    // "".
    if (m_watchedScripts.insert(std::string(script)).second)
        ns::logf("WebView: the page is read with \"{}\" from its next finished load on", script);
    return {};
}

void WebView::evaluateJavaScript(
    std::string script, std::function<void(std::optional<std::string>, std::optional<ns::Error>)> completion)
{
    if (!m_engine) {
        if (completion)
            completion(std::nullopt, ns::Error::make("WKErrorDomain", 1, "The web engine is not available"));
        return;
    }
    // Ownership passes to ScriptRun::finished, which deletes it. The length is passed explicitly,
    // and no world name is given, so the script runs in the page's own world.
    auto* run = new ScriptRun { std::move(completion) };
    webkit_web_view_evaluate_javascript(m_engine->view, script.c_str(), static_cast<gssize>(script.size()),
        nullptr, nullptr, m_engine->cancellable, ScriptRun::finished, run);
}

void WebView::setReading(const std::string& script, std::string value)
{
    m_readings[script] = std::move(value);
}

// MARK: User agents

std::string WebView::userAgent() const
{
    // A custom agent wins, then the registered one, then the engine's; with no engine and neither
    // set, the result is "".
    if (!m_customUserAgent.empty())
        return m_customUserAgent;
    if (!m_madeWithUserAgent.empty())
        return m_madeWithUserAgent;
    return platformUserAgent();
}

void WebView::setCustomUserAgent(std::string agent)
{
    m_customUserAgent = std::move(agent);
    // Applied at once, so requests made after this call send the new agent.
    if (m_engine)
        m_engine->applyUserAgent();
}

std::string WebView::platformUserAgent()
{
    return WebEngine::isAvailable() ? WebEngine::platformUserAgent() : std::string();
}

// MARK: Reports

bool WebView::askShouldStart(const net::URLRequest& request, WebViewNavigationType type)
{
    auto self = sharedAs<WebView>();
    auto delegate = this->delegate();
    // With no delegate every load goes on.
    return !delegate || delegate->webViewShouldStartLoadWithRequestNavigationType(self, request, type);
}

void WebView::reportStart()
{
    // Called only by the Engine, so m_engine exists; the report waits its turn in the queue.
    m_engine->post([this] {
        auto self = sharedAs<WebView>();
        if (auto delegate = this->delegate())
            delegate->webViewDidStartLoad(self);
    });
}

void WebView::reportFailure(const ns::Error& error)
{
    // Without an engine there is no queue, so the failure is dropped.
    if (!m_engine)
        return;
    m_engine->post([this, error] {
        auto self = sharedAs<WebView>();
        if (auto delegate = this->delegate())
            delegate->webViewDidFailLoadWithError(self, error);
    });
}

void WebView::decideResponse(const std::optional<std::string>& type, const net::URLRequest& request,
    const WebFrame& frame, std::shared_ptr<PolicyDecisionListener> listener)
{
    // Keeps the view alive while the override runs.
    auto self = sharedAs<WebView>();
    webViewDecidePolicyForMIMETypeRequestFrameDecisionListener(type, request, frame, listener);
}

// Shows a response with no type. Without an engine, or when the engine cannot show the type (an
// archive, say), it is dropped; a dropped embedded-frame response is then reported as an
// interrupted frame load.
void WebView::webViewDecidePolicyForMIMETypeRequestFrameDecisionListener(
    const std::optional<std::string>& type, const net::URLRequest&, const WebFrame&,
    const std::shared_ptr<PolicyDecisionListener>& listener)
{
    // What the engine cannot show is dropped rather than saved: this view downloads nothing.
    if (!type || (m_engine && webkit_web_view_can_show_mime_type(m_engine->view, type->c_str())))
        listener->use();
    else
        listener->ignore();
}

// MARK: The window's part

GtkWidget* WebView::engineWidget() const
{
    return m_engine ? GTK_WIDGET(m_engine->view) : nullptr;
}

void WebView::setStillImage(cg::ImagePtr image)
{
    // The same image again causes no redraw.
    if (image == m_stillImage)
        return;
    m_stillImage = std::move(image);
    setNeedsDisplay();
}

std::vector<std::shared_ptr<WebView>> WebView::liveWebViews()
{
    std::vector<std::shared_ptr<WebView>> views;
    // Views not owned by a shared_ptr at the moment, as while one is being made or destroyed, are
    // left out.
    for (auto* view : registry()) {
        if (auto shared = view->sharedAs<WebView>())
            views.push_back(std::move(shared));
    }
    return views;
}

void WebView::drawRect(cg::Context& context, const cg::Rect& rect)
{
    ui::View::drawRect(context, rect);
    // The image is stretched over the whole bounds, on top of what the base view drew.
    if (m_stillImage)
        context.drawImage(*m_stillImage, bounds());
}

}
