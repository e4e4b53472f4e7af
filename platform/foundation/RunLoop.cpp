#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <glib.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"

namespace ns {

namespace {

// Passes run at one moment of a manual clock while main-thread work keeps arriving, before the
// loop gives up on that moment and moves on.
constexpr int kMaxPassesPerMoment = 10000;

// How often runUntil and a real-clock runFor look at their condition when nothing wakes the loop.
constexpr guint kPollMilliseconds = 2;

// The longest a blocking iteration waits for the next timer (it re-reads the timers then).
constexpr double kLongestWaitSeconds = 3600.0;

std::atomic<std::thread::id> g_mainThread {};

// The process's first thread is the main thread until another one attaches; static
// initialisation runs on it.
const bool g_mainThreadRecorded = [] {
    g_mainThread.store(std::this_thread::get_id());
    return true;
}();

struct LoopSource {
    GSource base;
    RunLoop* loop;
};

bool eligible(RunLoopMode timerMode, RunLoopMode current)
{
    return timerMode == RunLoopMode::Common || timerMode == current;
}

}

struct RunLoop::State {
    mutable std::mutex lock;
    std::deque<std::function<void()>> queue; // guarded by lock
    std::vector<std::shared_ptr<Timer>> timers; // guarded by lock
    std::uint64_t nextTimerSequence = 1; // guarded by lock
    std::atomic<bool> wakeRequested { false };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> running { false };
    std::atomic<RunLoopMode> mode { RunLoopMode::Default };

    // main thread only
    std::map<int, std::function<void()>> endOfPass;
    int nextEndOfPassToken = 1;
    bool inPass = false;
};

// Declared with the dispatch functions; the main thread's identity lives here, with the loop.
bool isMainThread()
{
    return g_mainThread.load() == std::this_thread::get_id();
}

RunLoop::RunLoop()
    : m_state(std::make_unique<State>())
{
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main()
{
    static RunLoop* const loop = [] {
        // Lives for the process: GLib's context keeps the source, which points back at the loop.
        auto* created = new RunLoop();

        static GSourceFuncs funcs {};
        funcs.prepare = [](GSource* source, gint* timeout) -> gboolean {
            auto* self = reinterpret_cast<LoopSource*>(source)->loop;
            *timeout = -1;
            if (self->hasWork()) {
                *timeout = 0;
                return TRUE;
            }
            // Timers of a manual clock fall due only when the clock is advanced.
            if (auto next = self->nextTimerDate(); next && !Clock::isManual()) {
                double wait = std::clamp(*next - Clock::now(), 0.0, kLongestWaitSeconds);
                *timeout = static_cast<gint>(std::ceil(wait * 1000.0));
            }
            return FALSE;
        };
        funcs.check = [](GSource* source) -> gboolean {
            return reinterpret_cast<LoopSource*>(source)->loop->hasWork() ? TRUE : FALSE;
        };
        funcs.dispatch = [](GSource* source, GSourceFunc, gpointer) -> gboolean {
            reinterpret_cast<LoopSource*>(source)->loop->runOnce();
            return G_SOURCE_CONTINUE;
        };
        GSource* source = g_source_new(&funcs, sizeof(LoopSource));
        reinterpret_cast<LoopSource*>(source)->loop = created;
        g_source_set_name(source, "corvchime-run-loop");
        g_source_attach(source, g_main_context_default());
        g_source_unref(source); // the context holds it
        return created;
    }();
    return *loop;
}

void RunLoop::attachToCurrentThread()
{
    main();
    g_mainThread.store(std::this_thread::get_id());
}

bool RunLoop::isInPass() const
{
    return m_state->inPass;
}

bool RunLoop::hasWork() const
{
    if (m_state->wakeRequested.load())
        return true;
    {
        std::lock_guard guard(m_state->lock);
        if (!m_state->queue.empty())
            return true;
    }
    auto next = nextTimerDate();
    return next && *next <= Clock::now();
}

void RunLoop::runOnce()
{
    assert(isMainThread() && "the main run loop runs on the main thread");
    if (m_state->inPass) {
        log("RunLoop: a pass was asked for inside a pass; nested loops are not run");
        return;
    }
    m_state->inPass = true;
    m_state->wakeRequested.store(false);

    // 1. Main-thread blocks, from a snapshot: what they queue waits for the next pass.
    std::deque<std::function<void()>> blocks;
    {
        std::lock_guard guard(m_state->lock);
        blocks.swap(m_state->queue);
    }
    while (!blocks.empty()) {
        auto block = std::move(blocks.front());
        blocks.pop_front();
        block();
    }

    // 2. Timers due now, in the order of their fire dates.
    double now = Clock::now();
    RunLoopMode mode = m_state->mode.load();
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard guard(m_state->lock);
        for (auto& timer : m_state->timers) {
            if (timer->isValid() && eligible(timer->m_mode, mode) && timer->m_fireDate <= now)
                due.push_back(timer);
        }
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->m_fireDate != b->m_fireDate ? a->m_fireDate < b->m_fireDate : a->m_sequence < b->m_sequence;
    });
    for (auto& timer : due) {
        // An earlier action may have invalidated or moved it.
        if (timer->isValid() && timer->m_fireDate <= now)
            timer->fireDue(now);
    }
    due.clear();

    // 3. End-of-pass work. Observers removed by earlier ones are skipped; added ones wait.
    std::vector<int> tokens;
    for (auto& [token, work] : m_state->endOfPass)
        tokens.push_back(token);
    for (int token : tokens) {
        auto it = m_state->endOfPass.find(token);
        if (it == m_state->endOfPass.end())
            continue;
        auto work = it->second; // a copy: the observer may remove itself
        work();
    }

    m_state->inPass = false;
}

void RunLoop::drainPasses()
{
    // Other sources of the context (window events, the web engine) get their turn too.
    g_main_context_iteration(g_main_context_default(), FALSE);
    int passes = 0;
    while (hasWork()) {
        if (++passes > kMaxPassesPerMoment) {
            logf("RunLoop: work still arriving after {} passes at {:.6f} s; moving on", kMaxPassesPerMoment, Clock::now());
            break;
        }
        runOnce();
    }
}

void RunLoop::runFor(double seconds)
{
    assert(isMainThread() && "the main run loop runs on the main thread");
    if (m_state->inPass) {
        log("RunLoop: runFor inside a pass; nested loops are not run");
        return;
    }
    if (!Clock::isManual()) {
        double end = Clock::now() + std::max(0.0, seconds);
        runUntil([end] { return Clock::now() >= end; }, std::max(0.0, seconds) + 1.0);
        return;
    }
    double end = Clock::now() + std::max(0.0, seconds);
    drainPasses();
    for (;;) {
        auto next = nextTimerDate();
        if (!next || *next > end)
            break;
        Clock::advanceTo(*next);
        drainPasses();
    }
    Clock::advanceTo(end);
    drainPasses();
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double realTimeoutSeconds)
{
    assert(isMainThread() && "the main run loop runs on the main thread");
    if (condition())
        return true;
    if (m_state->inPass) {
        log("RunLoop: runUntil inside a pass; nested loops are not run");
        return false;
    }
    double deadline = Clock::realNow() + realTimeoutSeconds;
    GMainContext* context = g_main_context_default();
    // Wakes the blocking iteration now and then, for conditions that no source announces. Its
    // priority is low so that it never starves the other sources (a window's frame clock) when
    // the condition itself takes longer than the period.
    GSource* poll = g_timeout_source_new(kPollMilliseconds);
    g_source_set_priority(poll, G_PRIORITY_LOW);
    g_source_set_callback(
        poll, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(poll, context);
    bool met = false;
    for (;;) {
        if (condition()) {
            met = true;
            break;
        }
        if (Clock::realNow() >= deadline)
            break;
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(poll);
    g_source_unref(poll);
    return met;
}

void RunLoop::run()
{
    assert(isMainThread() && "the main run loop runs on the main thread");
    if (m_state->inPass) {
        log("RunLoop: run inside a pass; nested loops are not run");
        return;
    }
    m_state->running.store(true);
    GMainContext* context = g_main_context_default();
    while (!m_state->stopRequested.exchange(false))
        g_main_context_iteration(context, TRUE);
    m_state->running.store(false);
}

void RunLoop::stop()
{
    m_state->stopRequested.store(true);
    g_main_context_wakeup(g_main_context_default());
}

bool RunLoop::isRunning() const
{
    return m_state->running.load();
}

int RunLoop::addEndOfPassObserver(std::function<void()> work)
{
    assert(isMainThread());
    int token = m_state->nextEndOfPassToken++;
    m_state->endOfPass.emplace(token, std::move(work));
    return token;
}

void RunLoop::removeEndOfPassObserver(int token)
{
    assert(isMainThread());
    m_state->endOfPass.erase(token);
}

void RunLoop::wakeUp()
{
    m_state->wakeRequested.store(true);
    g_main_context_wakeup(g_main_context_default());
}

void RunLoop::enqueue(std::function<void()> block)
{
    {
        std::lock_guard guard(m_state->lock);
        m_state->queue.push_back(std::move(block));
    }
    g_main_context_wakeup(g_main_context_default());
}

std::size_t RunLoop::pendingBlockCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->queue.size();
}

void RunLoop::addTimerForMode(std::shared_ptr<Timer> timer, RunLoopMode mode)
{
    if (!timer || !timer->isValid())
        return;
    {
        std::lock_guard guard(m_state->lock);
        timer->m_mode = mode;
        auto& timers = m_state->timers;
        if (std::find(timers.begin(), timers.end(), timer) == timers.end()) {
            timer->m_sequence = m_state->nextTimerSequence++;
            timers.push_back(std::move(timer));
        }
    }
    g_main_context_wakeup(g_main_context_default());
}

void RunLoop::removeTimer(const Timer& timer)
{
    std::shared_ptr<Timer> removed; // released after the lock
    std::lock_guard guard(m_state->lock);
    auto& timers = m_state->timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.get() == &timer; });
    if (it != timers.end()) {
        removed = std::move(*it);
        timers.erase(it);
    }
}

std::vector<std::shared_ptr<Timer>> RunLoop::timers() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->timers;
}

std::optional<double> RunLoop::nextTimerDate() const
{
    RunLoopMode mode = m_state->mode.load();
    std::optional<double> next;
    std::lock_guard guard(m_state->lock);
    for (auto& timer : m_state->timers) {
        if (timer->isValid() && eligible(timer->m_mode, mode) && (!next || timer->m_fireDate < *next))
            next = timer->m_fireDate;
    }
    return next;
}

RunLoopMode RunLoop::currentMode() const
{
    return m_state->mode.load();
}

void RunLoop::setCurrentMode(RunLoopMode mode)
{
    assert(mode != RunLoopMode::Common && "the loop runs in one mode at a time");
    m_state->mode.store(mode == RunLoopMode::Common ? RunLoopMode::Default : mode);
    wakeUp();
}

void RunLoop::reset()
{
    assert(isMainThread());
    std::deque<std::function<void()>> blocks;
    std::vector<std::shared_ptr<Timer>> timers;
    {
        std::lock_guard guard(m_state->lock);
        blocks.swap(m_state->queue);
        timers = m_state->timers;
    }
    // Released outside the lock: what they hold may call back into the loop.
    blocks.clear();
    for (auto& timer : timers)
        timer->invalidate();
    timers.clear();
    m_state->endOfPass.clear();
    m_state->mode.store(RunLoopMode::Default);
    m_state->stopRequested.store(false);
    m_state->wakeRequested.store(false);
}

}
