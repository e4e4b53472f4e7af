/*
 * Keeps every worker thread in one process-wide registry. start records a Worker and launches its
 * thread, and the thread sets its own Worker's flag once its job is over. Each later start joins
 * and drops the workers that have ended. joinAll keeps emptying the registry until none is left,
 * and the registry's destructor runs it as static objects go.
 */
#include "platform/foundation/WorkerThreads.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace ns {

namespace {

struct Worker {
    std::thread thread;
    std::atomic<bool> ended { false };
};

class Registry {
public:
    ~Registry() { joinAll(); }

    void start(std::function<void()> job)
    {
        std::lock_guard guard(m_lock);
        reapEnded();
        Worker& worker = m_workers.emplace_back();
        // The lambda refers to the flag inside the list node. List nodes never move, even when
        // splice hands them to another list, so the reference holds until the node is erased, and
        // that happens only after the thread is joined.
        worker.thread = std::thread([job = std::move(job), &ended = worker.ended]() mutable {
            job();
            // The captures are dropped before the flag is set, so nothing the job captured is
            // still alive when reapEnded joins the thread.
            job = nullptr;
            ended = true;
        });
    }

    void joinAll()
    {
        // A job joined here may start new workers, which land in m_workers after the splice, so
        // the loop runs until a splice takes nothing.
        for (;;) {
            std::list<Worker> taken;
            {
                std::lock_guard guard(m_lock);
                taken.splice(taken.end(), m_workers);
            }
            if (taken.empty())
                return;
            // Without the lock: a job may start another.
            for (auto& worker : taken)
                worker.thread.join();
        }
    }

private:
    // Joining one that has ended returns at once.
    void reapEnded()
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->ended) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    mutable std::mutex m_lock;
    std::list<Worker> m_workers; // guarded by m_lock; a list, so that a worker's flag stays put
};

Registry& registry()
{
    static Registry shared;
    return shared;
}

}

void WorkerThreads::start(std::function<void()> job)
{
    registry().start(std::move(job));
}

void WorkerThreads::joinAll()
{
    registry().joinAll();
}

}
