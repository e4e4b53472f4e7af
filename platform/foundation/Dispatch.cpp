/*
 * Hands blocks to the main run loop, either straight onto its queue or onto timers for delayed
 * work. dispatchSyncMain holds the caller on a Completion until the queued block is destroyed.
 * Delayed calls on a target are kept in a main-thread list of target addresses and weak timer
 * references, where cancelPreviousPerformRequests finds them.
 */
#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace ns {

namespace {

// Where a thread waits in dispatchSyncMain, on its own stack.
class Completion {
public:
    void signal()
    {
        std::lock_guard guard(m_lock);
        m_done = true;
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock guard(m_lock);
        m_condition.wait(guard, [this] { return m_done; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_done = false; // guarded by m_lock
};

// Owned by the queued block: signals when the block is gone, whether it ran or the loop
// dropped it unrun, so the waiting thread is never left behind.
class CompletionSignal {
public:
    explicit CompletionSignal(Completion& completion)
        : m_completion(completion)
    {
    }
    ~CompletionSignal() { m_completion.signal(); }
    CompletionSignal(const CompletionSignal&) = delete;
    CompletionSignal& operator=(const CompletionSignal&) = delete;

private:
    Completion& m_completion;
};

struct PerformRequest {
    const void* target;
    std::weak_ptr<Timer> timer;
};

std::vector<PerformRequest>& performRequests()
{
    static std::vector<PerformRequest> requests; // main thread only
    return requests;
}

}

void dispatchAsyncMain(std::function<void()> block)
{
    RunLoop::main().enqueue(std::move(block));
}

void dispatchSyncMain(std::function<void()> block)
{
    // Here the block runs inline, because queueing and then waiting would block the very thread
    // that has to run the loop.
    if (isMainThread()) {
        block();
        return;
    }
    Completion completion;
    // Shared so that every copy of the std::function holds one signal. The caller is released when
    // the last copy is destroyed, after the block ran or when the loop discarded it unrun. The
    // Completion on this stack outlives it because wait returns only after the signal.
    auto signal = std::make_shared<CompletionSignal>(completion);
    RunLoop::main().enqueue([block = std::move(block), signal = std::move(signal)] { block(); });
    completion.wait();
}

void dispatchAfter(double seconds, std::function<void()> block)
{
    auto timer = Timer::timerWithTimeInterval(seconds, nullptr, [block = std::move(block)](Timer&) { block(); });
    // Common mode lets the block fire whatever mode the main loop is running in.
    RunLoop::main().addTimerForMode(std::move(timer), RunLoopMode::Common);
}

void performAfterDelay(std::shared_ptr<void> target, double seconds, std::function<void()> call)
{
    assert(isMainThread());
    // Taken before the target is moved into the timer; it is the key that
    // cancelPreviousPerformRequests compares against.
    const void* address = target.get();
    auto timer = Timer::scheduledTimerWithTimeInterval(seconds, std::move(target), [call = std::move(call)](Timer&) { call(); });
    auto& requests = performRequests();
    // Entries whose timer is gone or no longer valid are pruned on each new request, so the list
    // does not grow with every call.
    std::erase_if(requests, [](const PerformRequest& r) {
        auto t = r.timer.lock();
        return !t || !t->isValid();
    });
    requests.push_back({ address, timer });
}

void cancelPreviousPerformRequests(const void* target)
{
    assert(isMainThread());
    std::vector<std::shared_ptr<Timer>> cancelled;
    std::erase_if(performRequests(), [&](const PerformRequest& r) {
        if (r.target != target)
            return false;
        if (auto t = r.timer.lock())
            cancelled.push_back(std::move(t));
        return true;
    });
    // Invalidated only after erase_if has finished, so nothing an invalidation sets off can change
    // the list while it is being walked.
    for (auto& timer : cancelled)
        timer->invalidate();
}

}
