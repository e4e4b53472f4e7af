#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "support/MainLoopFixture.h"

namespace {

using ns::RunLoop;
using ns::Timer;

class RunLoopTest : public MainLoopFixture {
protected:
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> events;

    // A one-shot timer that records its name and the clock when it fires.
    std::shared_ptr<Timer> record(const std::string& name, double interval)
    {
        return Timer::scheduledTimerWithTimeInterval(interval, nullptr, [this, name](Timer&) {
            events.push_back(fmt::format("{}@{}", name, ns::Clock::now()));
        });
    }
};

TEST_F(RunLoopTest, APassRunsBlocksThenDueTimersThenEndOfPassWork)
{
    loop.addEndOfPassObserver([this] { events.push_back("end"); });
    record("timer", 0.5);
    ns::dispatchAsyncMain([this] {
        events.push_back("A");
        // Queued during the pass: waits for the next one.
        ns::dispatchAsyncMain([this] { events.push_back("B"); });
    });
    ns::dispatchAsyncMain([this] { events.push_back("C"); });

    loop.runOnce();
    EXPECT_EQ(events, (std::vector<std::string> { "A", "C", "end" }));
    loop.runOnce();
    EXPECT_EQ(events, (std::vector<std::string> { "A", "C", "end", "B", "end" }));

    events.clear();
    ns::Clock::advance(0.5);
    ns::dispatchAsyncMain([this] { events.push_back("D"); });
    loop.runOnce();
    EXPECT_EQ(events, (std::vector<std::string> { "D", "timer@0.5", "end" }));
}

TEST_F(RunLoopTest, RunForFiresTimersInDueOrderAtTheirDueTimes)
{
    // Equal fire dates keep the order in which the timers were scheduled.
    struct Case {
        const char* name;
        double interval;
    };
    const Case cases[] = { { "c", 0.3 }, { "a", 0.1 }, { "b1", 0.2 }, { "b2", 0.2 }, { "late", 2.0 } };
    for (auto& c : cases)
        record(c.name, c.interval);

    loop.runFor(1.0);
    EXPECT_EQ(events, (std::vector<std::string> { "a@0.1", "b1@0.2", "b2@0.2", "c@0.3" }));
    EXPECT_EQ(ns::Clock::now(), 1.0);
    loop.runFor(1.0);
    EXPECT_EQ(events.back(), "late@2");
    EXPECT_EQ(ns::Clock::now(), 2.0);
}

TEST_F(RunLoopTest, RunForRunsWorkQueuedByATimerAtTheTimeItFired)
{
    Timer::scheduledTimerWithTimeInterval(0.25, nullptr, [this](Timer&) {
        ns::dispatchAsyncMain([this] { events.push_back(fmt::format("queued@{}", ns::Clock::now())); });
        ns::dispatchAfter(0.5, [this] { events.push_back(fmt::format("after@{}", ns::Clock::now())); });
    });
    loop.runFor(1.0);
    EXPECT_EQ(events, (std::vector<std::string> { "queued@0.25", "after@0.75" }));
}

TEST_F(RunLoopTest, NestedPassesAreRefused)
{
    bool innerRan = false;
    ns::dispatchAsyncMain([&] {
        ns::dispatchAsyncMain([&] { innerRan = true; });
        loop.runOnce();
        loop.runFor(1.0);
    });
    loop.runOnce();
    EXPECT_FALSE(innerRan);
    EXPECT_EQ(ns::Clock::now(), 0.0);
    EXPECT_TRUE(logs().contains("nested loops are not run"));
    loop.runOnce();
    EXPECT_TRUE(innerRan);
}

TEST_F(RunLoopTest, EndOfPassObserversRunInOrderAndMayRemoveEachOther)
{
    int second = 0;
    loop.addEndOfPassObserver([&] {
        events.push_back("first");
        loop.removeEndOfPassObserver(second);
    });
    second = loop.addEndOfPassObserver([this] { events.push_back("second"); });
    int third = loop.addEndOfPassObserver([this] { events.push_back("third"); });
    loop.runOnce();
    loop.removeEndOfPassObserver(third);
    loop.runOnce();
    EXPECT_EQ(events, (std::vector<std::string> { "first", "third", "first" }));
}

TEST_F(RunLoopTest, RunUntilPumpsWhileAWorkerFinishes)
{
    std::atomic<bool> handedOver { false };
    bool appliedOnMain = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ns::dispatchAsyncMain([&] {
            appliedOnMain = ns::isMainThread();
            handedOver = true;
        });
    });
    EXPECT_TRUE(loop.runUntil([&] { return handedOver.load(); }));
    worker.join();
    EXPECT_TRUE(appliedOnMain);
    EXPECT_EQ(ns::Clock::now(), 0.0) << "runUntil does not move the manual clock";
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsRealTimeOut)
{
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
}

TEST_F(RunLoopTest, RunUntilServesGLibsOtherSources)
{
    bool idleRan = false;
    g_idle_add([](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    },
        &idleRan);
    EXPECT_TRUE(loop.runUntil([&] { return idleRan; }));
}

TEST_F(RunLoopTest, WakeUpFromAnotherThreadRunsAPass)
{
    std::atomic<int> passes { 0 };
    loop.addEndOfPassObserver([&] { ++passes; });
    std::thread worker([&] { loop.wakeUp(); });
    worker.join();
    EXPECT_TRUE(loop.runUntil([&] { return passes.load() > 0; }));
}

TEST_F(RunLoopTest, RunIteratesTheContextUntilStopped)
{
    record("timer", 0.0);
    ns::dispatchAsyncMain([this] { events.push_back("block"); });
    ns::dispatchAsyncMain([this] { ns::dispatchAsyncMain([this] { loop.stop(); }); });
    loop.run();
    EXPECT_FALSE(loop.isRunning());
    EXPECT_EQ(events, (std::vector<std::string> { "block" })) << "the manual clock did not reach the timer";

    // A stop from another thread ends the loop too.
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loop.stop();
    });
    loop.run();
    worker.join();
    EXPECT_FALSE(loop.isRunning());
}

TEST_F(RunLoopTest, OnTheRealClockTimersWakeTheBlockedLoop)
{
    ns::Clock::useReal();
    bool fired = false;
    Timer::scheduledTimerWithTimeInterval(0.02, nullptr, [&](Timer&) { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { return fired; }));

    int ticks = 0;
    Timer::scheduledTimerWithTimeInterval(
        0.01, nullptr, [&](Timer&) { ++ticks; }, {}, true);
    double start = ns::Clock::now();
    loop.runFor(0.05);
    EXPECT_GE(ns::Clock::now(), start + 0.05);
    EXPECT_GT(ticks, 0);
}

TEST_F(RunLoopTest, TimersOfTheDefaultModeWaitWhileTheLoopTracks)
{
    record("default", 0.1);
    auto common = Timer::timerWithTimeInterval(0.1, nullptr, [this](Timer&) {
        events.push_back(fmt::format("common@{}", ns::Clock::now()));
    });
    loop.addTimerForMode(common, ns::RunLoopMode::Common);

    loop.setCurrentMode(ns::RunLoopMode::Tracking);
    loop.runFor(0.5);
    EXPECT_EQ(events, (std::vector<std::string> { "common@0.1" }));

    loop.setCurrentMode(ns::RunLoopMode::Default);
    loop.runOnce();
    EXPECT_EQ(events, (std::vector<std::string> { "common@0.1", "default@0.5" }));
}

TEST_F(RunLoopTest, ResetDropsQueuedBlocksTimersAndEndOfPassWork)
{
    auto target = std::make_shared<int>(7);
    std::weak_ptr<int> watch = target;
    bool ran = false;
    auto timer = Timer::scheduledTimerWithTimeInterval(0.1, std::move(target), [&](Timer&) { ran = true; });
    ns::dispatchAsyncMain([&] { ran = true; });
    loop.addEndOfPassObserver([&] { ran = true; });

    loop.reset();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired()) << "the timer's target is released";
    EXPECT_TRUE(loop.timers().empty());
    loop.runFor(1.0);
    EXPECT_FALSE(ran);
}

}
