#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace ns {

// A one-shot or repeating timer on the main run loop. It holds its target strongly until it
// is invalidated; a one-shot timer is invalidated once it has fired. An action may invalidate
// its own timer. A repeating timer keeps its phase: the next fire date is the previous due
// date plus the interval (due dates missed while the loop was busy are skipped, not queued).
// Main thread only, except that a timer may be created and scheduled on any thread.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Action = std::function<void(Timer&)>;

    // An interval of 0 or less becomes 0.1 ms. Scheduled in the default mode.
    static std::shared_ptr<Timer> scheduledTimerWithTimeInterval(double interval,
        std::shared_ptr<void> target, Action action, Value userInfo = {}, bool repeats = false);

    // A timer not yet scheduled: hand it to RunLoop::addTimerForMode. Its first fire date is
    // counted from its creation.
    static std::shared_ptr<Timer> timerWithTimeInterval(double interval,
        std::shared_ptr<void> target, Action action, Value userInfo = {}, bool repeats = false);

    // Stops the timer for good, takes it off the run loop and releases target and action.
    void invalidate();
    bool isValid() const;

    // Runs the action now, without moving the schedule of a repeating timer; a one-shot timer
    // is invalidated afterwards.
    void fire();

    // The interval of a repeating timer; 0 for a one-shot timer.
    double timeInterval() const;
    bool repeats() const;
    const Value& userInfo() const;
    double fireDate() const;
    void setFireDate(double date);

    // The target, empty once invalidated.
    const std::shared_ptr<void>& target() const;
    template<typename T>
    std::shared_ptr<T> targetAs() const { return std::static_pointer_cast<T>(m_target); }

    ~Timer();

protected:
    Timer(double interval, std::shared_ptr<void> target, Action action, Value userInfo, bool repeats);

private:
    friend class RunLoop;
    // Called by the run loop when the fire date has come.
    void fireDue(double now);

    double m_interval;
    bool m_repeats;
    std::shared_ptr<void> m_target; // released by invalidate()
    Action m_action; // released by invalidate(), after the action returns
    Value m_userInfo;
    double m_fireDate;
    std::atomic<bool> m_valid { true };
    int m_firing = 0; // main thread only
    RunLoopMode m_mode = RunLoopMode::Default; // set by the run loop when scheduled
    std::uint64_t m_sequence = 0; // set by the run loop: order among equal fire dates
};

}
