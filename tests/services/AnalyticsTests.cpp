/*
 * Tests the shared analytics client from start to end. Trackers queue hits, and the queue is
 * emptied by a repeating timer, by an explicit dispatch, by the background and terminate
 * notifications, or by posting to a local HTTP server once an endpoint is set. Each test starts
 * from a client that the fixture has reset. Results are read back from the static record of
 * dispatched hits, which keeps growing with each dispatch instead of holding only the latest
 * batch.
 */
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/services/HitBuilder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/Tracker.h"
#include "platform/uikit/UIKitConstants.h"
#include "services/LocalHTTPServer.h"
#include "services/ServicesFixture.h"

using namespace services;

namespace {

class AnalyticsTest : public ServicesFixture {
protected:
    // Every test goes through this one shared instance, so the fixture's reset in SetUp and
    // TearDown is what keeps the tests apart.
    Analytics& analytics() { return Analytics::sharedInstance(); }

    std::shared_ptr<Tracker> makeTracker()
    {
        // Asking again with the same name returns the tracker already made, so repeated calls
        // within one test share one tracker.
        return analytics().trackerWithNameTrackingId("Corvchime+", "UA-12345678-1");
    }

    static std::optional<std::string> parameter(const Hit& hit, std::string_view name) { return hit.parameter(name); }
};

TEST_F(AnalyticsTest, HitsWaitInTheQueueUntilTheDispatchIntervalHasPassed)
{
    // With a 20 s interval the timer ticks about 20 and 40 s after it is set, not 20 s after each
    // send. The hits sent at 25.1 s go out at the tick near 40 s, which falls between 39.9 and
    // 40.2 s of run time.
    analytics().setDispatchInterval(20.0);
    auto tracker = makeTracker();
    tracker->send(HitBuilder::createEventWithCategory("UX", "appstart").build());

    runFor(19.9);
    EXPECT_EQ(analytics().queuedHitCount(), 1u);
    EXPECT_TRUE(Analytics::dispatchedHits().empty());

    runFor(0.2);
    EXPECT_EQ(analytics().queuedHitCount(), 0u);
    auto hits = Analytics::dispatchedHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].trackerName, "Corvchime+");
    EXPECT_EQ(hits[0].trackingId, "UA-12345678-1");
    EXPECT_EQ(parameter(hits[0], kHitType), "event");
    EXPECT_EQ(parameter(hits[0], kEventCategory), "UX");
    EXPECT_EQ(parameter(hits[0], kEventAction), "appstart");
    EXPECT_EQ(parameter(hits[0], kTrackingId), "UA-12345678-1");
    EXPECT_FALSE(hits[0].time.empty());

    // The next interval takes the hits sent since.
    runFor(5.0);
    tracker->send(HitBuilder::createScreenView().build());
    tracker->send(HitBuilder::createScreenView().build());
    runFor(14.8);
    // Still one, because dispatchedHits keeps every hit dispatched since the reset. The two screen
    // views raise it to three at the next tick.
    EXPECT_EQ(Analytics::dispatchedHits().size(), 1u);
    runFor(0.3);
    EXPECT_EQ(Analytics::dispatchedHits().size(), 3u);
}

TEST_F(AnalyticsTest, ANewIntervalReplacesTheOldTimer)
{
    analytics().setDispatchInterval(100.0);
    // Setting 5 s after 100 s drops the longer timer, so the hit goes out by 5.1 s, long before
    // 100 s would have passed.
    analytics().setDispatchInterval(5.0);
    makeTracker()->send(HitBuilder::createScreenView().build());
    runFor(5.1);
    EXPECT_EQ(Analytics::dispatchedHits().size(), 1u);
}

TEST_F(AnalyticsTest, WithoutAnIntervalOnlyAnExplicitDispatchSendsHits)
{
    // Zero turns the timer off, so even 1000 s of main loop leave the hit queued until dispatch is
    // called.
    analytics().setDispatchInterval(0);
    makeTracker()->send(HitBuilder::createScreenView().build());
    runFor(1000);
    EXPECT_TRUE(Analytics::dispatchedHits().empty());
    analytics().dispatch();
    EXPECT_EQ(Analytics::dispatchedHits().size(), 1u);
}

TEST_F(AnalyticsTest, GoingToTheBackgroundOrEndingDispatchesAtOnce)
{
    analytics().setDispatchInterval(20.0);
    auto tracker = makeTracker();
    tracker->send(HitBuilder::createScreenView().build());
    // The count is checked straight after posting, without running the loop, so the dispatch on
    // these notifications happens inside the post itself.
    ns::NotificationCenter::defaultCenter().postNotificationName(ui::kApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(Analytics::dispatchedHits().size(), 1u);

    tracker->send(HitBuilder::createScreenView().build());
    ns::NotificationCenter::defaultCenter().postNotificationName(ui::kApplicationWillTerminateNotification);
    EXPECT_EQ(Analytics::dispatchedHits().size(), 2u);
}

TEST_F(AnalyticsTest, TheDefaultTrackerIsTheFirstOneMade)
{
    EXPECT_EQ(analytics().defaultTracker(), nullptr);
    auto first = analytics().trackerWithNameTrackingId("first", "UA-00000001-1");
    auto second = analytics().trackerWithNameTrackingId("second", "UA-00000002-1");
    EXPECT_NE(first, second);
    EXPECT_EQ(analytics().defaultTracker(), first);
    // Asking for an existing name returns that tracker and ignores the new tracking id, so the
    // second tracker keeps the id it was made with.
    EXPECT_EQ(analytics().trackerWithNameTrackingId("second", "UA-99999999-9"), second);
    EXPECT_EQ(second->trackingId(), "UA-00000002-1");
}

TEST_F(AnalyticsTest, SessionControlSetOnTheTrackerGoesWithTheNextHitOnly)
{
    auto tracker = makeTracker();
    // A session control set on the tracker is used up by the next send: hit 0 carries "end" and
    // hit 1 has none.
    tracker->set(kSessionControl, "end");
    tracker->send(HitBuilder::createScreenView().build());
    tracker->send(HitBuilder::createScreenView().build());

    // A hit's own session control wins over the tracker's.
    tracker->set(kSessionControl, "end");
    // The hit's "start" replaces the tracker's "end", and the tracker's value is still used up, so
    // hit 3 again has none.
    tracker->send(HitBuilder::createEventWithCategory("UX", "appstart").set(kSessionControl, "start").build());
    tracker->send(HitBuilder::createScreenView().build());
    analytics().dispatch();

    auto hits = Analytics::dispatchedHits();
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(parameter(hits[0], kSessionControl), "end");
    EXPECT_EQ(parameter(hits[1], kSessionControl), std::nullopt);
    EXPECT_EQ(parameter(hits[2], kSessionControl), "start");
    EXPECT_EQ(parameter(hits[3], kSessionControl), std::nullopt);
}

TEST_F(AnalyticsTest, TrackerParametersGoWithEveryLaterHitUnlessTheHitSetsItsOwn)
{
    auto tracker = makeTracker();
    // Unlike session control, a tracker parameter stays on every later hit. A hit's own value
    // overrides it for that hit only, and setting std::nullopt removes it.
    tracker->set(kScreenName, "Launch");
    tracker->send(HitBuilder::createScreenView().build());
    tracker->send(HitBuilder::createScreenView().set(kScreenName, "Editor").build());
    tracker->send(HitBuilder::createScreenView().build());
    tracker->set(kScreenName, std::nullopt);
    tracker->send(HitBuilder::createScreenView().build());
    analytics().dispatch();

    auto hits = Analytics::dispatchedHits();
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(parameter(hits[0], kScreenName), "Launch");
    EXPECT_EQ(parameter(hits[1], kScreenName), "Editor");
    EXPECT_EQ(parameter(hits[2], kScreenName), "Launch");
    EXPECT_EQ(parameter(hits[3], kScreenName), std::nullopt);
}

TEST_F(AnalyticsTest, EventBuildersLeaveOutWhatIsAbsent)
{
    struct Case {
        std::optional<std::string> label;
        std::optional<std::int64_t> value;
        HitParameters expected;
    };
    // An absent label or value leaves out "&el" or "&ev", but an empty label is still sent. The
    // value is written as decimal text, negative numbers included.
    const Case cases[] = {
        { std::nullopt, std::nullopt, { { "&t", "event" }, { "&ec", "UX" }, { "&ea", "appstart" } } },
        { "button", std::nullopt, { { "&t", "event" }, { "&ec", "UX" }, { "&ea", "appstart" }, { "&el", "button" } } },
        { std::nullopt, -3, { { "&t", "event" }, { "&ec", "UX" }, { "&ea", "appstart" }, { "&ev", "-3" } } },
        { "", 42, { { "&t", "event" }, { "&ec", "UX" }, { "&ea", "appstart" }, { "&el", "" }, { "&ev", "42" } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitBuilder::createEventWithCategory("UX", "appstart", c.label, c.value).build(), c.expected);
    EXPECT_EQ(HitBuilder::createScreenView().build(), (HitParameters { { "&t", "screenview" } }));
}

TEST_F(AnalyticsTest, HitsThatCannotBeWrittenStayQueued)
{
    makeTracker()->send(HitBuilder::createScreenView().build());
    // A directory at the hits file path makes the write fail, so the hit stays queued and the log
    // gives the number of hits.
    std::filesystem::create_directories(Analytics::hitsFile()); // a folder where the file should be
    analytics().dispatch();
    EXPECT_EQ(analytics().queuedHitCount(), 1u);
    EXPECT_TRUE(logs().contains("Analytics: cannot dispatch 1 hits"));

    std::filesystem::remove(Analytics::hitsFile());
    // Once the path is clear, the next dispatch writes the kept hit first and the new one after
    // it, in send order.
    makeTracker()->send(HitBuilder::createEventWithCategory("UX", "appstart").build());
    analytics().dispatch();
    auto hits = Analytics::dispatchedHits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(parameter(hits[0], kHitType), "screenview");
    EXPECT_EQ(parameter(hits[1], kHitType), "event");
}

TEST_F(AnalyticsTest, HitsSentFromManyThreadsAreAllDispatched)
{
    auto tracker = makeTracker();
    std::vector<std::thread> threads;
    // Four threads each send 50 events through one shared tracker. The action names the thread, so
    // a total of 200 with 50 per action shows that no hit was lost or doubled.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([tracker, t] {
            for (int i = 0; i < 50; ++i)
                tracker->send(HitBuilder::createEventWithCategory("thread", std::to_string(t), std::nullopt, i).build());
        });
    }
    for (auto& thread : threads)
        thread.join();
    analytics().dispatch();

    auto hits = Analytics::dispatchedHits();
    ASSERT_EQ(hits.size(), 200u);
    std::map<std::string, int> perThread;
    for (const auto& hit : hits)
        ++perThread[*hit.parameter(kEventAction)];
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(perThread[std::to_string(t)], 50);
}

TEST_F(AnalyticsTest, AnUncaughtExceptionIsSentBeforeTheProcessEnds)
{
    // The block runs in a separate death-test process, so the parent sees the child's hit only if
    // dispatching it reached storage outside the child's memory before the abort.
    EXPECT_EXIT(
        {
            Analytics::sharedInstance().setTrackUncaughtExceptions(true);
            Analytics::sharedInstance().trackerWithNameTrackingId("Corvchime+", "UA-12345678-1");
            try {
                throw std::runtime_error("the tone list is gone");
            } catch (...) {
                // Calling std::terminate inside the catch keeps the exception current, so the
                // description can give its type and message.
                std::terminate();
            }
        },
        ::testing::KilledBySignal(SIGABRT), "");

    auto hits = Analytics::dispatchedHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(parameter(hits[0], kHitType), "exception");
    EXPECT_EQ(parameter(hits[0], kExceptionFatal), "1");
    EXPECT_EQ(parameter(hits[0], kExceptionDescription), "Uncaught exception std::runtime_error: the tone list is gone");
}

TEST_F(AnalyticsTest, AConfiguredEndpointReceivesTheHitsAndGetsThemAgainAfterAFailure)
{
    LocalHTTPServer server;
    ns::UserDefaults::standard().setObjectForKey(server.url("/collect"), std::string(kAnalyticsEndpointKey));
    auto tracker = makeTracker();

    // The server records the first body even though it answers 503. runUntil is needed because the
    // post finishes outside the dispatch call.
    server.setStatus(503);
    tracker->send(HitBuilder::createScreenView().set(kScreenName, "Launch").build());
    analytics().dispatch();
    ASSERT_TRUE(runUntil([&] { return server.bodies().size() == 1; }));

    server.setStatus(200);
    tracker->send(HitBuilder::createEventWithCategory("UX", "appstart").build());
    analytics().dispatch();
    ASSERT_TRUE(runUntil([&] { return server.bodies().size() == 2; }));

    // The refused hit went again, first, with the new one.
    auto lines = server.bodies()[1];
    std::vector<Hit> received;
    std::size_t start = 0;
    // Each body holds one JSON record per hit, each ended by a newline, and this loop skips a last
    // piece that has no newline.
    for (auto end = lines.find('\n'); end != std::string::npos; start = end + 1, end = lines.find('\n', start)) {
        auto record = std::get<ns::Value>(ns::JSONSerialization::JSONObjectWithData(lines.substr(start, end - start)));
        received.push_back(*Hit::fromRecord(record));
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(parameter(received[0], kScreenName), "Launch");
    EXPECT_EQ(parameter(received[1], kEventAction), "appstart");
    EXPECT_FALSE(std::filesystem::exists(Analytics::hitsFile()));

    // A third dispatch sends only what is new.
    tracker->send(HitBuilder::createScreenView().build());
    analytics().dispatch();
    ASSERT_TRUE(runUntil([&] { return server.bodies().size() == 3; }));
    auto third = server.bodies()[2];
    // Exactly one newline means one record, so the two hits accepted by the 200 reply are not sent
    // again.
    EXPECT_EQ(std::count(third.begin(), third.end(), '\n'), 1);
}

}
