/*
 * These tests cover dispatch to the main run loop. The process's first thread is the main thread.
 * dispatchAsyncMain queues blocks that run in order during a pass, while dispatchSyncMain blocks a
 * worker until main runs its block, runs at once when called on main, and lets the worker go if
 * reset drops the block. dispatchAfter fires by due time in any run loop mode. performAfterDelay
 * keeps its target alive until the call has run, and cancelPreviousPerformRequests removes only
 * the calls for one target.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "support/MainLoopFixture.h"

namespace {

using ns::RunLoop;

using DispatchTest = MainLoopFixture;

// This is a plain TEST with no fixture, so the first thread counts as main without any setup.
TEST(DispatchMainThreadTest, TheProcesssFirstThreadIsTheMainThreadWithoutAttaching)
{
    EXPECT_TRUE(ns::isMainThread());
}

TEST_F(DispatchTest, TheMainThreadIsTheLoopsThread)
{
    EXPECT_TRUE(ns::isMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = ns::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST_F(DispatchTest, BlocksFromAWorkerRunOnMainInTheOrderQueued)
{
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            ns::dispatchAsyncMain([&order, i] { order.push_back(ns::isMainThread() ? i : -1); });
    });
    worker.join();
    // One pass runs all 50 blocks queued before it.
    RunLoop::main().runOnce();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(DispatchTest, SyncFromAWorkerWaitsForTheMainThread)
{
    std::atomic<bool> workerReturned { false };
    int valueSeenByWorker = 0;
    int computedOnMain = 0;
    std::thread worker([&] {
        ns::dispatchSyncMain([&] { computedOnMain = ns::isMainThread() ? 42 : -1; });
        // The sync call returns only after main has run the block, so reading computedOnMain here
        // sees 42.
        valueSeenByWorker = computedOnMain; // written on main before the call returned
        workerReturned = true;
    });
    // runUntil keeps running passes, one of which runs the worker's block, until the worker
    // reports it has returned.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return workerReturned.load(); }));
    worker.join();
    EXPECT_EQ(valueSeenByWorker, 42);
}

TEST_F(DispatchTest, SyncOnTheMainThreadRunsAtOnce)
{
    std::vector<std::string> events;
    ns::dispatchAsyncMain([&] {
        events.push_back("pass");
        ns::dispatchSyncMain([&] { events.push_back("sync inside the pass"); });
        events.push_back("after");
    });
    ns::dispatchSyncMain([&] { events.push_back("sync"); });
    RunLoop::main().runOnce();
    EXPECT_EQ(events, (std::vector<std::string> { "sync", "pass", "sync inside the pass", "after" }));
}

TEST_F(DispatchTest, ASyncCallThatTheLoopDropsReleasesTheWorker)
{
    bool ran = false;
    std::thread worker([&] { ns::dispatchSyncMain([&] { ran = true; }); });
    // Without running a pass: wait for the block to arrive, then drop it.
    while (RunLoop::main().pendingBlockCount() == 0)
        std::this_thread::yield();
    // reset discards the queued block without running it. The worker must still come back from
    // dispatchSyncMain, and ran stays false.
    RunLoop::main().reset();
    worker.join(); // would hang if the worker were left waiting
    EXPECT_FALSE(ran);
}

TEST_F(DispatchTest, DispatchAfterRunsOnTheClockInAnyMode)
{
    std::vector<double> at;
    ns::dispatchAfter(0.3, [&] { at.push_back(ns::Clock::now()); });
    // The 0.2 s call is queued later, from a worker, yet runs first: order follows the due time.
    // Setting the Tracking mode shows these calls do not depend on the loop's mode.
    std::thread([&] { ns::dispatchAfter(0.2, [&] { at.push_back(ns::Clock::now()); }); }).join();
    RunLoop::main().setCurrentMode(ns::RunLoopMode::Tracking);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(at, (std::vector<double> { 0.2, 0.3 }));
}

TEST_F(DispatchTest, ADelayedCallHoldsItsTargetUntilItHasRun)
{
    auto target = std::make_shared<std::string>("editor");
    std::weak_ptr<std::string> watch = target;
    std::vector<double> at;
    ns::performAfterDelay(target, 1.5, [&at] { at.push_back(ns::Clock::now()); });
    // After this reset, only the pending call owns the target. It is still alive at 1.0 s, and it
    // is released once the call runs at 1.5 s.
    target.reset();

    RunLoop::main().runFor(1.0);
    EXPECT_FALSE(watch.expired());
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(at, (std::vector<double> { 1.5 }));
    EXPECT_TRUE(watch.expired());
}

TEST_F(DispatchTest, CancellingDelayedCallsLeavesOtherTargetsAndTimersAlone)
{
    auto editor = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    std::weak_ptr<int> editorWatch = editor;
    std::vector<std::string> events;
    ns::performAfterDelay(editor, 0.5, [&] { events.push_back("editor 1"); });
    ns::performAfterDelay(editor, 0.7, [&] { events.push_back("editor 2"); });
    ns::performAfterDelay(other, 0.6, [&] { events.push_back("other"); });
    // The timer also holds editor as its target. It is not a perform request, so cancellation
    // leaves it scheduled.
    auto tick = ns::Timer::scheduledTimerWithTimeInterval(0.4, editor, [&](ns::Timer&) { events.push_back("tick"); });

    // Cancellation matches by the raw target pointer and removes both editor calls, while other's
    // call at 0.6 s stays.
    ns::cancelPreviousPerformRequests(editor.get());
    editor.reset();
    EXPECT_FALSE(editorWatch.expired()) << "the timer still holds the editor";

    RunLoop::main().runFor(1.0);
    // The tick at 0.4 s and other at 0.6 s run, and the two editor calls never do. After the timer
    // has fired, nothing holds the editor any more.
    EXPECT_EQ(events, (std::vector<std::string> { "tick", "other" }));
    EXPECT_TRUE(editorWatch.expired());
}

}
