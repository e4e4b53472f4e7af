/*
 * Posts queued hits to an endpoint from a worker thread that the constructor starts. upload()
 * appends hits and flags work. The worker then turns every pending hit into one line of a single
 * body and posts it with libcurl outside the lock. On success it erases the posted hits from the
 * front of the queue. m_inFlight counts how many front hits the running post covers, so upload()
 * can shrink that count when it drops the oldest hits. The destructor requests a stop, and the
 * stop token wakes the worker's wait.
 */
#include "platform/services/HitUploader.h"

#include <algorithm>
#include <memory>

#include <curl/curl.h>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"

namespace services {

namespace {

constexpr const char* kErrorDomain = "AnalyticsUploadErrorDomain";

void initializeCurl()
{
    static std::once_flag once;
    // call_once makes curl_global_init run once per process, however many uploaders are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t discardResponse(char*, std::size_t size, std::size_t count, void*)
{
    // Reporting every byte as handled keeps libcurl from treating the response as a write failure.
    return size * count;
}

}

HitUploader::HitUploader(std::string endpoint)
    : m_endpoint(std::move(endpoint))
{
    initializeCurl();
    // The thread captures this; m_thread is the last member, so every field it uses is already
    // constructed.
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

HitUploader::~HitUploader()
{
    m_thread.request_stop();
    // Blocks until a post in flight ends, which may take up to the 30-second transfer timeout.
    m_thread.join();
    if (!m_pending.empty())
        ns::logf("Analytics: {} hits not taken by {} are lost", m_pending.size(), m_endpoint);
}

void HitUploader::upload(std::vector<Hit> hits)
{
    {
        std::lock_guard guard(m_lock);
        for (auto& hit : hits)
            m_pending.push_back(std::move(hit));
        // For example, 9,990 pending hits plus 20 new ones make 10,010, so the 10 oldest are
        // dropped. If 100 hits were in flight, m_inFlight becomes 90, so the later erase removes
        // only the posted hits that survived. The count is clamped at zero.
        if (m_pending.size() > kMaximumPending) {
            std::size_t dropped = m_pending.size() - kMaximumPending;
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(dropped));
            m_inFlight -= std::min(m_inFlight, dropped);
            ns::logf("Analytics: {} waiting hits dropped (at most {} wait)", dropped, kMaximumPending);
        }
        // A flag rather than a count: several uploads before the worker wakes collapse into one
        // post of everything pending.
        m_uploadWanted = true;
    }
    m_wake.notify_one();
}

void HitUploader::run(std::stop_token stop)
{
    while (true) {
        std::string body;
        std::size_t count = 0;
        {
            std::unique_lock lock(m_lock);
            // The wait returns false only when a stop is requested while no upload is wanted,
            // which ends the thread.
            if (!m_wake.wait(lock, stop, [this] { return m_uploadWanted; }))
                return;
            m_uploadWanted = false;
            for (const auto& hit : m_pending) {
                auto line = ns::JSONSerialization::dataWithJSONObject(hit.toRecord());
                body += std::get<std::string>(line);
                body += '\n';
            }
            count = m_pending.size();
            m_inFlight = count;
        }
        // With nothing pending, for example after an upload of an empty vector, no POST is made.
        if (count == 0)
            continue;

        // Posting outside the lock lets upload() keep adding hits meanwhile.
        auto error = post(body);
        std::lock_guard guard(m_lock);
        // Failed hits stay in place, but they are retried only at the next upload() call, since
        // the worker waits for m_uploadWanted.
        if (error) {
            ns::logf("Analytics: {} did not take {} hits ({}); they wait for the next dispatch", m_endpoint, count, error->localizedDescription());
        } else {
            // The sent hits still waiting are the first ones (upload() drops the oldest first).
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_inFlight));
        }
        m_inFlight = 0;
    }
}

std::optional<ns::Error> HitUploader::post(const std::string& body) const
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return ns::Error::make(kErrorDomain, -1, "Cannot start an HTTP transfer");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    // The empty "Expect:" header stops libcurl from sending Expect: 100-continue and waiting for
    // the server's reply before the body.
    for (const char* header : { "Content-Type: application/x-ndjson", "Expect:" })
        headers.reset(curl_slist_append(headers.release(), header));

    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, m_endpoint.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    // libcurl does not copy the body, so it must stay alive until perform returns; it is the
    // caller's buffer, which outlives this call.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discardResponse);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its timeouts, as this runs on a worker thread.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);

    CURLcode result = curl_easy_perform(curl.get());
    // The detailed text in the error buffer is preferred; the generic code text is used when the
    // buffer is empty.
    if (result != CURLE_OK)
        return ns::Error::make(kErrorDomain, result, *errorText ? errorText : curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Any status outside 200 to 299, such as 404 or 503, becomes an error whose code is that
    // status.
    if (status < 200 || status > 299)
        return ns::Error::make(kErrorDomain, status, fmt::format("HTTP status {}", status));
    return std::nullopt;
}

}
