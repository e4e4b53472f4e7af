#pragma once

#include <functional>
#include <memory>

namespace ns {

// The main thread is the one that runs RunLoop::main().
bool isMainThread();

// Queues a block for a later pass of the main run loop. Any thread.
void dispatchAsyncMain(std::function<void()> block);

// Runs a block on the main thread and returns when it has run: at once on the main thread,
// otherwise queued for the main run loop while the caller waits. A block that the loop drops
// unrun (RunLoop::reset) releases the caller too.
void dispatchSyncMain(std::function<void()> block);

// Runs a block on the main thread `seconds` from now on the Clock, in any run-loop mode. Any thread.
void dispatchAfter(double seconds, std::function<void()> block);

// A delayed call on a target, in the default run-loop mode: the target stays alive (a strong
// reference) until the call has run or is cancelled. Main thread.
void performAfterDelay(std::shared_ptr<void> target, double seconds, std::function<void()> call);

// Cancels every delayed call still pending on `target` (compared by address with the pointer
// passed to performAfterDelay). Main thread.
void cancelPreviousPerformRequests(const void* target);

}
