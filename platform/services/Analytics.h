#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Forward.h"
#include "platform/services/Hit.h"

namespace services {

class HitUploader;
class Tracker;

// The analytics client. Trackers queue hits here; the queue is dispatched every dispatch
// interval by a repeating timer on the main run loop (so the clock in force drives it), when
// the application enters the background or is about to end, or at once with dispatch(). Dispatched hits go to the collection endpoint named by the user
// defaults (ServiceSettings' analyticsEndpoint) when there is one, else they are appended to
// the hits file "analytics.jsonl" in the data folder: nothing leaves the machine unless an
// endpoint is configured. A hit that cannot be written stays queued for the next dispatch.
//
// The queue and the trackers are thread-safe; the dispatch timer and the settings are for the
// main thread.
class Analytics {
public:
    static constexpr double kDefaultDispatchInterval = 120.0;

    static Analytics& sharedInstance();

    // Seconds between automatic dispatches; 0 or less leaves dispatching to dispatch().
    double dispatchInterval() const;
    void setDispatchInterval(double seconds);

    // When set, an uncaught C++ exception (std::terminate) is sent as a fatal exception hit
    // through the default tracker and dispatched before the process ends.
    bool trackUncaughtExceptions() const;
    void setTrackUncaughtExceptions(bool track);

    // The tracker of that name, made with the tracking id on first request (a later request by
    // the same name gives the same tracker, whatever the id).
    std::shared_ptr<Tracker> trackerWithNameTrackingId(std::string name, std::string trackingId);
    // The first tracker made in the process; empty before.
    std::shared_ptr<Tracker> defaultTracker() const;

    // Queues a hit (trackers call this). Any thread.
    void enqueue(Hit hit);
    std::size_t queuedHitCount() const;

    // Hands every queued hit to the sink now. Any thread.
    void dispatch();

    // The hits file in the data folder in force, and the hits dispatched into it so far.
    static std::filesystem::path hitsFile();
    static std::vector<Hit> dispatchedHits();

    // Tests: forgets the trackers, the queue, the uploader and the settings, and stops the timer.
    void reset();

    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

private:
    Analytics();
    ~Analytics();

    // Schedules the repeating dispatch timer when the interval asks for one and none runs, and
    // starts observing the application's life cycle. Main thread.
    void armDispatch();
    void stopDispatchTimer();

    mutable std::mutex m_lock;
    double m_dispatchInterval = kDefaultDispatchInterval; // guarded by m_lock
    bool m_trackUncaughtExceptions = false; // guarded by m_lock
    std::vector<std::shared_ptr<Tracker>> m_trackers; // guarded by m_lock; in creation order
    std::vector<Hit> m_queue; // guarded by m_lock
    std::unique_ptr<HitUploader> m_uploader; // guarded by m_lock
    std::shared_ptr<ns::Timer> m_timer; // main thread only
    std::vector<std::shared_ptr<void>> m_lifecycleObservers; // main thread only: notification centre tokens
};

}
