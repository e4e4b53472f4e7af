#include "platform/net/DownloadTransfer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/OutputStream.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <fmt/format.h>
#include <vector>

namespace net {

struct DownloadTransfer::Shared {
    std::atomic<bool> cancelled { false };
    std::mutex lock;
    CURLM* multi = nullptr; // guarded by lock: set while the worker's transfer can be woken
};

namespace {

constexpr long kMaximumRedirects = 16;
// Bytes libcurl hands over at a time: larger pieces mean fewer writes and fewer progress reports.
constexpr long kReceiveBufferSize = 256 * 1024;
// The longest the worker sleeps between looks at its time-outs.
constexpr double kLongestWait = 0.5;

const std::string& userAgent()
{
    static const std::string agent
        = fmt::format("Corvchime/1.0 libcurl/{}", curl_version_info(CURLVERSION_NOW)->version);
    return agent;
}

// Every transfer that may still be running. When the process ends, the registry's destructor
// cancels them and waits for their workers, before the statics that a worker reads go away.
class LiveTransfers {
public:
    static LiveTransfers& shared()
    {
        static LiveTransfers transfers;
        return transfers;
    }

    void add(const std::shared_ptr<DownloadTransfer>& transfer)
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_transfers, [](const auto& weak) { return weak.expired(); });
        m_transfers.push_back(transfer);
    }

    ~LiveTransfers()
    {
        std::vector<std::shared_ptr<DownloadTransfer>> live;
        {
            std::lock_guard guard(m_lock);
            for (const auto& weak : m_transfers) {
                if (auto transfer = weak.lock())
                    live.push_back(std::move(transfer));
            }
        }
        for (const auto& transfer : live)
            transfer->cancel();
        for (const auto& transfer : live)
            transfer->join();
    }

private:
    LiveTransfers() = default;

    std::mutex m_lock;
    std::vector<std::weak_ptr<DownloadTransfer>> m_transfers; // guarded by m_lock
};

long codeForCurlResult(CURLcode result)
{
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return NSURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return NSURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return NSURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return NSURLErrorTimedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return NSURLErrorHTTPTooManyRedirects;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return NSURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
        return NSURLErrorSecureConnectionFailed;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return NSURLErrorNetworkConnectionLost;
    default:
        return NSURLErrorUnknown;
    }
}

// The error of a transfer that libcurl ended with a failure; libcurl's own words go along in
// the user info, for whoever reads the log.
ns::Error errorForCurlResult(CURLcode result, const std::optional<std::string>& url)
{
    auto error = makeURLError(codeForCurlResult(result), url);
    error.userInfo["NSUnderlyingError"] = ns::Value(
        ns::Dictionary { { "domain", ns::Value("libcurl") }, { "code", ns::Value(static_cast<long>(result)) },
            { "description", ns::Value(curl_easy_strerror(result)) } });
    return error;
}

// One transfer on the worker: a libcurl handle driven by its own loop, which also watches the
// stall time-out and wakes for a cancel. Worker thread only.
class Session {
public:
    Session(DownloadTransfer::Shared& shared, const DownloadTransfer::Settings& settings,
        const DownloadTransfer::Handlers& handlers)
        : m_shared(shared)
        , m_settings(settings)
        , m_handlers(handlers)
    {
    }

    ~Session()
    {
        {
            std::lock_guard guard(m_shared.lock);
            m_shared.multi = nullptr;
        }
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_multi)
            curl_multi_cleanup(m_multi);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    DownloadOutcome run()
    {
        if (!m_settings.url)
            return { nullptr, makeURLError(NSURLErrorUnsupportedURL, std::nullopt) };
        m_easy = curl_easy_init();
        m_multi = curl_multi_init();
        if (!m_easy || !m_multi)
            return { nullptr, makeURLError(NSURLErrorUnknown, m_settings.url) };
        configure();
        curl_multi_add_handle(m_multi, m_easy);
        {
            std::lock_guard guard(m_shared.lock);
            m_shared.multi = m_multi;
        }
        return conclude(pump());
    }

private:
    enum class Stop {
        No,
        Cancelled,
        Stalled,
    };

    void configure()
    {
        const auto timeout
            = [](double seconds) { return static_cast<long>(std::max(1.0, seconds * 1000.0)); };
        curl_easy_setopt(m_easy, CURLOPT_URL, m_settings.url->c_str());
        curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, kMaximumRedirects);
        curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, timeout(m_settings.timeouts.connect));
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
        curl_easy_setopt(m_easy, CURLOPT_USERAGENT, userAgent().c_str());
        curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &Session::onHeader);
        curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Session::onBody);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    }

    // Runs the transfer to its end, a cancel or a stall. libcurl's own result, or OK when we stopped it.
    CURLcode pump()
    {
        m_lastActivity = ns::Clock::realNow();
        for (;;) {
            int running = 0;
            if (curl_multi_perform(m_multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;
            if (running == 0)
                break;
            if (m_shared.cancelled) {
                m_stop = Stop::Cancelled;
                return CURLE_OK;
            }
            const double idle = ns::Clock::realNow() - m_lastActivity;
            if (idle >= m_settings.timeouts.stall) {
                m_stop = Stop::Stalled;
                return CURLE_OK;
            }
            const double wait = std::min(m_settings.timeouts.stall - idle, kLongestWait);
            curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::max(1.0, wait * 1000.0)), nullptr);
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE)
                return message->data.result;
        }
        return CURLE_FAILED_INIT;
    }

    DownloadOutcome conclude(CURLcode result)
    {
        const auto& stream = m_settings.stream;
        if (m_stop == Stop::Cancelled || m_shared.cancelled) {
            if (stream)
                stream->discard();
            return { m_response, makeURLError(NSURLErrorCancelled, m_settings.url) };
        }
        if (m_streamFailed)
            return { m_response, stream->streamError() };
        std::optional<ns::Error> error;
        if (m_stop == Stop::Stalled)
            error = makeURLError(NSURLErrorTimedOut, m_settings.url);
        else if (result != CURLE_OK)
            error = errorForCurlResult(result, m_settings.url);
        else if (!m_response)
            error = makeURLError(NSURLErrorBadServerResponse, m_settings.url);
        else if (m_response->statusCode() < 200 || m_response->statusCode() > 299)
            error = makeHTTPStatusError(m_response->statusCode(), m_settings.url);
        // What arrived stays, also after a failure; a stream that never opened leaves no file.
        if (stream && stream->streamStatus() == ns::StreamStatus::Open) {
            stream->close();
            if (!error && stream->streamStatus() == ns::StreamStatus::Error)
                error = stream->streamError();
        }
        return { m_response, std::move(error) };
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* session)
    {
        return static_cast<Session*>(session)->header(std::string_view(data, size * count)) ? size * count
                                                                                            : 0;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* session)
    {
        return static_cast<Session*>(session)->body(reinterpret_cast<const std::uint8_t*>(data), size * count)
            ? size * count
            : 0;
    }

    bool header(std::string_view line)
    {
        m_lastActivity = ns::Clock::realNow();
        if (line.starts_with("HTTP/")) {
            m_headers.clear();
            m_version = std::string(line.substr(0, line.find(' ')));
            return true;
        }
        if (line == "\r\n" || line == "\n")
            return endOfHeaders();
        addHeaderLine(m_headers, line);
        return true;
    }

    // A whole head has arrived: an interim one, a redirect that libcurl follows, or the response.
    bool endOfHeaders()
    {
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200)
            return true;
        if (status >= 300 && status < 400 && status != 304 && m_headers.contains("Location")
            && m_redirects < kMaximumRedirects) {
            ++m_redirects;
            return true;
        }
        char* effective = nullptr;
        curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &effective);
        auto url = ns::URL::URLWithString(effective ? effective : "");
        if (!url)
            url = ns::URL::URLWithString(*m_settings.url);
        if (!url)
            return false;
        m_response = HTTPURLResponse::initWithURLStatusCodeHTTPVersionHeaderFields(
            *url, static_cast<int>(status), m_version, std::move(m_headers));
        m_headers = {};
        if (!m_settings.stream)
            return true;
        m_settings.stream->open();
        m_streamFailed = m_settings.stream->streamStatus() != ns::StreamStatus::Open;
        return !m_streamFailed;
    }

    bool body(const std::uint8_t* data, std::size_t size)
    {
        m_lastActivity = ns::Clock::realNow();
        if (!m_response || size == 0)
            return true; // the body of a redirect, which libcurl follows
        if (m_settings.stream && m_settings.stream->write(data, size) < 0) {
            m_streamFailed = true;
            return false;
        }
        m_totalRead += static_cast<std::int64_t>(size);
        if (m_handlers.onProgress)
            m_handlers.onProgress({ size, m_totalRead, m_response->expectedContentLength() });
        return true;
    }

    DownloadTransfer::Shared& m_shared;
    const DownloadTransfer::Settings& m_settings;
    const DownloadTransfer::Handlers& m_handlers;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    Stop m_stop = Stop::No;
    double m_lastActivity = 0; // real time of the last byte from the server
    HTTPHeaderFields m_headers; // of the head being read
    std::optional<std::string> m_version;
    long m_redirects = 0;
    std::shared_ptr<HTTPURLResponse> m_response;
    bool m_streamFailed = false;
    std::int64_t m_totalRead = 0;
};

}

std::shared_ptr<DownloadTransfer> DownloadTransfer::start(Settings settings, Handlers handlers)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Made before the registry, so that they outlive it when the process ends.
    ns::Clock::realNow();
    userAgent();
    auto& live = LiveTransfers::shared();

    auto transfer = std::shared_ptr<DownloadTransfer>(new DownloadTransfer());
    transfer->m_shared = std::make_shared<Shared>();
    live.add(transfer);
    std::lock_guard guard(transfer->m_joinLock);
    transfer->m_worker = std::thread(
        [shared = transfer->m_shared, settings = std::move(settings), handlers = std::move(handlers)] {
            DownloadOutcome outcome;
            {
                Session session(*shared, settings, handlers);
                outcome = session.run();
            }
            if (handlers.onFinish)
                handlers.onFinish(std::move(outcome));
        });
    return transfer;
}

DownloadTransfer::~DownloadTransfer()
{
    cancel();
    join();
}

void DownloadTransfer::cancel()
{
    if (!m_shared)
        return;
    m_shared->cancelled = true;
    std::lock_guard guard(m_shared->lock);
    if (m_shared->multi)
        curl_multi_wakeup(m_shared->multi);
}

void DownloadTransfer::join()
{
    std::lock_guard guard(m_joinLock);
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

}
