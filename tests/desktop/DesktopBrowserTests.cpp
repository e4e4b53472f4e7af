/*
 * Tests the in-app browser in the desktop window, where a real web engine widget is placed over
 * the page view of the view tree. SetUp serves a test page from a local server and registers it as
 * the browser's start page. The page has a red banner from y 0 to 120, a blue link from 120 to
 * 240, an input field from 240 to 280, and a tall spacer below. openBrowser reaches the browser
 * from the launch screen, and pageShown confirms that the widget lies exactly over the page view
 * with the banner visible. The tests cover a link click that opens a download sheet, routing of
 * wheel and typing, and Make Tone, which downloads a song and opens it in the editor.
 */
#include "App/AppSettings.h"
#include "BrowserVC/CVWebViewController.h"
#include "DesktopFixture.h"
#include "Editor/CHMMakerViewController.h"
#include "Media/CVMediaItem.h"
#include "platform/components/AddressBarView.h"
#include "platform/components/BarProgressOverlay.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "support/AudioFixtures.h"
#include "support/HTTPTestServer.h"
#include "support/WebEngineSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Colours of the test page, which the view tree never draws.
const cg::Color kBannerColor = cg::Color::rgba(1, 0, 0);
// Both colours match the page's inline styles, #ff0000 for the banner and #0000ff for the link.
const cg::Color kLinkColor = cg::Color::rgba(0, 0, 1);

// The browser in the desktop window, its page from the test's own server, used with the mouse and
// the keyboard through X.
class DesktopBrowserTest : public DesktopFixture {
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        // When the base SetUp skipped the test (for example, with no X display) or failed, nothing
        // else is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(fixtures::openWebEngine());
        server.route("/desk/start.html",
            fixtures::HTTPResponse::text("<html><body style='margin:0'>"
                                         "<div style='background:#ff0000;height:120px'></div>"
                                         "<a id='song' href='/desk/song.mp3' "
                                         "style='display:block;background:#0000ff;height:120px'></a>"
                                         "<input id='field' style='display:block;height:40px;width:200px'>"
                                         "<div style='height:2000px'></div>"
                                         "</body></html>",
                "text/html"));
        // The default song body is not real audio; it is enough for a test that checks only the
        // sheet and the MIME type. The Make Tone test replaces this route with a real file.
        server.route("/desk/song.mp3", fixtures::HTTPResponse::text("ID3 not really a song", "audio/mpeg"));
        // Registering a default, rather than setting a value, makes the served page the start page
        // unless a stored setting overrides it.
        ns::UserDefaults::standard().registerDefaults({ { std::string(AppSettings::kBrowserStartPageKey),
            ns::Value(server.URLForPath("/desk/start.html")) } });
        CVWebViewController::registerBrowserRoute();
    }

    // Opens the browser from the launch screen with the mouse, and waits until the page shows.
    void openBrowser()
    {
        launchAndShow();
        click(driver->findButton("Make a Ringtone"));
        ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() != nullptr; }) && waitUntilSettledOnScreen());
        click(driver->findButton("Web"));
        ASSERT_TRUE(waitFor([&] {
            browser = driver->topScreenAs<CVWebViewController>();
            // Waiting until both the screen transition and the loading indicator have stopped
            // means later pixel checks see the final layout.
            return browser && !window->isTransitionRunning() && !browser->loadingPage()->isAnimating();
        }));
        ASSERT_TRUE(waitFor([&] { return pageShown(); })) << "the page never showed over its view";
    }

    // Where the page view is in the window.
    cg::Rect pageFrame() const
    {
        return browser->theWeb()->convertRectToView(browser->theWeb()->bounds(), nullptr);
    }
    // A point of the page view, from its top-left corner.
    cg::Point inPage(double x, double y) const { return { pageFrame().minX() + x, pageFrame().minY() + y }; }
    cg::Color shownAt(const cg::Image& shot, cg::Point point) const
    {
        const double scale = host->renderer().scale();
        // Points are scaled to pixels because screenshots are in device pixels.
        return shot.colorAtPixel(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
    }
    // Whether the engine's widget lies over the page view and the screen shows the page's banner.
    bool pageShown()
    {
        const auto placed = host->webViewHost().pageFrame(*browser->theWeb());
        // The widget's placed frame must equal the page view's frame in window coordinates. No
        // frame means the widget is not placed at all.
        if (!placed || *placed != pageFrame())
            return false;
        auto shot = screenshot();
        // A missing screenshot counts as not shown, so waitFor keeps trying.
        return shot && closeTo(shownAt(*shot, inPage(100, 60)), kBannerColor);
    }

    bool actInPageAndWait(const std::string& script)
    {
        return fixtures::actInPage(*browser->theWeb(), script);
    }

    fixtures::HTTPTestServer server;
    std::shared_ptr<CVWebViewController> browser;
};

TEST_F(DesktopBrowserTest, ALinkClickedInThePageOpensTheSheetDrawnAboveThePage)
{
    openBrowser();
    EXPECT_EQ(browser->addressBar()->text(), server.URLForPath("/desk/start.html"));
    EXPECT_TRUE(closeTo(shownAt(*screenshot(), inPage(100, 180)), kLinkColor))
        << "the link, live in the window";

    // The link points at an mp3, so clicking it should bring up the download sheet instead of
    // loading another page.
    click(inPage(100, 180));
    ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() != nullptr; }) && waitUntilSettledOnScreen())
        << "the click reached the page's link";
    ASSERT_TRUE(waitUntilScreenShowsWindow())
        << "the window shows exactly what the view tree draws: " << mismatchWithWindow();
    auto covered = screenshot();
    // While the sheet covers the page, the widget has no placed frame, and a still image of the
    // page is drawn by the view tree instead.
    EXPECT_FALSE(host->webViewHost().pageFrame(*browser->theWeb()))
        << "the widget steps aside while the sheet covers the page";
    ASSERT_TRUE(browser->theWeb()->stillImage()) << "the page's still image in its place";
    // The page shows through the sheet's dimming, darker but still red.
    const cg::Color dimmedBanner = shownAt(*covered, inPage(100, 60));
    // The banner darkened by the sheet's dimming must keep red above 0.3 and green below 0.1.
    EXPECT_GT(dimmedBanner.redComponent(), 0.3);
    EXPECT_LT(dimmedBanner.greenComponent(), 0.1);
    EXPECT_EQ(browser->addressBar()->text(), server.URLForPath("/desk/song.mp3"));
    EXPECT_EQ(browser->downloadMimeType(), "audio/mpeg");

    click(driver->findButton("Cancel"));
    ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() == nullptr; }));
    ASSERT_TRUE(waitFor([&] { return pageShown(); })) << "the live page again";
    EXPECT_FALSE(browser->theWeb()->stillImage());

    // Closed, the browser takes its page with it: the window shows the launch screen alone.
    std::weak_ptr<CVWebView> page = browser->theWeb();
    click(browser->headerView()->viewWithTag(CVWebViewController::kCloseButtonTag));
    browser.reset();
    ASSERT_TRUE(waitFor([&] {
        return driver->presentedScreen() == nullptr && !window->isTransitionRunning() && page.expired();
    }));
    ASSERT_TRUE(waitUntilScreenShowsWindow()) << mismatchWithWindow();
}

TEST_F(DesktopBrowserTest, TheWheelAndTypingGoToThePageAndTypingBackToTheAddressBarWhenItIsClicked)
{
    openBrowser();
    // The answer comes through the callback while waitFor runs the loop. An evaluation that fails
    // gives "(failed)", and no answer before the wait ends gives "(no answer)".
    auto pageAnswer = [&](const std::string& script) {
        std::optional<std::string> value;
        browser->theWeb()->evaluateJavaScript(
            script, [&](std::optional<std::string> result, std::optional<ns::Error>) {
                value = result.value_or("(failed)");
            });
        waitFor([&] { return value.has_value(); });
        return value.value_or("(no answer)");
    };
    auto fieldValue = [&] { return pageAnswer("document.getElementById('field').value"); };

    // Three wheel notches over the link must move the page's scrollY away from 0.
    wheel(inPage(100, 200), 3);
    ASSERT_TRUE(waitFor([&] { return pageAnswer("window.scrollY") != "0"; })) << "the wheel scrolls the page";
    // The page scrolls back so that inPage(100, 260) lands on the field again.
    ASSERT_TRUE(actInPageAndWait("window.scrollTo(0, 0)"));

    click(inPage(100, 260));
    ASSERT_TRUE(waitFor([&] { return pageAnswer("document.activeElement.id") == "field"; }))
        << "the click reached the page's field";
    x->type("abc");
    ASSERT_TRUE(waitFor([&] { return fieldValue() == "abc"; })) << fieldValue();

    click(browser->addressBar());
    ASSERT_TRUE(waitFor([&] { return browser->addressBar()->isEditing(); }));
    x->type("xyz");
    ASSERT_TRUE(waitFor([&] { return browser->addressBar()->text().ends_with("xyz"); }))
        << browser->addressBar()->text();
    // Once the address bar is clicked, typed keys go only to the bar, so the field still holds
    // "abc".
    EXPECT_EQ(fieldValue(), "abc") << "nothing more reached the page";
}

TEST_F(DesktopBrowserTest, MakeToneOnALinkFillsTheBarThenTheEditorOpensOnTheDownloadedSong)
{
    const auto served = root() / "served" / "desk.mp3";
    fixtures::ToneSpec spec;
    spec.duration = 3.0;
    spec.title = "Desk Song";
    spec.artist = "Desk Artist";
    ASSERT_TRUE(fixtures::makeTone(served, spec));
    std::ifstream in(served, std::ios::binary);
    const std::string song(std::istreambuf_iterator<char>(in), {});
    // The generated song file is served as the response body.
    auto response = fixtures::HTTPResponse::text(song, "audio/mpeg");
    response.stallAfter = song.size() / 2; // the bar stops halfway until the test lets the rest go
    server.route("/desk/song.mp3", response);
    openBrowser();

    click(inPage(100, 180));
    ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() != nullptr; }) && waitUntilSettledOnScreen());
    ASSERT_TRUE(waitUntilScreenShowsWindow()) << mismatchWithWindow();
    click(driver->findButton("Make Tone"));
    std::shared_ptr<components::BarProgressOverlay> overlay;
    ASSERT_TRUE(waitFor([&] {
        overlay = driver->find<components::BarProgressOverlay>();
        return overlay && overlay->isShown() && overlay->progress() > 0 && !driver->visibleSheet();
    })) << "the click chose Make Tone";
    // The server stalls after half the bytes, so progress holds near 0.5 while the screen is
    // checked.
    EXPECT_NEAR(overlay->progress(), 0.5, 0.01);
    ASSERT_TRUE(waitUntilScreenShowsWindow()) << mismatchWithWindow();
    auto shot = screenshot();
    ASSERT_TRUE(shot);
    // On the screen, the bar is white on its left half and dark on its right.
    const cg::Rect bar = overlay->convertRectToView(overlay->barFrame(), nullptr);
    // At the bar's midline, the point at 25% of its width must be white (filled), and the point at
    // 75% must have red below 0.5 (unfilled).
    EXPECT_TRUE(
        closeTo(shownAt(*shot, { bar.minX() + bar.width() * 0.25, bar.midY() }), cg::Color::whiteColor()));
    EXPECT_LT(shownAt(*shot, { bar.minX() + bar.width() * 0.75, bar.midY() }).redComponent(), 0.5);
    EXPECT_TRUE(driver->isVisible(driver->findByText("Downloading MP3...")));

    // Releasing the stalled route lets the rest of the song arrive, so the download completes.
    server.release("/desk/song.mp3");
    std::shared_ptr<CHMMakerViewController> editor;
    ASSERT_TRUE(waitFor([&] {
        editor = driver->topScreenAs<CHMMakerViewController>();
        return editor && !driver->presentedScreen() && !window->isTransitionRunning();
    })) << "the browser gave way to the editor";
    // The editor opens the downloaded copy under the application's Downloads path, not the server
    // URL.
    EXPECT_EQ(editor->mediaItem()->assetURL(), ns::URL::fileURLWithPath("/var/mobile/Downloads/song.mp3"));
    // The end-time label leaves "0.00 s" only once the player has read the song and set a
    // selection.
    ASSERT_TRUE(waitFor([&] { return editor->endTimeLabel()->text() != "0.00 s"; }))
        << "the editor's player reads the song and sets the selection";
    ASSERT_TRUE(waitUntilScreenShowsWindow()) << mismatchWithWindow();
    EXPECT_TRUE(driver->isVisible(driver->findByText("Desk Song")));
    EXPECT_TRUE(driver->isVisible(driver->findByText("Desk Artist")));
}

}
