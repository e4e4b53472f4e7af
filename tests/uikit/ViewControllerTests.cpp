/*
 * Tests view controller life cycles in a window fixture whose root is a recording controller named
 * home. Every controller writes its load, appear, disappear and rotate callbacks into the shared
 * events log. runPass and runFor advance the run loop so tests can see which callbacks come at
 * once and which wait for a pass or a 0.4 s transition. Other tests cover refused and queued
 * presentations and missing interface files. The rest follow the window's status bar style and
 * rotation as controllers are pushed, presented and dismissed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "uikit/RecordingController.h"
#include "uikit/WindowFixture.h"

namespace {

using Log = std::vector<std::string>;

class ViewControllerTest : public WindowFixture {
protected:
    // Home's own load and appear callbacks run during setup. runPass completes them, and the log
    // is cleared so each test sees only its own events.
    void SetUp() override
    {
        WindowFixture::SetUp();
        home = RecordingController::make(events, "home");
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        runPass();
        events.clear();
    }

    std::shared_ptr<RecordingController> home;
};

TEST_F(ViewControllerTest, TheRootLoadsItsViewOnceAndAppearsWhenTheWindowShows)
{
    auto controller = RecordingController::make(events, "root");
    // A second window lets the test watch a root controller from before its window is shown.
    auto other = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
    other->setRootViewController(controller);
    EXPECT_TRUE(events.empty()) << "nothing happens before the window shows";
    EXPECT_FALSE(controller->isViewLoaded());
    // Showing the window loads the view and sends will-appear at once; did-appear waits for the
    // pass.
    other->makeKeyAndVisible();
    EXPECT_EQ(events, (Log { "root did load", "root will appear" }));
    runPass();
    EXPECT_EQ(events, (Log { "root did load", "root will appear", "root did appear" }));
    EXPECT_EQ(controller->view()->superview(), other);
    EXPECT_EQ(controller->view()->frame(), other->bounds());
}

TEST_F(ViewControllerTest, PresentingAnimatedKeepsThePhonesOrderAndRunsTheCompletionLast)
{
    auto sheet = RecordingController::make(events, "sheet");
    home->presentViewController(sheet, true, [&] { events.push_back("completion"); });
    EXPECT_EQ(home->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), home);
    EXPECT_EQ(events, (Log { "home will disappear (animated)", "sheet did load", "sheet will appear (animated)" }));
    // Just before 0.4 s nothing has finished, and 0.02 more passes the end.
    runFor(0.39);
    EXPECT_EQ(events.size(), 3u) << "the transition takes 0.4 s";
    runFor(0.02);
    EXPECT_EQ(events, (Log { "home will disappear (animated)", "sheet did load", "sheet will appear (animated)", "home did disappear (animated)", "sheet did appear (animated)", "completion" }));
    EXPECT_EQ(sheet->view()->superview(), window);
    EXPECT_EQ(home->view()->superview(), nullptr) << "a presentation covers the screen";
    EXPECT_EQ(window->topmostViewController(), sheet);
}

TEST_F(ViewControllerTest, APresentedControllerDismissingItselfIsDismissedByItsPresenter)
{
    auto sheet = RecordingController::make(events, "sheet");
    home->presentViewController(sheet, false);
    runPass();
    events.clear();

    // The sheet asks to dismiss itself, and the presenter's link to it stays until the animation
    // ends.
    sheet->dismissViewControllerAnimated(true, [&] { events.push_back("completion"); });
    EXPECT_EQ(events, (Log { "sheet will disappear (animated)", "home will appear (animated)" }));
    EXPECT_EQ(home->presentedViewController(), sheet) << "presented until the dismissal is over";
    runFor(0.41);
    EXPECT_EQ(events, (Log { "sheet will disappear (animated)", "home will appear (animated)", "sheet did disappear (animated)", "home did appear (animated)", "completion" }));
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_EQ(home->view()->superview(), window);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, WithoutAnimationTheDidCallbacksComeAtTheEndOfThePass)
{
    auto sheet = RecordingController::make(events, "sheet");
    home->presentViewController(sheet, false, [&] { events.push_back("completion"); });
    EXPECT_EQ(events, (Log { "home will disappear", "sheet did load", "sheet will appear" }));
    // Even without animation, the did callbacks and the completion wait for the end of the pass.
    runPass();
    EXPECT_EQ(events, (Log { "home will disappear", "sheet did load", "sheet will appear", "home did disappear", "sheet did appear", "completion" }));
}

TEST_F(ViewControllerTest, ATransitionAskedForDuringAnotherWaitsForItsEnd)
{
    auto first = RecordingController::make(events, "first");
    auto second = RecordingController::make(events, "second");
    home->presentViewController(first, true);
    // The dismissal is asked while the presentation is still animating, so it starts only after
    // that ends. Its completion then asks for a second presentation, giving three 0.4 s phases.
    first->dismissViewControllerAnimated(true, [&] {
        events.push_back("dismissed");
        home->presentViewController(second, true, [&] { events.push_back("presented"); });
    });
    runFor(0.4);
    EXPECT_EQ(events, (Log { "home will disappear (animated)", "first did load", "first will appear (animated)", "home did disappear (animated)", "first did appear (animated)", "first will disappear (animated)", "home will appear (animated)" }));
    events.clear();
    runFor(0.4);
    EXPECT_EQ(events, (Log { "first did disappear (animated)", "home did appear (animated)", "dismissed", "home will disappear (animated)", "second did load", "second will appear (animated)" }));
    events.clear();
    runFor(0.4);
    EXPECT_EQ(events, (Log { "home did disappear (animated)", "second did appear (animated)", "presented" }));
}

TEST_F(ViewControllerTest, PresentingWhileAlreadyPresentingIsRefusedAndLogged)
{
    auto first = RecordingController::make(events, "first");
    auto second = RecordingController::make(events, "second");
    home->presentViewController(first, false);
    // Home is already presenting first, so second is refused, never loads its view, and a message
    // is logged.
    home->presentViewController(second, false);
    runPass();
    EXPECT_EQ(home->presentedViewController(), first);
    EXPECT_FALSE(second->isViewLoaded());
    EXPECT_TRUE(logs().contains("which is already presenting"));
}

TEST_F(ViewControllerTest, AControllerWithoutAnInterfaceFileGetsAPlainScreenSizedView)
{
    // No interface file by this name exists, so the view must be made without one.
    auto controller = ui::ViewController::initWithNibName("NoSuchInterface");
    auto view = controller->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame(), ui::Screen::mainScreen().bounds());
    EXPECT_TRUE(logs().contains("NoSuchInterface"));
    EXPECT_EQ(controller->view(), view) << "loaded once";
}

TEST_F(ViewControllerTest, TheStatusBarFollowsTheScreenOnShowWhilePushedPresentedAndDismissed)
{
    auto navigation = ui::NavigationController::initWithRootViewController(home);
    window->setRootViewController(navigation);
    // Lets the navigation controller's appearance settle before any drawing is watched.
    runFor(0.5);
    // The window tells its display what to draw anew; the status bar is drawn when its style changes.
    std::vector<cg::Rect> drawn;
    window->setDisplayHandler([&](const cg::Rect& damage) { drawn.push_back(damage); });
    // Returns true when any area damaged since the last call covers the whole status bar, and
    // clears the record each time.
    const auto barRedrawn = [&] {
        const bool redrawn = std::any_of(drawn.begin(), drawn.end(), [&](const cg::Rect& area) { return area.containsRect(window->statusBarFrame()); });
        drawn.clear();
        return redrawn;
    };
    (void)window->takeDamage();
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleDefault);

    // The style the application sets for itself leaves the bar alone.
    ui::Application::sharedApplication()->setStatusBarStyle(ui::StatusBarStyleLightContent);
    runPass();
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleDefault);
    EXPECT_FALSE(barRedrawn());

    auto light = RecordingController::make(events, "light");
    light->statusBarStyle = ui::StatusBarStyleLightContent;
    navigation->pushViewController(light, true);
    runPass();
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleLightContent) << "while it is pushed";
    EXPECT_TRUE(barRedrawn());
    // Lets the push animation end before presenting.
    runFor(0.5);

    auto plain = RecordingController::make(events, "plain");
    light->presentViewController(plain, true);
    runPass();
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleDefault) << "while it is presented";
    EXPECT_TRUE(barRedrawn());
    runFor(0.5);
    plain->dismissViewControllerAnimated(true);
    runPass();
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleDefault) << "the presented screen shows until it leaves";
    runFor(0.5);
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleLightContent);
    EXPECT_TRUE(barRedrawn());

    // A screen whose preference changes says so.
    light->statusBarStyle = ui::StatusBarStyleDefault;
    // The controller's new preference is read only once it asks for an update.
    light->setNeedsStatusBarAppearanceUpdate();
    runPass();
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleDefault);
    EXPECT_TRUE(barRedrawn());
    light->statusBarStyle = ui::StatusBarStyleLightContent;

    // Popping without animation leaves home on top, and home's style is the default.
    navigation->popViewControllerAnimated(false);
    runPass();
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleDefault);
    EXPECT_EQ(window->statusBarStyleController(), home);
}

TEST_F(ViewControllerTest, RotationAsksTheScreenOnTopAndResizesTheWindow)
{
    // Home refuses landscape until it accepts every orientation.
    EXPECT_FALSE(window->rotateToInterfaceOrientation(ui::InterfaceOrientationLandscapeLeft)) << "portrait only by default";
    home->acceptsAllOrientations = true;
    events.clear();
    EXPECT_TRUE(window->rotateToInterfaceOrientation(ui::InterfaceOrientationLandscapeLeft));
    // In landscape the window bounds are 568 wide and 320 tall, and home's view is resized to
    // match.
    EXPECT_EQ(window->bounds().size, (cg::Size { 568, 320 }));
    EXPECT_EQ(home->view()->frame().size, (cg::Size { 568, 320 }));
    EXPECT_EQ(home->interfaceOrientation(), ui::InterfaceOrientationLandscapeLeft);
    // The will callbacks come at once, and did rotate comes after the 0.4 s rotation.
    EXPECT_EQ(events, (Log { "home will rotate", "home will animate rotation" }));
    runFor(0.4);
    EXPECT_EQ(events, (Log { "home will rotate", "home will animate rotation", "home did rotate" }));
}

}
