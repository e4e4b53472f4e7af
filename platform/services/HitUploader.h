#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/services/Hit.h"

namespace services {

// Posts analytics hits to a collection endpoint with libcurl, on a thread of its own. Each
// upload goes as one POST whose body holds one JSON record per line (the records of the hits
// file). Hits the endpoint does not take (no answer, a status outside 200 to 299) wait, first in
// line, for the next upload; beyond kMaximumPending the oldest are dropped, and logged.
class HitUploader {
public:
    static constexpr std::size_t kMaximumPending = 10000;

    explicit HitUploader(std::string endpoint);
    // Waits for a POST in flight, then stops the thread; hits still waiting are logged as lost.
    ~HitUploader();
    HitUploader(const HitUploader&) = delete;
    HitUploader& operator=(const HitUploader&) = delete;

    const std::string& endpoint() const { return m_endpoint; }

    // Adds the hits to those waiting and starts a POST of all of them. Any thread.
    void upload(std::vector<Hit> hits);

private:
    void run(std::stop_token stop);
    std::optional<ns::Error> post(const std::string& body) const;

    const std::string m_endpoint;
    mutable std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::deque<Hit> m_pending; // guarded by m_lock
    std::size_t m_inFlight = 0; // guarded by m_lock: the first hits of m_pending, being posted
    bool m_uploadWanted = false; // guarded by m_lock
    std::jthread m_thread; // last: starts once the fields above exist
};

}
