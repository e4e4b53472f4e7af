/*
 * Keeps the real and manual clocks behind two atomics. The flag chooses which one now reads, and
 * the manual value moves only through useManual, advance and advanceTo.
 */
#include "platform/foundation/Clock.h"

#include <atomic>
#include <cassert>
#include <chrono>

namespace ns {

namespace {

std::atomic<bool> g_manual { false };
std::atomic<double> g_manualNow { 0.0 };

}

double Clock::realNow()
{
    using namespace std::chrono;
    // Fixed on the first call, so real time counts from the first use.
    static const auto origin = steady_clock::now();
    return duration<double>(steady_clock::now() - origin).count();
}

double Clock::now()
{
    return g_manual.load() ? g_manualNow.load() : realNow();
}

void Clock::useManual(double start)
{
    g_manualNow.store(start);
    g_manual.store(true);
}

void Clock::useReal()
{
    g_manual.store(false);
}

bool Clock::isManual()
{
    return g_manual.load();
}

void Clock::advance(double seconds)
{
    assert(g_manual.load() && "Clock::advance needs the manual clock");
    assert(seconds >= 0.0 && "the clock does not run backwards");
    // With asserts off, a real clock or a non-positive step is ignored.
    if (!g_manual.load() || seconds <= 0.0)
        return;
    double current = g_manualNow.load();
    // On failure compare_exchange_weak reloads current and the loop retries, so concurrent
    // advances all add up.
    while (!g_manualNow.compare_exchange_weak(current, current + seconds)) { }
}

void Clock::advanceTo(double time)
{
    assert(g_manual.load() && "Clock::advanceTo needs the manual clock");
    if (!g_manual.load())
        return;
    double current = g_manualNow.load();
    // Stops once the value is at or past time, so the clock never goes back, even when another
    // thread has moved it further.
    while (current < time && !g_manualNow.compare_exchange_weak(current, time)) { }
}

}
