/*
 * Tests that tracked view controllers send a screen view each time they appear. NamedScreen sets
 * its name in viewDidAppear before calling the base. The fixture turns the dispatch timer off, and
 * screenViews dispatches and returns every screen name dispatched since the reset, so each check
 * sees the whole history. The tests cover a navigation stack with animated pushes and pops, a
 * screen's own tracker winning over the default one, and a screen without a name sending nothing.
 */
#include <gtest/gtest.h>

#include "platform/services/Analytics.h"
#include "platform/services/Tracker.h"
#include "platform/services/TrackedViewController.h"
#include "platform/uikit/NavigationController.h"
#include "services/ServicesFixture.h"
#include "uikit/WindowFixture.h"

using namespace services;

namespace {

// A screen that names itself as the application's screens do: in its own viewDidAppear, before
// the base's.
class NamedScreen : public TrackedViewController {
public:
    static std::shared_ptr<NamedScreen> make(std::string name)
    {
        // The constructor is private, so make is the only way to build one, and std::make_shared
        // could not reach it.
        auto screen = std::shared_ptr<NamedScreen>(new NamedScreen);
        screen->m_name = std::move(name);
        return screen;
    }

    void viewDidAppear(bool animated) override
    {
        // Setting the name first means the base's viewDidAppear already has it when it sends.
        setScreenName(m_name);
        TrackedViewController::viewDidAppear(animated);
    }

private:
    NamedScreen() = default;
    std::string m_name;
};

class TrackedViewControllerTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Analytics::sharedInstance().reset();
        // Zero stops timed dispatch, so hits leave the queue only when screenViews dispatches
        // them.
        Analytics::sharedInstance().setDispatchInterval(0);
    }

    void TearDown() override
    {
        Analytics::sharedInstance().reset();
        WindowFixture::TearDown();
    }

    // The screen names of the screen views dispatched so far.
    static std::vector<std::string> screenViews()
    {
        Analytics::sharedInstance().dispatch();
        std::vector<std::string> names;
        for (const auto& hit : Analytics::dispatchedHits()) {
            EXPECT_EQ(hit.parameter(kHitType), "screenview");
            // A hit without a screen name shows up as "(none)".
            names.push_back(hit.parameter(kScreenName).value_or("(none)"));
        }
        return names;
    }
};

TEST_F(TrackedViewControllerTest, EveryAppearanceOnTheStackSendsAScreenViewTheFirstIncluded)
{
    Analytics::sharedInstance().trackerWithNameTrackingId("Corvchime+", "UA-12345678-1");
    auto launch = NamedScreen::make("CHMLaunchViewController");
    auto editor = NamedScreen::make("CHMMakerViewController");
    auto navigation = ui::NavigationController::initWithRootViewController(launch);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runFor(0.1);
    EXPECT_EQ(screenViews(), std::vector<std::string> { "CHMLaunchViewController" });

    navigation->pushViewController(editor, true);
    runFor(0.2);
    // At 0.2 s after the animated push the editor has not appeared yet, and by 0.5 s it has.
    EXPECT_EQ(screenViews().size(), 1u) << "did-appear comes after the push's animation";
    runFor(0.3);
    navigation->popViewControllerAnimated(true);
    runFor(0.5);
    navigation->pushViewController(editor, false);
    runFor(0.1);

    // The launch screen appears at the start and again after the pop, and the editor after each
    // push, animated or not.
    EXPECT_EQ(screenViews(), (std::vector<std::string> { "CHMLaunchViewController", "CHMMakerViewController", "CHMLaunchViewController", "CHMMakerViewController" }));
}

TEST_F(TrackedViewControllerTest, TheScreensOwnTrackerIsPreferredToTheDefaultOne)
{
    Analytics::sharedInstance().trackerWithNameTrackingId("default", "UA-00000001-1");
    auto own = Analytics::sharedInstance().trackerWithNameTrackingId("own", "UA-00000002-1");
    auto screen = NamedScreen::make("CHMRecorderViewController");
    screen->setTracker(own);
    screen->viewDidAppear(false);

    Analytics::sharedInstance().dispatch();
    auto hits = Analytics::dispatchedHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].trackerName, "own");
    EXPECT_EQ(hits[0].parameter(kTrackingId), "UA-00000002-1");
    // The name goes onto the screen's own tracker only, so the default tracker never gets it.
    EXPECT_EQ(own->get(kScreenName), "CHMRecorderViewController");
    EXPECT_EQ(Analytics::sharedInstance().defaultTracker()->get(kScreenName), std::nullopt);
}

TEST_F(TrackedViewControllerTest, AScreenWithoutANameIsOnlyLogged)
{
    Analytics::sharedInstance().trackerWithNameTrackingId("Corvchime+", "UA-12345678-1");
    auto screen = TrackedViewController::init();
    screen->viewDidAppear(false);

    EXPECT_TRUE(screenViews().empty());
    EXPECT_TRUE(logs().contains("without a screen name"));
}

}
