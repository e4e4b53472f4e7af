#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "support/XvfbServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// For tests whose web views load pages: the web engine opens on the process's own X display
// (XvfbServer), where its widgets stay in the engine's hidden window. Only the tests that include
// this header link the engine.
namespace fixtures {

// How long a test waits for the engine (which starts processes of its own) in real time, with room
// for sanitizer builds on a busy machine.
inline constexpr double kWebPatience = 60.0;

// Opens the engine; the reason when it can't, for GTEST_SKIP.
inline std::optional<std::string> openWebEngine()
{
    auto& server = XvfbServer::shared();
    if (!server.display())
        return "No X display for the web engine: " + server.unavailableReason();
    if (!web::WebEngine::isAvailable())
        return "The web engine cannot open " + *server.display();
    return std::nullopt;
}

// Pumps the loop until the condition holds; false after kWebPatience seconds of real time.
inline bool waitForWeb(const std::function<bool()>& condition)
{
    return ns::RunLoop::main().runUntil(condition, kWebPatience);
}

// Runs a script in the page, as a user's action would (a click on an element, a form sent): the
// engine counts it as the user's gesture. Waits until the page has run it; false when it failed.
inline bool actInPage(web::WebView& webView, const std::string& script)
{
    struct Outcome {
        bool done = false;
        bool ran = false;
    };
    auto outcome = std::make_shared<Outcome>(); // the answer may come after a wait that gave up
    webView.evaluateJavaScript(
        script + "; true", [outcome](std::optional<std::string> result, std::optional<ns::Error>) {
            outcome->ran = result.has_value();
            outcome->done = true;
        });
    return waitForWeb([&] { return outcome->done; }) && outcome->ran;
}

// Clicks the element with that id.
inline bool clickInPage(web::WebView& webView, const std::string& elementId)
{
    return actInPage(webView, "document.getElementById('" + elementId + "').click()");
}

}
