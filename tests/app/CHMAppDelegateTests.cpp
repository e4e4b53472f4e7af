/*
 * Launches the whole application through AppFixture and checks what the delegate sets up at
 * start-up. This covers the white key window, and a navigation stack holding only the launch
 * screen. It also covers the analytics tracker, the app events identifiers and the audio session
 * category. Last come the start and end session marks as the application moves between foreground
 * and background. Each test begins from reset process state, so the hits and recorded events
 * counted here come only from its own launch.
 */
#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/services/AnalyticsParameters.h"
#include "platform/services/Tracker.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Screen.h"

using services::kSessionControl;

namespace {

// Adds a reader of the start events to the application fixture.
class CHMAppDelegateTest : public AppFixture {
protected:
    // The "UX"/"appstart" events dispatched so far, as their session controls.
    static std::vector<std::string> startEvents()
    {
        std::vector<std::string> sessions;
        for (const auto& hit : dispatchedHits()) {
            // Hits that are not events, such as screen views, are passed over. Every event hit
            // must be the start event, so any other event makes these checks fail rather than
            // being skipped.
            if (hit.parameter(services::kHitType) != services::kHitTypeEvent)
                continue;
            EXPECT_EQ(hit.parameter(services::kEventCategory), "UX");
            EXPECT_EQ(hit.parameter(services::kEventAction), "appstart");
            EXPECT_EQ(hit.parameter(services::kEventLabel), std::nullopt);
            EXPECT_EQ(hit.parameter(services::kEventValue), std::nullopt);
            // A start hit without a session control shows as "(none)". That keeps it distinct from
            // a hit that carries one.
            sessions.push_back(hit.parameter(kSessionControl).value_or("(none)"));
        }
        return sessions;
    }
};

TEST_F(CHMAppDelegateTest, LaunchShowsExactlyTheLaunchScreenOverAWhiteWindow)
{
    launch();
    // Waiting one transition lets the launch screen finish appearing, so the visibility check and
    // the button lookups see it on screen.
    driver->advance(kTransition);

    auto window = driver->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window, delegate()->window());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->frame(), ui::Screen::mainScreen().bounds());
    EXPECT_EQ(window->backgroundColor(), cg::Color::whiteColor());
    EXPECT_EQ(window->rootViewController(), navigation());

    auto stack = driver->navigationStack();
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.front(), launchScreen());
    EXPECT_EQ(launchScreen()->nibName(), "CHMLaunchViewController");
    EXPECT_EQ(driver->presentedScreen(), nullptr);
    EXPECT_TRUE(navigation()->isNavigationBarHidden());
    EXPECT_TRUE(launchScreen()->isVisible());
    // The interface file's buttons are on screen, the source button behind the outlet.
    ASSERT_TRUE(driver->findButton("Make a Ringtone"));
    // Comparing the outlet with the button found by its title shows that the outlet is wired to
    // that very button.
    EXPECT_EQ(launchScreen()->beginButton(), driver->findButton("Make a Ringtone"));
    EXPECT_TRUE(driver->findButton("My Tones"));
    EXPECT_TRUE(driver->findButton("Record"));
}

TEST_F(CHMAppDelegateTest, StartUpConfiguresTheServicesAndTheAudioSession)
{
    launch();

    auto& analytics = services::Analytics::sharedInstance();
    // The delegate sets this 20 s interval. The activation test advances exactly this long to see
    // the queue emptied by the timed dispatch.
    EXPECT_EQ(analytics.dispatchInterval(), 20.0);
    EXPECT_FALSE(analytics.trackUncaughtExceptions());
    auto tracker = delegate()->tracker();
    ASSERT_TRUE(tracker);
    EXPECT_EQ(analytics.defaultTracker(), tracker);
    EXPECT_EQ(tracker->name(), "Corvchime+");
    EXPECT_EQ(tracker->trackingId(), services::analyticsTrackingID());

    EXPECT_EQ(av::AudioSession::sharedInstance()->category(), av::AudioSessionCategoryPlayback);
    // Start-up chooses the playback category but leaves the session inactive.
    EXPECT_FALSE(av::AudioSession::sharedInstance()->isActive()) << "start-up sets the category only";

    EXPECT_EQ(services::AppEvents::defaultAppID(), services::appEventsAppID());
    auto events = services::AppEvents::recordedEvents();
    ASSERT_EQ(events.size(), 1u);
    // Values that are not strings show as "(none)", so a missing or wrongly typed field fails with
    // a readable value.
    auto text = [](const ns::Value& value) { return value.asString() ? *value.asString() : std::string("(none)"); };
    EXPECT_EQ(text(events[0]["event"]), "activateApp");
    EXPECT_EQ(text(events[0]["appID"]), services::appEventsAppID());
}

TEST_F(CHMAppDelegateTest, IdentifiersInTheUserDefaultsOverrideTheBuiltInOnes)
{
    // The identifiers are stored before launch because start-up reads them while it configures the
    // services.
    ns::UserDefaults::standard().setObjectForKey(ns::Value("UA-11112222-3"), std::string(services::kAnalyticsTrackingIDKey));
    ns::UserDefaults::standard().setObjectForKey(ns::Value("100000000000001"), std::string(services::kAppEventsAppIDKey));
    launch();

    EXPECT_EQ(delegate()->tracker()->trackingId(), "UA-11112222-3");
    EXPECT_EQ(services::AppEvents::defaultAppID(), "100000000000001");
}

TEST_F(CHMAppDelegateTest, ActivationsSendStartEventsAndADeactivationEndsTheSessionOnTheTracker)
{
    launch();
    // After 20 s the timed dispatch has run once, so the queue is already empty before startEvents
    // dispatches.
    driver->advance(20.0); // the dispatch interval
    EXPECT_EQ(services::Analytics::sharedInstance().queuedHitCount(), 0u) << "dispatched every 20 s";
    EXPECT_EQ(startEvents(), std::vector<std::string> { "start" }) << "a launch gives one start and no end";
    auto tracker = delegate()->tracker();
    EXPECT_EQ(tracker->get(kSessionControl), std::nullopt);

    auto application = ui::Application::sharedApplication();
    // Going to the background stores the end mark on the tracker itself rather than sending a hit
    // of its own.
    application->sendToBackground();
    EXPECT_EQ(tracker->get(kSessionControl), "end") << "deactivation marks the end on the tracker";
    EXPECT_EQ(startEvents(), std::vector<std::string> { "start" }) << "and sends no hit";

    application->bringToForeground();
    // Coming back sends a second start event, and the tracker's stored end mark is cleared after
    // it.
    EXPECT_EQ(startEvents(), (std::vector<std::string> { "start", "start" }));
    EXPECT_EQ(tracker->get(kSessionControl), std::nullopt) << "the end went out with the next hit";
}

TEST_F(CHMAppDelegateTest, TheStartEventComesBeforeTheLaunchScreensFirstScreenView)
{
    launch();
    driver->advance(kTransition);

    std::vector<std::string> kinds;
    for (const auto& hit : dispatchedHits())
        kinds.push_back(hit.parameter(services::kHitType).value_or("?") + ":" + hit.parameter(services::kScreenName).value_or(""));
    // The event hit has no screen name, hence nothing after its colon. The order shows that the
    // start event is dispatched before the launch screen's first screen view.
    EXPECT_EQ(kinds, (std::vector<std::string> { "event:", "screenview:CHMLaunchViewController" }));
}

TEST_F(CHMAppDelegateTest, ARefusedAudioSessionStillShowsAWorkingLaunchScreen)
{
    // With the audio session refusing, the category stays solo ambient instead of playback. Launch
    // must still complete without the delegate refusing to finish.
    av::AudioSession::setRefuseForTesting(true);
    launch();
    driver->advance(kTransition);

    EXPECT_EQ(av::AudioSession::sharedInstance()->category(), av::AudioSessionCategorySoloAmbient);
    EXPECT_EQ(logs().count("The application delegate refused to finish launching"), 0u);
    ASSERT_EQ(driver->navigationStack().size(), 1u);
    EXPECT_EQ(driver->topScreen(), launchScreen());
    // Getting the source sheet from the begin button shows that the screen still responds after
    // the refusal.
    EXPECT_TRUE(driver->tap("Make a Ringtone"));
    auto sheet = driver->visibleSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Media Source");
}

}
