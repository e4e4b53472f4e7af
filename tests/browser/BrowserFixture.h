#pragma once

#include "App/AppSettings.h"
#include "BrowserVC/CVWebViewController.h"
#include "app/AppFixture.h"
#include "platform/components/AddressBarView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "support/HTTPTestServer.h"
#include "support/WebEngineSupport.h"

#include <memory>
#include <string>

// The application with the in-app browser, whose pages come from the test's own server: the
// browser's start page is a page of that server, and the browser opens from the launch screen's
// "Web" source as a user opens it. Skipped, with the reason, when the web engine has no display.
class BrowserFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (auto reason = fixtures::openWebEngine())
            GTEST_SKIP() << *reason;
        ASSERT_TRUE(server.isListening());
    }

    static fixtures::HTTPResponse page(const std::string& body)
    {
        return fixtures::HTTPResponse::text("<html><body>" + body + "</body></html>", "text/html");
    }
    std::string url(const std::string& path) const { return server.URLForPath(path); }

    // Launches and chooses "Web" as the source, with that start page.
    void openBrowserOn(const std::string& startPage)
    {
        ns::UserDefaults::standard().registerDefaults(
            { { std::string(AppSettings::kBrowserStartPageKey), ns::Value(startPage) } });
        CVWebViewController::registerBrowserRoute();
        launch();
        driver->advance(kTransition);
        ASSERT_TRUE(driver->tap("Make a Ringtone"));
        ASSERT_TRUE(driver->chooseSheetButton("Web"));
        driver->advance(kTransition);
        browser = driver->topScreenAs<CVWebViewController>();
        ASSERT_TRUE(browser) << "the browser is on top";
    }
    // The same with a page of the server, and waits until it shows.
    void openBrowserAt(const std::string& startPath)
    {
        openBrowserOn(url(startPath));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntilShown(startPath)) << startPath;
    }

    // Until the page at the path has been fetched and the browser has heard that its load finished.
    bool waitUntilShown(const std::string& path)
    {
        return fixtures::waitForWeb([&] {
            const auto& request = browser->theWeb()->request();
            return server.requestCount(path) > 0 && request && request->URL()
                && request->URL()->path() == path && !browser->theWeb()->isLoading()
                && !ui::Application::sharedApplication()->isNetworkActivityIndicatorVisible();
        });
    }
    bool waitForSheet()
    {
        return fixtures::waitForWeb([&] { return driver->visibleSheet() != nullptr; });
    }

    // A click on an element of the page, by its id.
    bool clickLink(const std::string& elementId)
    {
        return fixtures::clickInPage(*browser->theWeb(), elementId);
    }
    // Types into the address bar and presses return.
    bool enterAddress(const std::string& text)
    {
        return driver->fillText(browser->addressBar(), text) && driver->pressReturn();
    }

    std::string addressBarText() const { return browser->addressBar()->text(); }
    std::shared_ptr<ui::Button> headerButton(long tag) const
    {
        return std::dynamic_pointer_cast<ui::Button>(browser->headerView()->viewWithTag(tag));
    }

    fixtures::HTTPTestServer server;
    std::shared_ptr<CVWebViewController> browser;
};
