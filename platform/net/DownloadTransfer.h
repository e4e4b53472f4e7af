#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/DownloadTimeouts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ns {
class OutputStream;
}

namespace net {

class HTTPURLResponse;

// One report of a download's body: the bytes since the last report, the total so far, and the
// total the response announced (-1 when it gave none).
struct DownloadProgress {
    std::size_t bytesRead = 0;
    std::int64_t totalBytesRead = 0;
    std::int64_t totalBytesExpectedToRead = -1;
};

// How a transfer ended: the final response when one arrived, and the error when it failed.
struct DownloadOutcome {
    std::shared_ptr<HTTPURLResponse> response;
    std::optional<ns::Error> error;
};

// The transfer of one download with libcurl, on a worker thread of its own. Redirects are
// followed, only over HTTP and HTTPS; certificates are checked against the system's store. The
// output stream is opened when the final response arrives (so a transfer that fails before it
// leaves no file), the body goes into it as it comes, and it is closed at the end, also after a
// failure, so what arrived stays; a cancelled transfer discards it instead. A status outside 200
// to 299 is a failure.
//
// The worker reads only what it is given when it starts and the transfer's own shared state,
// and calls the handlers on its thread. The process ending cancels every transfer still running
// and waits for its worker, so none outlives the process's statics and no scratch file is left.
class DownloadTransfer {
public:
    struct Settings {
        std::optional<std::string> url;
        DownloadTimeouts timeouts;
        std::shared_ptr<ns::OutputStream> stream; // may be empty: the body is then dropped
    };
    struct Handlers {
        std::function<void(const DownloadProgress&)> onProgress; // for each piece of the body
        std::function<void(DownloadOutcome)> onFinish; // once, the worker's last call
    };

    static std::shared_ptr<DownloadTransfer> start(Settings settings, Handlers handlers);
    // Cancels and waits for the worker.
    ~DownloadTransfer();
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;

    // Asks the worker to stop soon. Any thread.
    void cancel();
    // Waits for the worker to end. Not on the worker.
    void join();

    struct Shared;

private:
    DownloadTransfer() = default;

    std::shared_ptr<Shared> m_shared;
    std::mutex m_joinLock;
    std::thread m_worker; // guarded by m_joinLock
};

}
