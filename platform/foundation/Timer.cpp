/*
 * Timers on the main run loop. The factories create a timer and may also schedule it; the run loop
 * calls fireDue when the date comes. fire and invalidate share m_valid and the m_firing count, so
 * an action can invalidate its own timer while it runs, and the action is released only once no
 * call of it is in progress.
 */
#include "platform/foundation/Timer.h"

#include <cmath>

#include "platform/foundation/Clock.h"

namespace ns {

namespace {

constexpr double kShortestInterval = 0.0001;

}

// m_interval is declared before m_fireDate, so the first fire date uses the clamped interval.
Timer::Timer(double interval, std::shared_ptr<void> target, Action action, Value userInfo, bool repeats)
    : m_interval(interval > 0.0 ? interval : kShortestInterval)
    , m_repeats(repeats)
    , m_target(std::move(target))
    , m_action(std::move(action))
    , m_userInfo(std::move(userInfo))
    , m_fireDate(Clock::now() + m_interval)
{
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::timerWithTimeInterval(double interval, std::shared_ptr<void> target, Action action, Value userInfo, bool repeats)
{
    // Built with new because the constructor is protected, out of make_shared's reach.
    return std::shared_ptr<Timer>(new Timer(interval, std::move(target), std::move(action), std::move(userInfo), repeats));
}

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeInterval(double interval, std::shared_ptr<void> target, Action action, Value userInfo, bool repeats)
{
    auto timer = timerWithTimeInterval(interval, std::move(target), std::move(action), std::move(userInfo), repeats);
    RunLoop::main().addTimerForMode(timer, RunLoopMode::Default);
    return timer;
}

void Timer::invalidate()
{
    auto self = weak_from_this().lock(); // the run loop may hold the last reference
    // The exchange lets only the first call do the work; later calls return at once.
    if (!m_valid.exchange(false))
        return;
    RunLoop::main().removeTimer(*this);
    auto target = std::move(m_target);
    m_target = nullptr;
    // While the action is running, fire() clears it after it returns.
    if (m_firing == 0)
        m_action = nullptr;
    // `target` is released here, after the timer's own state is settled.
}

bool Timer::isValid() const
{
    return m_valid.load();
}

void Timer::fire()
{
    if (!isValid())
        return;
    auto self = shared_from_this();
    auto target = m_target; // the target outlives a call that invalidates the timer
    ++m_firing;
    if (m_action)
        m_action(*this);
    --m_firing;
    if (!m_repeats)
        invalidate();
    if (!isValid() && m_firing == 0)
        m_action = nullptr;
}

void Timer::fireDue(double now)
{
    double due = m_fireDate;
    auto self = shared_from_this();
    fire();
    if (!isValid() || !m_repeats || m_fireDate != due)
        return; // invalidated, one-shot, or moved by its action
    double next = due + m_interval;
    // Example: interval 1, due 10, now 13.4. next is 11, which is late, so it moves on by
    // floor(2.4) + 1 = 3 intervals, to 14.
    if (next <= now) // late: skip the due dates missed, keeping the phase
        next += (std::floor((now - next) / m_interval) + 1.0) * m_interval;
    // Catches rounding that would leave next at or before now.
    while (next <= now)
        next += m_interval;
    m_fireDate = next;
}

double Timer::timeInterval() const
{
    return m_repeats ? m_interval : 0.0;
}

bool Timer::repeats() const
{
    return m_repeats;
}

const Value& Timer::userInfo() const
{
    return m_userInfo;
}

double Timer::fireDate() const
{
    return m_fireDate;
}

void Timer::setFireDate(double date)
{
    m_fireDate = date;
    RunLoop::main().wakeUp();
}

const std::shared_ptr<void>& Timer::target() const
{
    return m_target;
}

}
