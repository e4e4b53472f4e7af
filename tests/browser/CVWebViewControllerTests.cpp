/*
 * Exercises the browser controller through the fixture's local server and UI driver. The tests
 * cover how responses are handled: "audio/mpeg" opens the Options sheet instead of being
 * displayed, while other media types display like any page, including media inside an embedded
 * frame. They also cover typed and redirected addresses, back and forward, the header's layout and
 * its editing mode, and the first appearance. The rest check a start address whose escapes are not
 * UTF-8, closing and the release of the page and its web process, rotation, and the operations
 * kept for the interface file. Each test routes its own paths under a folder of its own and opens
 * the browser at a start page before it acts.
 */
#include "BrowserFixture.h"
#include "platform/foundation/StringTable.h"
#include "platform/services/AnalyticsParameters.h"
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/ScrollView.h"
#include "support/ProcessTree.h"

#include <gtest/gtest.h>

namespace {

using C = CVWebViewController;

// Adds nothing to BrowserFixture except a suite name of its own for these tests.
class CVWebViewControllerTest : public BrowserFixture { };

// Collects button titles in index order. A button without a title appears as "(none)", so a
// missing title still shows up in the comparison.
std::vector<std::string> buttonTitles(const ui::ActionSheet& sheet)
{
    std::vector<std::string> titles;
    for (long i = 0; i < sheet.numberOfButtons(); ++i)
        titles.push_back(sheet.buttonTitleAtIndex(i).value_or("(none)"));
    return titles;
}

TEST_F(CVWebViewControllerTest, AnMP3LinkIsNotShownItsAddressIsKeptAndTheMediaSheetOpens)
{
    server.route("/mp3/start.html", page("<a id='song' href='/mp3/song.mp3'>song</a>"));
    // The body is not real audio. The "audio/mpeg" type alone is what sends it to the sheet.
    server.route("/mp3/song.mp3", fixtures::HTTPResponse::text("ID3 not really a song", "audio/mpeg"));
    openBrowserAt("/mp3/start.html");
    EXPECT_EQ(addressBarText(), url("/mp3/start.html"));
    EXPECT_FALSE(driver->visibleSheet());

    ASSERT_TRUE(clickLink("song"));
    ASSERT_TRUE(waitForSheet());

    auto sheet = driver->visibleSheet();
    // The title ends in a newline.
    EXPECT_EQ(sheet->title(), "Options...\n");
    EXPECT_EQ(
        buttonTitles(*sheet), (std::vector<std::string> { "Make Tone", ns::localizedString("Cancel") }));
    EXPECT_EQ(addressBarText(), url("/mp3/song.mp3")) << "the link's address, set by the click";
    EXPECT_EQ(browser->downloadURL(), ns::URL::URLWithString(url("/mp3/song.mp3")));
    EXPECT_EQ(browser->downloadMimeType(), "audio/mpeg");
    EXPECT_EQ(browser->string(), url("/mp3/song.mp3"));
    // Not shown: once the dropped load has ended, the page shown is the current one again, and the
    // history has nothing to go back to.
    EXPECT_TRUE(fixtures::waitForWeb(
        [&] { return browser->theWeb()->request()->URL()->path() == "/mp3/start.html"; }));
    // The dropped load added no history entry.
    EXPECT_FALSE(browser->theWeb()->canGoBack());

    ASSERT_TRUE(driver->chooseSheetButton(ns::localizedString("Cancel")));
    EXPECT_FALSE(driver->visibleSheet());
    EXPECT_EQ(browser->string(), url("/mp3/song.mp3")) << "Cancel leaves the address for another try";
}

TEST_F(CVWebViewControllerTest, OtherMediaTypesAreShownLikeAnyPageAndOpenNoSheet)
{
    server.route("/shown/start.html", page("start"));
    // None of these types opens the sheet, including the near-miss "audio/x-mp3" and the
    // mixed-case "Video/MP4".
    const std::vector<std::pair<std::string, std::string>> responses {
        { "/shown/a.m4a", "audio/mp4" },
        { "/shown/b.mp3", "audio/x-mp3" },
        { "/shown/c.mov", "video/quicktime" },
        { "/shown/d.mp4", "Video/MP4" },
    };
    for (const auto& [path, type] : responses)
        server.route(path, fixtures::HTTPResponse::text("not really media", type));
    openBrowserAt("/shown/start.html");

    for (const auto& [path, type] : responses) {
        ASSERT_TRUE(enterAddress(url(path)));
        ASSERT_TRUE(fixtures::waitForWeb([&] {
            // Waiting for the server to see the request and for loading to stop ensures the
            // response was fully handled before the checks.
            return server.requestCount(path) > 0 && !browser->theWeb()->isLoading();
        })) << type;
        EXPECT_FALSE(driver->visibleSheet()) << type;
        EXPECT_FALSE(browser->downloadURL()) << type;
        EXPECT_FALSE(browser->downloadMimeType()) << type;
        EXPECT_EQ(addressBarText(), url(path));
    }
}

TEST_F(CVWebViewControllerTest, AMediaResponseInAnEmbeddedFrameOpensTheSheetAndALaterDecisionClearsTheFields)
{
    server.route("/frame/start.html", page("<a id='framed' href='/frame/framed.html'>framed</a>"));
    // The outer page is HTML. Only the frame inside it loads the MP3.
    server.route("/frame/framed.html", page("<iframe src='/frame/inner.mp3'></iframe>"));
    server.route("/frame/inner.mp3", fixtures::HTTPResponse::text("ID3", "audio/mpeg"));
    server.route("/frame/plain.html", page("plain"));
    openBrowserAt("/frame/start.html");

    ASSERT_TRUE(clickLink("framed"));
    ASSERT_TRUE(waitForSheet());
    EXPECT_EQ(browser->downloadURL(), ns::URL::URLWithString(url("/frame/inner.mp3")));
    EXPECT_EQ(browser->downloadMimeType(), "audio/mpeg");
    // The bar keeps the outer page's address.
    EXPECT_EQ(addressBarText(), url("/frame/framed.html"))
        << "a frame that loads by itself leaves the bar alone";
    ASSERT_TRUE(waitUntilShown("/frame/framed.html"));

    ASSERT_TRUE(driver->chooseSheetButton(ns::localizedString("Cancel")));
    // Loading an ordinary page after Cancel gives the controller a later, non-media decision.
    ASSERT_TRUE(enterAddress(url("/frame/plain.html")));
    ASSERT_TRUE(waitUntilShown("/frame/plain.html"));
    EXPECT_FALSE(browser->downloadURL());
    EXPECT_FALSE(browser->downloadMimeType());
    EXPECT_EQ(browser->string(), url("/frame/inner.mp3")) << "only a media decision or Make Tone changes it";
}

TEST_F(CVWebViewControllerTest, ATypedAddressGetsHTTPAndShowsAsRequestedEvenWhenTheServerRedirects)
{
    server.route("/typed/start.html", page("start"));
    server.route("/typed/page.html", page("typed"));
    server.route("/typed/moved", fixtures::HTTPResponse::redirect("/typed/target.html"));
    server.route("/typed/target.html", page("target"));
    openBrowserAt("/typed/start.html");
    const std::string withoutScheme = url("/typed/page.html").substr(std::string("http://").size());

    ASSERT_TRUE(enterAddress(withoutScheme));
    ASSERT_TRUE(waitUntilShown("/typed/page.html"));
    EXPECT_EQ(addressBarText(), "http://" + withoutScheme);

    ASSERT_TRUE(enterAddress(url("/typed/moved")));
    ASSERT_TRUE(waitUntilShown("/typed/target.html"));
    // After the redirect the page shown is the target, but the bar still shows the address that
    // was entered.
    EXPECT_EQ(addressBarText(), url("/typed/moved")) << "the redirect is not the program's own request";
}

TEST_F(CVWebViewControllerTest, BackAndForwardFollowTheHistory)
{
    server.route("/history/start.html", page("<a id='next' href='/history/next.html'>next</a>"));
    server.route("/history/next.html", page("next"));
    openBrowserAt("/history/start.html");
    auto back = headerButton(C::kBackButtonTag);
    auto forward = headerButton(C::kForwardButtonTag);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // Back is disabled here, and the request count below shows that tapping it reloads nothing.
    driver->tap(back);
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(server.requestCount("/history/start.html"), 1u) << "nothing to go back to";

    ASSERT_TRUE(clickLink("next"));
    ASSERT_TRUE(waitUntilShown("/history/next.html"));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(addressBarText(), url("/history/next.html"));

    ASSERT_TRUE(driver->tap(back));
    // Forward turning on signals that the history moved, so the test waits for it before waiting
    // for the page.
    ASSERT_TRUE(fixtures::waitForWeb([&] { return forward->isEnabled(); }));
    ASSERT_TRUE(waitUntilShown("/history/start.html"));
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(addressBarText(), url("/history/start.html"));

    ASSERT_TRUE(driver->tap(forward));
    // Forward turns off again at the newest entry.
    ASSERT_TRUE(fixtures::waitForWeb([&] { return back->isEnabled() && !forward->isEnabled(); }));
    ASSERT_TRUE(waitUntilShown("/history/next.html"));
    EXPECT_EQ(addressBarText(), url("/history/next.html"));
}

TEST_F(CVWebViewControllerTest, TheHeaderLiesOverTheBarAndEditingTheAddressSwapsItsButtons)
{
    server.route("/header/start.html", page("start"));
    openBrowserAt("/header/start.html");
    auto navigation = browser->navigationController();
    auto header = browser->headerView();
    auto bar = browser->addressBar();
    // For example, at a width of 320 the bar spans 32 to 252, Back starts at 256 and Forward at
    // 284.
    const double width = navigation->navigationBar()->frame().size.width;

    EXPECT_EQ(header->superview(), navigation->navigationBar());
    EXPECT_EQ(header->frame(), (cg::Rect { 0, 0, width, 44 }));
    EXPECT_EQ(header->subviews().at(0), bar);
    // The bar leaves room for Close on its left and for Back and Forward on its right.
    EXPECT_EQ(bar->frame(), (cg::Rect { 32, 6, width - 100, 31 }));
    EXPECT_EQ(bar->placeholder(), "Enter Url");
    EXPECT_EQ(bar->keyboardType(), ui::KeyboardTypeURL);
    EXPECT_EQ(headerButton(C::kCloseButtonTag)->frame(), (cg::Rect { 0, 5, 32, 32 }));
    EXPECT_EQ(headerButton(C::kCancelButtonTag)->frame(), (cg::Rect { width - 55, 6, 50, 31 }));
    EXPECT_EQ(headerButton(C::kBackButtonTag)->frame(), (cg::Rect { width - 64, 5, 32, 32 }));
    EXPECT_EQ(headerButton(C::kForwardButtonTag)->frame(), (cg::Rect { width - 36, 5, 32, 32 }));
    // The Cancel button stays hidden while the address is not being edited.
    EXPECT_EQ(headerButton(C::kCancelButtonTag)->alpha(), 0);
    EXPECT_EQ(browser->theWeb()->tag(), C::kWebViewTag);
    EXPECT_TRUE(browser->theWeb()->scalesPageToFit());
    EXPECT_EQ(browser->currentScrollView(), browser->theWeb()->scrollView());
    EXPECT_TRUE(navigation->navigationItem() && browser->navigationItem()->hidesBackButton());
    EXPECT_FALSE(driver->findButton("Back")) << "the bar's own back button stays hidden";

    // While editing, the bar widens: at width 320 it spans 10 to 260, and Cancel sits at 265 to
    // 315. Close, Back and Forward fade out.
    ASSERT_TRUE(driver->fillText(bar, "typed text"));
    EXPECT_EQ(bar->frame(), (cg::Rect { 10, 6, width - 70, 31 }));
    EXPECT_EQ(headerButton(C::kCancelButtonTag)->alpha(), 1);
    for (long tag : { C::kCloseButtonTag, C::kBackButtonTag, C::kForwardButtonTag })
        EXPECT_EQ(headerButton(tag)->alpha(), 0) << tag;

    // Cancel ends editing and restores the resting layout, as the checks below show.
    ASSERT_TRUE(driver->tap(headerButton(C::kCancelButtonTag)));
    EXPECT_FALSE(bar->isEditing());
    EXPECT_EQ(bar->text(), "typed text") << "Cancel keeps what was typed";
    EXPECT_EQ(bar->frame(), (cg::Rect { 32, 6, width - 100, 31 }));
    EXPECT_EQ(headerButton(C::kCancelButtonTag)->alpha(), 0);
    for (long tag : { C::kCloseButtonTag, C::kBackButtonTag, C::kForwardButtonTag })
        EXPECT_EQ(headerButton(tag)->alpha(), 1) << tag;
}

TEST_F(CVWebViewControllerTest, TheFirstAppearanceLoadsTheStartPageUnderTheSpinnerAndIsReported)
{
    server.route("/first/start.html", page("start"));
    openBrowserAt("/first/start.html");
    auto spinner = browser->loadingPage();

    // The spinner ran during the load and the finished load stopped it.
    EXPECT_FALSE(spinner->isAnimating()) << "stopped by the finished load";
    EXPECT_EQ(spinner->autoresizingMask(), 45u);
    const cg::Rect bounds = browser->view()->bounds();
    // Centred in the controller's view.
    EXPECT_EQ(spinner->center(), (cg::Point { bounds.size.width / 2, bounds.size.height / 2 }));
    EXPECT_FALSE(browser->initialUrl()) << "used once";
    EXPECT_FALSE(browser->navigationController()->isNavigationBarHidden());
    EXPECT_EQ(server.requestCount("/first/start.html"), 1u);
    const auto views = screenViews();
    // The screen report names this controller exactly once.
    EXPECT_EQ(std::count(views.begin(), views.end(), "CHMBrowserViewController"), 1);
}

TEST_F(CVWebViewControllerTest, AStartPageWhoseEscapesAreNotUTF8LoadsNothing)
{
    // "%E9" escapes a lone byte that is not valid UTF-8. openBrowserOn takes the full address as
    // given.
    openBrowserOn(url("/bad%E9.html"));
    // The opening helper may fail with an assertion. Stopping here keeps later steps from running
    // on a browser that did not open.
    ASSERT_FALSE(HasFatalFailure());
    // Lets time pass for any load that might start.
    runUntil([] { return false; }, 0.3);

    EXPECT_FALSE(browser->loadingPage()->isAnimating());
    // No request was ever made, and the bar stays empty.
    EXPECT_FALSE(browser->theWeb()->request());
    EXPECT_EQ(addressBarText(), "");
}

TEST_F(CVWebViewControllerTest, TheCloseButtonDismissesTheBrowserWhichLetsItsPageAndItsWebProcessGo)
{
    server.route("/close/start.html", page("start"));
    openBrowserAt("/close/start.html");
    // Weak references let the test see whether the controller and its page are freed without
    // keeping them alive.
    std::weak_ptr<CVWebViewController> weakBrowser = browser;
    std::weak_ptr<CVWebView> weakPage = browser->theWeb();
    // The test drops its own strong reference, so only the app's screens can still hold the
    // controller.
    browser.reset();
    auto webProcesses = [] {
        std::vector<pid_t> found;
        // Looks for descendants of this test process whose command name starts with the
        // web-process prefix and that are still running.
        for (pid_t pid : fixtures::descendantsOf(::getpid())) {
            if (fixtures::commandName(pid).starts_with("WebKitWebProces") && fixtures::isRunning(pid))
                found.push_back(pid);
        }
        return found;
    };
    ASSERT_EQ(webProcesses().size(), 1u) << "the page's web process";

    ASSERT_TRUE(driver->tap(driver->findByTag(C::kCloseButtonTag)));
    // Advancing by the transition time lets the dismissal finish before the checks.
    driver->advance(kTransition);
    EXPECT_FALSE(driver->presentedScreen());
    EXPECT_EQ(driver->topScreen(), launchScreen());
    EXPECT_TRUE(weakBrowser.expired());
    EXPECT_TRUE(weakPage.expired());
    // The web process exits asynchronously after the page goes, so the test polls for it.
    EXPECT_TRUE(fixtures::waitForWeb([&] { return webProcesses().empty(); }))
        << "what the page used goes back to the system";
}

TEST_F(CVWebViewControllerTest, ThePageFollowsTheBarsHeightWhenTheDeviceTurns)
{
    server.route("/turn/start.html", page("start"));
    openBrowserAt("/turn/start.html");
    EXPECT_EQ(browser->supportedInterfaceOrientations(), 30u);
    const cg::Rect portrait = browser->theWeb()->frame();

    ASSERT_TRUE(driver->rotate(ui::InterfaceOrientationLandscapeLeft));
    const cg::Rect landscape = browser->theWeb()->frame();
    // In landscape the navigation bar is 32 high instead of 44.
    EXPECT_EQ(browser->navigationController()->navigationBar()->frame().size.height, 32);
    // The page starts 12 lower, which is the bar's shortfall: 44 minus 32.
    EXPECT_EQ(landscape.origin.y, 12);

    ASSERT_TRUE(driver->rotate(ui::InterfaceOrientationPortrait));
    const cg::Rect back = browser->theWeb()->frame();
    // Back in portrait the page returns to y 0 with its width unchanged.
    EXPECT_EQ(back.origin.y, 0);
    EXPECT_EQ(back.size.width, portrait.size.width);
}

TEST_F(CVWebViewControllerTest, TheOperationsLeftForTheInterfaceFileDoWhatTheySay)
{
    server.route("/ops/start.html", page("start"));
    server.route("/ops/home.html", page("home"));
    openBrowserAt("/ops/start.html");

    // With no CDL_HOME_PAGE set, homePage falls back to the start page.
    EXPECT_EQ(C::homePage(), url("/ops/start.html")) << "without CDL_HOME_PAGE, the start page";
    ns::UserDefaults::standard().setObjectForKey(ns::Value(url("/ops/home.html").substr(7)), "CDL_HOME_PAGE");
    EXPECT_EQ(C::homePage(), url("/ops/home.html"));
    browser->goToHomePage();
    ASSERT_TRUE(waitUntilShown("/ops/home.html"));
    EXPECT_EQ(addressBarText(), url("/ops/home.html"));
    ns::UserDefaults::standard().removeObjectForKey("CDL_HOME_PAGE");
    // Each call returns the same instance.
    EXPECT_EQ(C::sharedInstance(), C::sharedInstance());

    // The demonstration page would leave the machine: the question before its load is answered no.
    struct Refusing : web::WebViewDelegate {
        bool webViewShouldStartLoadWithRequestNavigationType(const std::shared_ptr<web::WebView>&,
            const net::URLRequest& request, web::WebViewNavigationType) override
        {
            // Records each address it is asked about and refuses the load, so nothing is fetched.
            asked.push_back(request.URL() ? request.URL()->absoluteString() : "(none)");
            return false;
        }
        std::vector<std::string> asked;
    };
    auto refusing = std::make_shared<Refusing>();
    browser->theWeb()->setDelegate(refusing);
    browser->showDemo();
    ASSERT_TRUE(fixtures::waitForWeb([&] { return !refusing->asked.empty(); }));
    // The first question asked is for the publisher server's "/CorvDL.php".
    EXPECT_EQ(refusing->asked.front(), std::string(AppSettings::kPublisherServer) + "/CorvDL.php");
    // The browser becomes the delegate again, so the steps below see its normal handling.
    browser->theWeb()->setDelegate(browser);

    // The notice lies over the sender's grandparent, centred, until its close box is pressed.
    auto holder = ui::View::initWithFrame({ 0, 0, 300, 200 });
    auto row = ui::View::initWithFrame({ 0, 0, 300, 44 });
    auto sender = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    row->addSubview(sender);
    holder->addSubview(row);
    browser->view()->addSubview(holder);
    // The notice lands on the holder, the sender's grandparent: sender, then row, then holder.
    browser->downloadEmbededVideo(sender);
    auto notice = holder->viewWithTag(C::kDownloadNoticeTag);
    ASSERT_TRUE(notice);
    // Centred in the 300 by 200 holder: (300 - 200) / 2 = 50 and (200 - 60) / 2 = 70.
    EXPECT_EQ(notice->frame(), (cg::Rect { 50, 70, 200, 60 }));
    EXPECT_TRUE(driver->findByText("Download Started!"));
    // The notice's first subview is its close box, which is passed to removeDownloadNotice as the
    // sender.
    browser->removeDownloadNotice(notice->subviews().at(0));
    EXPECT_FALSE(holder->viewWithTag(C::kDownloadNoticeTag));

    browser->addToFavoritesPressed();
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->title(), "Add To Favorites");
    ASSERT_TRUE(driver->fillAlertField(0, "Mine"));
    ASSERT_TRUE(driver->chooseAlertButton("Add"));
    // The bookmark is logged under the typed name with the home page address loaded above.
    EXPECT_TRUE(logs().contains("Bookmark \"Mine\": " + url("/ops/home.html")));
}

}
