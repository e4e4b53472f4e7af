/*
 * Tests a navigation controller. It covers the appearance callback order for animated and
 * unanimated pushes and pops, stack operations, pushes queued during a transition, and the bar's
 * title, back title and prompt. It also covers the back button, the edge pan, toolbar layout,
 * hiding the bar, landscape bar heights and a snapshot's pixels. The fixture's root controller and
 * the navigation delegate write to the same events log, so one vector shows both kinds of callback
 * in the order they happened. The log is cleared after the first layout pass, so each test sees
 * only its own events.
 */
#include <gtest/gtest.h>

#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationControllerDelegate.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Toolbar.h"
#include "uikit/RecordingController.h"
#include "uikit/WindowFixture.h"

namespace {

using Log = std::vector<std::string>;

// Logs will-show and did-show with the controller's title, or "?" without one. It keeps a
// reference to the log, so the log must outlive the delegate.
class RecordingNavigationDelegate : public ui::NavigationControllerDelegate {
public:
    explicit RecordingNavigationDelegate(Log& log)
        : m_log(log)
    {
    }
    void navigationControllerWillShowViewControllerAnimated(const std::shared_ptr<ui::NavigationController>&,
        const std::shared_ptr<ui::ViewController>& controller, bool) override
    {
        m_log.push_back("will show " + controller->title().value_or("?"));
    }
    void navigationControllerDidShowViewControllerAnimated(const std::shared_ptr<ui::NavigationController>&,
        const std::shared_ptr<ui::ViewController>& controller, bool) override
    {
        m_log.push_back("did show " + controller->title().value_or("?"));
    }

private:
    Log& m_log;
};

class NavigationControllerTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The root's log name is "home" and its title "Home". Controller callbacks therefore read
        // "home ...", while the delegate's read "will show Home".
        home = RecordingController::make(events, "home");
        home->setTitle("Home");
        navigation = ui::NavigationController::initWithRootViewController(home);
        delegate = std::make_shared<RecordingNavigationDelegate>(events);
        // The delegate is set before the navigation controller becomes the root, so the first show
        // is logged too and then cleared.
        navigation->setDelegate(delegate);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runPass();
        events.clear();
    }

    // The title is set to the name, so the controller's own log and the delegate's lines use the
    // same word.
    std::shared_ptr<RecordingController> push(std::string name, bool animated)
    {
        auto controller = RecordingController::make(events, name);
        controller->setTitle(name);
        navigation->pushViewController(controller, animated);
        return controller;
    }

    std::shared_ptr<RecordingController> home;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<RecordingNavigationDelegate> delegate;
};

TEST_F(NavigationControllerTest, PushAndPopKeepThePhonesAppearanceOrder)
{
    auto detail = push("Detail", true);
    // The stack and the will- callbacks, including the new screen's load, change at once; only the
    // did- callbacks wait for the animation.
    EXPECT_EQ(navigation->topViewController(), detail) << "the stack changes at once";
    EXPECT_EQ(events, (Log { "will show Detail", "home will disappear (animated)", "Detail did load", "Detail will appear (animated)" }));
    // 0.34 s is just short of the 0.35 s transition and 0.36 s is just past it, so the did-
    // callbacks must land in between.
    runFor(0.34);
    EXPECT_EQ(events.size(), 4u) << "the transition takes 0.35 s";
    runFor(0.02);
    EXPECT_EQ(events, (Log { "will show Detail", "home will disappear (animated)", "Detail did load", "Detail will appear (animated)", "home did disappear (animated)", "Detail did appear (animated)", "did show Detail" }));
    // Once the push is done, the covered screen's view is out of the hierarchy.
    EXPECT_EQ(home->view()->superview(), nullptr);

    events.clear();
    // An unanimated pop returns the popped controller and logs its will- callbacks with no
    // "(animated)" suffix; the did- callbacks follow on the next pass.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), detail);
    EXPECT_EQ(events, (Log { "will show Home", "Detail will disappear", "home will appear" }));
    runPass();
    EXPECT_EQ(events, (Log { "will show Home", "Detail will disappear", "home will appear", "Detail did disappear", "home did appear", "did show Home" }));
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(detail->navigationController(), nullptr);
}

TEST_F(NavigationControllerTest, StackOperations)
{
    auto a = push("A", false);
    auto b = push("B", false);
    auto c = push("C", false);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>> { home, a, b, c }));
    EXPECT_EQ(c->navigationController(), navigation);
    // popToViewController returns the controllers above the target, bottom first, and returns an
    // empty list for a controller not on the stack.
    EXPECT_EQ(navigation->popToViewController(a, true), (std::vector<std::shared_ptr<ui::ViewController>> { b, c }));
    EXPECT_TRUE(navigation->popToViewController(c, true).empty()) << "not on the stack";
    // popToRootViewControllerAnimated returns every controller above the root, and popping when
    // only the root is left returns nullptr.
    EXPECT_EQ(navigation->popToRootViewControllerAnimated(false), (std::vector<std::shared_ptr<ui::ViewController>> { a }));
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr) << "the root stays";
    // Pushing a controller already on the stack leaves the stack as it is.
    navigation->pushViewController(home, false);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "a controller is pushed once";
    // A second is enough for the animated pop above to finish and put the root's view back inside
    // the navigation view.
    runFor(1);
    EXPECT_EQ(home->view()->superview(), navigation->view());
}

TEST_F(NavigationControllerTest, PushesAskedForDuringATransitionWaitAndShowTheTopOfTheirTime)
{
    // All three pushes update the stack at once, but only the first transition starts.
    auto a = push("A", true);
    auto b = push("B", true);
    auto c = push("C", true);
    EXPECT_EQ(navigation->topViewController(), c);
    EXPECT_EQ(events, (Log { "will show A", "home will disappear (animated)", "A did load", "A will appear (animated)" }));
    events.clear();
    runFor(0.35);
    // When the first transition ends, the next one goes straight to the top of the stack at that
    // moment, C, and B is skipped without loading its view.
    EXPECT_EQ(events, (Log { "home did disappear (animated)", "A did appear (animated)", "did show A", "will show C", "A will disappear (animated)", "C did load", "C will appear (animated)" }));
    events.clear();
    runFor(0.35);
    EXPECT_EQ(events, (Log { "A did disappear (animated)", "C did appear (animated)", "did show C" }));
    EXPECT_FALSE(b->isViewLoaded()) << "B was never on top when a transition began";
    EXPECT_EQ(c->view()->superview(), navigation->view());
}

TEST_F(NavigationControllerTest, TheBarShowsTheTopTitleTheBackTitleOfTheScreenBelowAndAPrompt)
{
    auto bar = navigation->navigationBar();
    // In portrait the bar sits under the 20-point status bar, 320 wide and 44 tall.
    EXPECT_EQ(bar->frame(), cg::Rect(0, 20, 320, 44));
    EXPECT_EQ(bar->titleLabel()->text(), "Home");
    EXPECT_EQ(bar->backButtonTitle(), std::nullopt);

    auto detail = push("Detail", false);
    runPass();
    EXPECT_EQ(bar->titleLabel()->text(), "Detail");
    // The back title is the title of the screen below. It falls back to "Back" when that screen
    // has none, and that screen's own back item title wins over both. It disappears while the top
    // screen hides its back button. The bar updates each of these without a layout pass.
    EXPECT_EQ(bar->backButtonTitle(), "Home");
    home->setTitle(std::nullopt);
    EXPECT_EQ(bar->backButtonTitle(), "Back");
    home->navigationItem()->setBackBarButtonItem(ui::BarButtonItem::initWithTitle("Out", ui::BarButtonItemStylePlain));
    EXPECT_EQ(bar->backButtonTitle(), "Out");
    detail->navigationItem()->setHidesBackButton(true);
    EXPECT_EQ(bar->backButtonTitle(), std::nullopt);
    detail->navigationItem()->setHidesBackButton(false);

    detail->navigationItem()->setPrompt("Pick one");
    runPass();
    // A prompt needs a layout pass and makes the bar 74 tall, 30 points more than usual.
    EXPECT_EQ(bar->frame(), cg::Rect(0, 20, 320, 74));
    EXPECT_EQ(bar->promptLabel()->text(), "Pick one");
    EXPECT_FALSE(bar->promptLabel()->isHidden());
}

TEST_F(NavigationControllerTest, TappingTheBackButtonPops)
{
    push("Detail", false);
    runPass();
    auto back = navigation->navigationBar()->backButton();
    // A nullptr target converts to window coordinates, which is what tapAt takes.
    cg::Point center = back->convertPointToView(back->bounds().center(), nullptr);
    window->tapAt(center);
    EXPECT_EQ(navigation->topViewController(), home);
}

TEST_F(NavigationControllerTest, AnEdgePanPopsWhileTheGestureIsEnabled)
{
    push("Detail", false);
    runPass();
    // Each swipe starts 5 points from the left edge and moves right in 30-point steps to x 205,
    // drifting 2 points down, then lifts.
    auto swipe = [&] {
        int touch = window->beginTouch({ 5, 300 });
        for (double x = 25; x <= 205; x += 30)
            window->moveTouch(touch, { x, 302 });
        window->endTouch(touch);
    };
    navigation->interactivePopGestureRecognizer()->setEnabled(false);
    swipe();
    // With the recognizer off, the swipe leaves both controllers on the stack; once it is on, the
    // same swipe pops without a layout pass.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    navigation->interactivePopGestureRecognizer()->setEnabled(true);
    swipe();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(NavigationControllerTest, TheToolbarShowsTheTopScreensItemsWithFlexibleSpace)
{
    // The toolbar is hidden until it is asked for, and it shows the top screen's toolbar items.
    EXPECT_TRUE(navigation->toolbar()->isHidden()) << "hidden by default";
    int cancelled = 0;
    auto cancel = ui::BarButtonItem::initWithTitle("Cancel", ui::BarButtonItemStyleBordered,
        ui::TargetAction::block([&](const std::shared_ptr<ns::Object>&) { ++cancelled; }));
    auto space = ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItemFlexibleSpace);
    auto done = ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItemDone);
    home->setToolbarItems({ cancel, space, done });
    navigation->setToolbarHidden(false, true);
    runPass();
    auto toolbar = navigation->toolbar();
    // The toolbar sits on the bottom edge: 568 - 44 = 524.
    EXPECT_EQ(toolbar->frame(), cg::Rect(0, 524, 320, 44));
    auto cancelView = toolbar->viewForItem(cancel.get());
    auto doneView = toolbar->viewForItem(done.get());
    ASSERT_NE(cancelView, nullptr);
    ASSERT_NE(doneView, nullptr);
    EXPECT_EQ(toolbar->viewForItem(space.get()), nullptr);
    // The flexible space gets no view of its own. Items sit 12 points from each edge, so Done ends
    // at 320 - 12 = 308.
    EXPECT_NEAR(cancelView->frame().minX(), 12, 1e-9);
    EXPECT_NEAR(doneView->frame().maxX(), 308, 1e-9) << "the space pushes Done to the right edge";
    window->tapAt(cancelView->convertPointToView(cancelView->bounds().center(), nullptr));
    EXPECT_EQ(cancelled, 1);
}

TEST_F(NavigationControllerTest, HidingTheBarLetsAScreenThatStopsAtTheBarsFillTheView)
{
    home->setEdgesForExtendedLayout(ui::RectEdgeNone);
    runPass();
    // With no extended edges, the screen starts below the status bar and the bar: 20 + 44 = 64,
    // leaving 568 - 64 = 504 points of height.
    EXPECT_EQ(home->view()->frame(), cg::Rect(0, 64, 320, 504));
    navigation->setNavigationBarHidden(true, true);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    // Even with animation asked for, the bar hides and the screen fills the whole 320 by 568 view
    // at once.
    EXPECT_EQ(home->view()->frame(), cg::Rect(0, 0, 320, 568));
}

TEST_F(NavigationControllerTest, InLandscapeTheBarsAreLower)
{
    // The rotation succeeds only because the root accepts every orientation, which the ASSERT
    // depends on.
    home->acceptsAllOrientations = true;
    navigation->setToolbarHidden(false);
    ASSERT_TRUE(window->rotateToInterfaceOrientation(ui::InterfaceOrientationLandscapeRight));
    EXPECT_EQ(navigation->view()->frame(), cg::Rect(0, 0, 568, 320));
    // In landscape both bars are 32 tall, so the toolbar starts at 320 - 32 = 288.
    EXPECT_EQ(navigation->navigationBar()->frame(), cg::Rect(0, 20, 568, 32));
    EXPECT_EQ(navigation->toolbar()->frame(), cg::Rect(0, 288, 568, 32));
    ASSERT_TRUE(window->rotateToInterfaceOrientation(ui::InterfaceOrientationPortrait));
    EXPECT_EQ(navigation->navigationBar()->frame(), cg::Rect(0, 20, 320, 44));
}

TEST_F(NavigationControllerTest, ASnapshotShowsTheBarWithTitleAndPrompt)
{
    home->view()->setBackgroundColor(cg::Color::rgba(0.85, 0.9, 1.0));
    auto detail = push("Ringtones", false);
    detail->view()->setBackgroundColor(cg::Color::whiteColor());
    detail->navigationItem()->setPrompt("Pick a song to make ringtone");
    detail->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItemDone));
    runPass();

    // The PNG goes under the fixture's root directory and is read back to check its pixel size.
    auto path = root() / "navigation.png";
    ASSERT_TRUE(window->writeSnapshotPNG(path));
    auto written = cg::Image::imageWithContentsOfFile(path);
    ASSERT_NE(written, nullptr);
    // 640 by 1136 pixels is the 320 by 568 point screen at twice the scale, while snapshot()
    // reports its size in points.
    EXPECT_EQ(written->pixelWidth(), 640) << "at the screen's scale";
    EXPECT_EQ(written->pixelHeight(), 1136);
    auto image = window->snapshot();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (cg::Size { 320, 568 }));

    // Dark text in the title's place and the prompt's, the bar's light grey around them, the
    // blue back button at the left, the white screen below.
    auto darkPixelsIn = [&](cg::Rect rect) {
        int dark = 0;
        for (double y = rect.minY(); y < rect.maxY(); y += 0.5)
            for (double x = rect.minX(); x < rect.maxX(); x += 0.5) {
                auto color = image->colorAtPoint({ x, y });
                dark += color.redComponent() + color.greenComponent() + color.blueComponent() < 1.0;
            }
        return dark;
    };
    // The prompt area runs from y 26 to 44 and the title area from y 58 to 82, both inside the
    // 74-point bar below the status bar.
    EXPECT_GT(darkPixelsIn({ 100, 26, 120, 18 }), 20) << "the prompt";
    EXPECT_GT(darkPixelsIn({ 110, 58, 100, 24 }), 20) << "the title";
    EXPECT_EQ(darkPixelsIn({ 0, 100, 320, 400 }), 0) << "the screen itself is white";
    auto backButton = navigation->navigationBar()->backButton();
    cg::Rect backArea = backButton->convertRectToView(backButton->bounds(), nullptr);
    int blue = 0;
    // A pixel counts as blue when its blue is above 0.8 and its red below 0.3, sampled over the
    // back button's rect in window coordinates.
    for (double y = backArea.minY(); y < backArea.maxY(); y += 0.5)
        for (double x = backArea.minX(); x < backArea.maxX(); x += 0.5) {
            auto color = image->colorAtPoint({ x, y });
            blue += color.blueComponent() > 0.8 && color.redComponent() < 0.3;
        }
    EXPECT_GT(blue, 40) << "the back button, in the tint colour";
}

}
