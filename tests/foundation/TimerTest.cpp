/*
 * Drives Timer through the main run loop under the fixture's clock, which runFor, runOnce and
 * Clock::advance move forward, and which starts each test at zero. The tests cover when timers
 * fire, how repeating schedules keep their phase or skip missed dates, and when a timer releases
 * its target and action. Target records the clock reading each time an action runs, so firing
 * times can be compared exactly.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "support/MainLoopFixture.h"

namespace {

using ns::RunLoop;
using ns::Timer;

struct Target {
    std::vector<double> fired;
};

class TimerTest : public MainLoopFixture {
protected:
    // The action captures the target by reference, so the Target must stay alive for as long as
    // the timer can fire. In the first test it stays alive through the shared_ptr the timer holds.
    static Timer::Action recordOn(Target& target)
    {
        return [&target](Timer&) { target.fired.push_back(ns::Clock::now()); };
    }
};

TEST_F(TimerTest, AOneShotTimerFiresOnceAndThenReleasesItsTarget)
{
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    auto timer = Timer::scheduledTimerWithTimeInterval(0.5, target, recordOn(*target), ns::Value("info"));
    target.reset();

    EXPECT_EQ(timer->fireDate(), 0.5);
    EXPECT_EQ(timer->timeInterval(), 0.0) << "a one-shot timer reports no interval";
    EXPECT_EQ(timer->userInfo(), ns::Value("info"));
    ASSERT_FALSE(watch.expired()) << "the timer holds its target";

    RunLoop::main().runFor(0.4);
    EXPECT_TRUE(timer->isValid());
    // The target is locked before the timer fires because a one-shot timer drops its reference
    // once it has fired. Without this copy, the fired list could not be read afterwards.
    std::shared_ptr<Target> held = watch.lock();
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(held->fired, (std::vector<double> { 0.5 }));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(timer->target(), nullptr);
    held.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(RunLoop::main().timers().empty());
}

TEST_F(TimerTest, IntervalsOfZeroOrLessBecomeATenthOfAMillisecond)
{
    // Negative zero is listed on its own because it compares equal to zero yet is a separate
    // value, and the clamp must catch it too.
    for (double interval : { 0.0, -1.0, -0.0 }) {
        auto timer = Timer::scheduledTimerWithTimeInterval(
            interval, nullptr, [](Timer&) {}, {}, true);
        EXPECT_EQ(timer->timeInterval(), 0.0001) << interval;
        EXPECT_EQ(timer->fireDate(), ns::Clock::now() + 0.0001) << interval;
        timer->invalidate();
    }
}

TEST_F(TimerTest, ARepeatingTimerKeepsItsPhaseUnderRunFor)
{
    // The single-precision 0.1 widened: ten intervals end just after 1.0 s.
    double interval = static_cast<double>(0.1f);
    Target target;
    auto timer = Timer::scheduledTimerWithTimeInterval(interval, nullptr, recordOn(target), {}, true);
    RunLoop::main().runFor(1.0);

    // The widened float is slightly above 0.1, so the tenth due date falls just after 1.0 and
    // runFor(1.0) fires only nine times. Each recorded time equals the running sum of intervals.
    // That shows each next date is the previous due date plus the interval, not the firing time
    // plus the interval.
    ASSERT_EQ(target.fired.size(), 9u);
    double due = 0.0;
    for (double at : target.fired) {
        due += interval;
        EXPECT_EQ(at, due);
    }
    EXPECT_EQ(timer->fireDate(), due + interval);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(TimerTest, ALateRepeatingTimerFiresOnceAndSkipsTheDueDatesItMissed)
{
    Target target;
    auto timer = Timer::scheduledTimerWithTimeInterval(0.25, nullptr, recordOn(target), {}, true);
    ns::Clock::advance(0.8); // the loop was busy
    RunLoop::main().runOnce();
    // Due dates 0.25, 0.5 and 0.75 have all passed by 0.8, so one run fires once, at 0.8. The next
    // date is the first multiple of 0.25 after that, which is 1.0.
    EXPECT_EQ(target.fired, (std::vector<double> { 0.8 }));
    EXPECT_EQ(timer->fireDate(), 1.0);
}

TEST_F(TimerTest, AnActionMayInvalidateItsOwnTimer)
{
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    auto counter = std::make_shared<int>(0);
    std::weak_ptr<int> actionState = counter;
    Timer::scheduledTimerWithTimeInterval(
        0.1, target, [counter](Timer& timer) {
            // The third call, at 0.3, invalidates the timer, and the rest of runFor must bring no
            // further calls. The lambda's copy of counter is its last owner, so the counter
            // expiring shows the action itself was destroyed.
            if (++*counter == 3) {
                timer.invalidate();
                // Target and action stay usable until the action returns.
                EXPECT_EQ(*counter, 3);
            }
        },
        {}, true);
    target.reset();
    counter.reset();

    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(actionState.expired()) << "the action is released after its last call";
    EXPECT_TRUE(RunLoop::main().timers().empty());
}

TEST_F(TimerTest, TheTargetOutlivesAnActionThatReleasesItsLastReference)
{
    struct Screen {
        std::shared_ptr<Timer> timer;
        bool stopped = false;
        void stop()
        {
            timer->invalidate();
            stopped = true; // still alive here
        }
    };
    auto screen = std::make_shared<Screen>();
    std::weak_ptr<Screen> watch = screen;
    // The screen and its timer hold each other until the timer is invalidated.
    screen->timer = Timer::scheduledTimerWithTimeInterval(0.1, screen, [](Timer& timer) {
        // The action reaches the screen through target() rather than a capture, which would add
        // another owner. Invalidating in stop() can drop the screen's last reference, yet stop
        // keeps running after it, so the timer must hold its target until the action returns.
        static_cast<Screen*>(timer.target().get())->stop();
    });
    screen.reset();
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(watch.expired());
}

TEST_F(TimerTest, FireRunsTheActionWithoutMovingARepeatingSchedule)
{
    Target target;
    auto repeating = Timer::scheduledTimerWithTimeInterval(0.5, nullptr, recordOn(target), {}, true);
    // fire() runs the action at once but leaves a repeating timer valid with its fire date
    // unchanged, while it invalidates a one-shot timer.
    repeating->fire();
    EXPECT_EQ(target.fired.size(), 1u);
    EXPECT_TRUE(repeating->isValid());
    EXPECT_EQ(repeating->fireDate(), 0.5);

    auto oneShot = Timer::scheduledTimerWithTimeInterval(0.5, nullptr, recordOn(target));
    oneShot->fire();
    EXPECT_EQ(target.fired.size(), 2u);
    EXPECT_FALSE(oneShot->isValid());
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(target.fired.size(), 3u) << "only the repeating timer fires on schedule";
}

TEST_F(TimerTest, AnInvalidatedTimerNeverFires)
{
    Target target;
    auto timer = Timer::scheduledTimerWithTimeInterval(0.1, nullptr, recordOn(target), {}, true);
    RunLoop::main().runFor(0.15);
    timer->invalidate();
    timer->invalidate();
    timer->fire();
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(target.fired, (std::vector<double> { 0.1 }));
}

TEST_F(TimerTest, AnUnscheduledTimerWaitsToBeAdded)
{
    Target target;
    auto timer = Timer::timerWithTimeInterval(0.2, nullptr, recordOn(target));
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(target.fired.empty());
    // setFireDate takes an absolute clock time. The first runFor has moved the clock to 0.5, so
    // 0.7 falls inside the second run and the timer fires once.
    timer->setFireDate(0.7);
    RunLoop::main().addTimerForMode(timer);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(target.fired, (std::vector<double> { 0.7 }));
}

}
