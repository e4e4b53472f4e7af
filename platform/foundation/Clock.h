#pragma once

namespace ns {

// The one source of time for timers, delayed calls, animations and the null audio devices.
// The application runs on the real monotonic clock; tests switch to a manual clock that moves
// only when told to (Clock::advance, RunLoop::runFor), so that a test covers seconds of
// behaviour in microseconds and sees events in the order a user would. Thread-safe.
class Clock {
public:
    // Seconds: the monotonic real clock (from an arbitrary origin), or the manual clock's value.
    static double now();

    // Switches to the manual clock, reading `start` until advanced.
    static void useManual(double start = 0.0);
    static void useReal();
    static bool isManual();

    // Moves the manual clock forward; the real clock cannot be moved (asserts).
    static void advance(double seconds);
    // Sets the manual clock to `time` when that is later than its value (manual clock only).
    static void advanceTo(double time);

    // The monotonic real clock, whichever clock is in force: for real-time limits such as
    // RunLoop::runUntil's time-out.
    static double realNow();
};

}
