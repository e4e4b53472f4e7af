#pragma once

#include <functional>

namespace ns {

// The threads that engines start for one job each (an asset's loading, an export) and that no
// owner waits for. Each is kept here until it has ended, so that the process can wait for the
// ones still running before its static objects go: none then outlives what it reads.
class WorkerThreads {
public:
    // Runs `job` on a thread of its own; the job's captures are released on that thread before
    // it counts as ended. Any thread.
    static void start(std::function<void()> job);

    // Waits until every thread started so far has ended, and those that they start meanwhile.
    // The main thread, at the end of the process (it also happens as static objects go). A job
    // must not wait for the main thread then.
    static void joinAll();
};

}
