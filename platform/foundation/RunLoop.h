#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ns {

class Timer;

// The modes a timer can be scheduled in. The loop runs in the default mode, and in the
// tracking mode while the user drags a scroll view; a timer of the default mode waits while
// the loop tracks. Common timers fire in either.
enum class RunLoopMode {
    Default,
    Tracking,
    Common,
};

// The main run loop: one source in GLib's default main context, so that GTK's window events and
// the web engine run in the same loop as the application's timers. A pass (what the source
// dispatches) runs, in order: the blocks queued for the main thread, first in first out, from
// a snapshot of the queue (work queued during the pass waits for the next one); the timers
// that are due, in the order of their fire dates; then the end-of-pass work (layout, display).
// No code runs a nested loop: a pass started from inside a pass is refused.
//
// Everything but wakeUp(), stop() and the queueing of blocks is for the main thread only.
class RunLoop {
public:
    // The main thread's loop. The main thread is the process's first thread.
    static RunLoop& main();

    // Makes the calling thread the main thread instead (tests that start on a thread of their own).
    static void attachToCurrentThread();

    // One pass, whether or not anything is due.
    void runOnce();

    // Manual clock: advances through every timer that falls due within `seconds`, in order,
    // running passes at each due time (and again while main-thread work keeps arriving), and
    // ends with the clock at now + seconds. Real clock: pumps the loop for that long.
    void runFor(double seconds);

    // Pumps the loop (GLib's other sources included) until `condition` holds, for worker
    // threads to finish and hand their results over. Returns false when `realTimeoutSeconds` of
    // real time pass first. Does not move a manual clock.
    bool runUntil(const std::function<bool()>& condition, double realTimeoutSeconds = 10.0);

    // The application: iterates GLib's main context until stop().
    void run();
    // Ends run() (any thread). A stop asked for while the loop is not running ends the next run().
    void stop();
    bool isRunning() const;

    // Work for the end of every pass (the user interface's layout and display). Observers run in
    // the order they were added; the token removes one.
    int addEndOfPassObserver(std::function<void()> work);
    void removeEndOfPassObserver(int token);

    // Asks for a pass soon. Thread-safe.
    void wakeUp();

    // Queues a block for a later pass and wakes the loop. Thread-safe.
    void enqueue(std::function<void()> block);
    std::size_t pendingBlockCount() const; // thread-safe

    // Timers. The loop holds a scheduled timer until it is invalidated.
    void addTimerForMode(std::shared_ptr<Timer> timer, RunLoopMode mode = RunLoopMode::Default);
    std::vector<std::shared_ptr<Timer>> timers() const;
    // The earliest fire date among the timers that may fire in the current mode.
    std::optional<double> nextTimerDate() const;

    RunLoopMode currentMode() const;
    void setCurrentMode(RunLoopMode mode); // Default or Tracking

    bool isInPass() const;

    // Drops queued blocks, timers (invalidated) and end-of-pass work, returns to the default mode
    // and forgets a pending stop: for tests, and for the application's end, so that what they
    // hold goes while the rest of the process still works.
    void reset();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    struct State;

    RunLoop();
    ~RunLoop(); // the main loop lives for the process

    friend class Timer;
    void removeTimer(const Timer& timer);

    bool hasWork() const;
    void drainPasses();

    std::unique_ptr<State> m_state;
};

}
