/*
 * Runs the shared application through launch, background and foreground, termination and
 * background tasks, with a delegate created from a registered class name. TestAppDelegate and
 * observers of four application notifications append to the fixture's events, so each test
 * compares one merged sequence of delegate calls, notifications and root controller lifecycle
 * lines against the order it expects. The delegate reaches that log through g_log, which SetUp
 * points at the running test's events and TearDown clears, because the registry's factory takes no
 * arguments and cannot capture the fixture.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ApplicationDelegate.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/Responder.h"
#include "uikit/RecordingController.h"
#include "uikit/WindowFixture.h"

namespace {

using Log = std::vector<std::string>;

// Must be set before any TestAppDelegate is made, since every callback writes through it.
Log* g_log = nullptr; // the running test's log, for delegates made by class name

// A delegate of the application's kind: a responder that builds the window at launch.
class TestAppDelegate : public ui::Responder, public ui::ApplicationDelegate {
public:
    // The private constructor leaves this factory, used by the class registry, as the way to build
    // a delegate, so each one is held by a shared_ptr.
    static std::shared_ptr<TestAppDelegate> make() { return std::shared_ptr<TestAppDelegate>(new TestAppDelegate); }

    // Builds a screen-sized window with a RecordingController as root and makes it key, so the
    // root's load and appear lines land in the log after this one; it reports success only when
    // handed the shared application.
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<ui::Application>& application, const ns::Dictionary&) override
    {
        g_log->push_back("did finish launching");
        m_window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
        m_root = RecordingController::make(*g_log, "root");
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        return application == ui::Application::sharedApplication();
    }
    void applicationWillResignActive(const std::shared_ptr<ui::Application>&) override { g_log->push_back("will resign active"); }
    void applicationDidEnterBackground(const std::shared_ptr<ui::Application>&) override { g_log->push_back("did enter background"); }
    void applicationWillEnterForeground(const std::shared_ptr<ui::Application>&) override { g_log->push_back("will enter foreground"); }
    void applicationDidBecomeActive(const std::shared_ptr<ui::Application>&) override { g_log->push_back("did become active"); }
    void applicationWillTerminate(const std::shared_ptr<ui::Application>&) override { g_log->push_back("will terminate"); }
    // After launch the application's keyWindow is compared against this window.
    std::shared_ptr<ui::Window> window() const override { return m_window; }

private:
    TestAppDelegate() = default;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<RecordingController> m_root;
};

class ApplicationTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        g_log = &events;
        // Registers the factory under the name each test passes to launch or ApplicationMain.
        ui::registerApplicationDelegateClass("TestAppDelegate", [] { return TestAppDelegate::make(); });
        for (const char* name : { ui::kApplicationDidBecomeActiveNotification, ui::kApplicationWillResignActiveNotification,
                 ui::kApplicationDidEnterBackgroundNotification, ui::kApplicationWillEnterForegroundNotification }) {
            std::string label = name;
            // substr(13) drops a 13-character prefix from the notification name, so a log line
            // reads like posted DidBecomeActiveNotification in the expected sequences; the
            // returned tokens are kept in m_tokens for the fixture's lifetime.
            m_tokens.push_back(ns::NotificationCenter::defaultCenter().addObserverForName(name, nullptr,
                [this, label](const ns::Notification&) { events.push_back("posted " + label.substr(13)); }));
        }
    }
    void TearDown() override
    {
        g_log = nullptr;
        WindowFixture::TearDown();
    }

    std::vector<std::shared_ptr<void>> m_tokens;
};

TEST_F(ApplicationTest, LaunchingMakesTheNamedDelegateThenBecomesActive)
{
    auto application = ui::Application::sharedApplication();
    ASSERT_TRUE(application->launch("TestAppDelegate"));
    // Launch runs the delegate's finish-launching, during which the root loads and will appear,
    // then becomes active with the delegate call before the notification; did-appear needs a run
    // loop pass, so it shows only after runPass.
    EXPECT_EQ(events, (Log { "did finish launching", "root did load", "root will appear", "did become active", "posted DidBecomeActiveNotification" }));
    ASSERT_NE(application->delegate(), nullptr);
    EXPECT_EQ(application->keyWindow(), application->delegate()->window());
    EXPECT_EQ(application->applicationState(), ui::ApplicationStateActive);
    runPass();
    EXPECT_EQ(events.back(), "root did appear");
}

TEST_F(ApplicationTest, GoingToTheBackgroundAndBackTellsTheDelegateInOrder)
{
    auto application = ui::Application::sharedApplication();
    ASSERT_TRUE(application->launch("TestAppDelegate"));
    events.clear();
    application->sendToBackground();
    EXPECT_EQ(application->applicationState(), ui::ApplicationStateBackground);
    application->bringToForeground();
    // Each step tells the delegate before posting its notification, and the round trip passes
    // through resign, background, foreground and active in that order.
    EXPECT_EQ(events, (Log { "will resign active", "posted WillResignActiveNotification", "did enter background", "posted DidEnterBackgroundNotification", "will enter foreground", "posted WillEnterForegroundNotification", "did become active", "posted DidBecomeActiveNotification" }));
    events.clear();
    application->terminate();
    // Terminating while active resigns first but posts no background notification before
    // will-terminate, and leaves the application unlaunched.
    EXPECT_EQ(events, (Log { "will resign active", "posted WillResignActiveNotification", "will terminate" }));
    EXPECT_FALSE(application->isLaunched());
}

TEST_F(ApplicationTest, AnUnknownDelegateClassIsRefused)
{
    EXPECT_FALSE(ui::Application::sharedApplication()->launch("NoSuchDelegate"));
    EXPECT_TRUE(logs().contains("no class is named \"NoSuchDelegate\""));
    // ApplicationMain reports the same refusal as exit status 1, and no delegate callback or
    // notification is logged.
    EXPECT_EQ(ui::ApplicationMain(0, nullptr, std::nullopt, "NoSuchDelegate"), 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(ApplicationTest, ApplicationMainRunsTheLoopUntilTheApplicationTerminates)
{
    // The enqueued terminate runs only once ApplicationMain's loop is running; its returning 0
    // shows the loop stops when the application terminates.
    ns::RunLoop::main().enqueue([] { ui::Application::sharedApplication()->terminate(); });
    EXPECT_EQ(ui::ApplicationMain(0, nullptr, "UIApplication", "TestAppDelegate"), 0);
    EXPECT_EQ(events.front(), "did finish launching");
    EXPECT_NE(std::find(events.begin(), events.end(), "will terminate"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "root did appear"), events.end()) << "the loop ran its pass";
}

TEST_F(ApplicationTest, TheEndWaitsForBackgroundTasksThenTakesTheInterfaceDownWhileTheLoopLives)
{
    auto application = ui::Application::sharedApplication();
    std::weak_ptr<ui::ApplicationDelegate> delegate;
    // alive is copied into the enqueued work and handed to the timer; clearing the test's own
    // reference below leaves those as its only holders, so held expiring proves both were
    // released.
    std::shared_ptr<void> alive = std::make_shared<int>(0);
    ns::RunLoop::main().enqueue([&, alive] {
        delegate = application->delegate();
        // A save: its work comes back to the main thread after the application was told to end.
        auto task = application->beginBackgroundTaskWithExpirationHandler([&] { events.push_back("expired"); });
        application->terminate();
        // Queued after terminate, so the task can only end if the main loop keeps serving work
        // after will-terminate.
        ns::dispatchAsyncMain([&, task] {
            events.push_back("task done");
            application->endBackgroundTask(task);
        });
        // Timers and queued work let go of what they hold at the end too.
        ns::Timer::scheduledTimerWithTimeInterval(3600, alive, [](ns::Timer&) {});
    });
    std::weak_ptr<void> held = alive;
    alive = nullptr;

    EXPECT_EQ(ui::ApplicationMain(0, nullptr, std::nullopt, "TestAppDelegate"), 0);
    const auto terminated = std::find(events.begin(), events.end(), "will terminate");
    const auto done = std::find(events.begin(), events.end(), "task done");
    const auto disappeared = std::find(events.begin(), events.end(), "root did disappear");
    ASSERT_NE(done, events.end());
    ASSERT_NE(disappeared, events.end()) << "the screens heard that they went";
    // The expected order is will terminate, then task done, then root did disappear: the interface
    // comes down only after background tasks finish.
    EXPECT_LT(terminated, done);
    EXPECT_LT(done, disappeared);
    EXPECT_EQ(std::find(events.begin(), events.end(), "expired"), events.end());
    EXPECT_TRUE(delegate.expired()) << "the delegate, its window and its screens are gone";
    EXPECT_FALSE(application->delegate());
    EXPECT_TRUE(held.expired());
    // After ApplicationMain returns, the delegate with its window, the application's delegate
    // pointer, the queued block's copy of alive and every main loop timer are gone.
    EXPECT_TRUE(ns::RunLoop::main().timers().empty());
}

TEST_F(ApplicationTest, ABackgroundTaskThatOutlastsItsTimeIsToldSo)
{
    auto application = ui::Application::sharedApplication();
    int expirations = 0;
    const auto task = application->beginBackgroundTaskWithExpirationHandler([&] { ++expirations; });
    EXPECT_NE(task, ui::BackgroundTaskInvalid);
    // With the task still open, finishing within 0.05 seconds fails and runs the expiration
    // handler once.
    EXPECT_FALSE(application->finishBackgroundTasks(0.05));
    EXPECT_EQ(expirations, 1);
    application->endBackgroundTask(task); // late: nothing happens
    // Once the task is ended, finishing succeeds and the handler is not run again.
    EXPECT_TRUE(application->finishBackgroundTasks(0.05));
    EXPECT_EQ(expirations, 1);
}

}
