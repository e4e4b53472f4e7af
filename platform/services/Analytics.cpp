#include "platform/services/Analytics.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/services/HitBuilder.h"
#include "platform/services/HitUploader.h"
#include "platform/services/JSONLinesFile.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/Tracker.h"
#include "platform/uikit/UIKitConstants.h"

namespace services {

namespace {

std::terminate_handler g_previousTerminateHandler = nullptr; // set once, from the main thread

// "std::runtime_error" rather than "St13runtime_error".
std::string typeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

[[noreturn]] void onTerminate()
{
    if (Analytics::sharedInstance().trackUncaughtExceptions()) {
        if (auto tracker = Analytics::sharedInstance().defaultTracker()) {
            std::string description = "Uncaught exception";
            if (auto exception = std::current_exception()) {
                try {
                    std::rethrow_exception(exception);
                } catch (const std::exception& e) {
                    description = fmt::format("Uncaught exception {}: {}", typeName(typeid(e)), e.what());
                } catch (...) {
                    description = "Uncaught exception of an unknown type";
                }
            }
            tracker->send(HitBuilder::createExceptionWithDescription(description, true).build());
            Analytics::sharedInstance().dispatch();
        }
    }
    if (g_previousTerminateHandler)
        g_previousTerminateHandler();
    std::abort();
}

}

Analytics::Analytics() = default;
Analytics::~Analytics() = default;

Analytics& Analytics::sharedInstance()
{
    static Analytics instance;
    return instance;
}

double Analytics::dispatchInterval() const
{
    std::lock_guard guard(m_lock);
    return m_dispatchInterval;
}

void Analytics::setDispatchInterval(double seconds)
{
    {
        std::lock_guard guard(m_lock);
        m_dispatchInterval = seconds;
    }
    stopDispatchTimer();
    armDispatch();
}

bool Analytics::trackUncaughtExceptions() const
{
    std::lock_guard guard(m_lock);
    return m_trackUncaughtExceptions;
}

void Analytics::setTrackUncaughtExceptions(bool track)
{
    {
        std::lock_guard guard(m_lock);
        m_trackUncaughtExceptions = track;
    }
    static bool installed = false;
    if (track && !installed) {
        installed = true;
        g_previousTerminateHandler = std::set_terminate(onTerminate);
    }
}

std::shared_ptr<Tracker> Analytics::trackerWithNameTrackingId(std::string name, std::string trackingId)
{
    std::lock_guard guard(m_lock);
    for (const auto& tracker : m_trackers) {
        if (tracker->name() == name)
            return tracker;
    }
    auto tracker = Tracker::make(std::move(name), std::move(trackingId));
    m_trackers.push_back(tracker);
    return tracker;
}

std::shared_ptr<Tracker> Analytics::defaultTracker() const
{
    std::lock_guard guard(m_lock);
    return m_trackers.empty() ? nullptr : m_trackers.front();
}

void Analytics::enqueue(Hit hit)
{
    {
        std::lock_guard guard(m_lock);
        m_queue.push_back(std::move(hit));
    }
    if (ns::isMainThread())
        armDispatch();
    else
        ns::dispatchAsyncMain([] { sharedInstance().armDispatch(); });
}

std::size_t Analytics::queuedHitCount() const
{
    std::lock_guard guard(m_lock);
    return m_queue.size();
}

void Analytics::dispatch()
{
    auto endpoint = analyticsEndpoint();
    std::lock_guard guard(m_lock);
    if (m_queue.empty())
        return;
    std::vector<Hit> hits = std::move(m_queue);
    m_queue.clear();

    if (endpoint) {
        if (!m_uploader || m_uploader->endpoint() != *endpoint)
            m_uploader = std::make_unique<HitUploader>(*endpoint);
        m_uploader->upload(std::move(hits));
        return;
    }

    std::vector<ns::Value> records;
    records.reserve(hits.size());
    for (const auto& hit : hits)
        records.push_back(hit.toRecord());
    if (auto error = JSONLinesFile::append(hitsFile(), records)) {
        ns::logf("Analytics: cannot dispatch {} hits ({}); they stay queued", hits.size(), error->localizedDescription());
        m_queue = std::move(hits);
    }
}

std::filesystem::path Analytics::hitsFile()
{
    return ns::DeviceRoot::dataFolder() / "analytics.jsonl";
}

std::vector<Hit> Analytics::dispatchedHits()
{
    std::vector<Hit> hits;
    for (const auto& record : JSONLinesFile::read(hitsFile())) {
        if (auto hit = Hit::fromRecord(record))
            hits.push_back(std::move(*hit));
        else
            ns::logf("Analytics: {} holds a record that is not a hit", hitsFile().string());
    }
    return hits;
}

void Analytics::reset()
{
    stopDispatchTimer();
    for (const auto& token : m_lifecycleObservers)
        ns::NotificationCenter::defaultCenter().removeObserver(token.get());
    m_lifecycleObservers.clear();
    std::unique_ptr<HitUploader> uploader;
    {
        std::lock_guard guard(m_lock);
        m_dispatchInterval = kDefaultDispatchInterval;
        m_trackUncaughtExceptions = false;
        m_trackers.clear();
        m_queue.clear();
        uploader = std::move(m_uploader);
    }
    // The uploader's thread is joined here, outside the lock.
}

void Analytics::armDispatch()
{
    if (m_lifecycleObservers.empty()) {
        for (const char* name : { ui::kApplicationDidEnterBackgroundNotification, ui::kApplicationWillTerminateNotification }) {
            m_lifecycleObservers.push_back(ns::NotificationCenter::defaultCenter().addObserverForName(name, nullptr,
                [](const ns::Notification&) { sharedInstance().dispatch(); }));
        }
    }
    if (m_timer && m_timer->isValid())
        return;
    double interval = dispatchInterval();
    if (interval <= 0)
        return;
    m_timer = ns::Timer::scheduledTimerWithTimeInterval(
        interval, nullptr,
        [](ns::Timer&) { sharedInstance().dispatch(); }, {}, true);
}

void Analytics::stopDispatchTimer()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

}
