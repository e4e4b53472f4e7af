#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/DownloadTimeouts.h"
#include "platform/net/URLRequest.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace ns {
class OutputStream;
}

namespace net {

class DownloadTransfer;
class HTTPURLResponse;
struct DownloadOutcome;
struct ProgressMailbox;

// One URL streamed into an output stream, with progress reports and one completion.
//
//     auto operation = DownloadOperation::initWithRequest(URLRequest::requestWithURL(url));
//     operation->setOutputStream(ns::OutputStream::outputStreamToFileAtPath(path, false));
//     operation->setCompletionBlockWithSuccessFailure(success, failure);
//     operation->setDownloadProgressBlock(progress);
//     operation->start();
//
// The transfer runs on a worker (see DownloadTransfer); the progress block, then one of the
// completion blocks, run on the main thread. The stream is opened when the server's response
// arrives, so a download that fails before it leaves the folder untouched. A status outside
// 200 to 299 is a failure; the body that arrived stays in the file. A cancelled download leaves
// no file and the older file of the same name as it was.
//
// Two downloads into the same file never write it at the same time: the later one waits until
// every earlier one has finished. A started operation keeps itself alive until it has finished.
//
// Main thread only.
class DownloadOperation : public std::enable_shared_from_this<DownloadOperation> {
public:
    using SuccessBlock = std::function<void(
        const std::shared_ptr<DownloadOperation>&, const std::shared_ptr<HTTPURLResponse>&)>;
    using FailureBlock = std::function<void(const std::shared_ptr<DownloadOperation>&, const ns::Error&)>;
    // The bytes of the latest piece, the total so far, and the total the response announced
    // (-1 when it gave none). Pieces that arrive while the main thread is busy are reported
    // together, so the counts always add up.
    using ProgressBlock = std::function<void(
        std::size_t bytesRead, std::int64_t totalBytesRead, std::int64_t totalBytesExpectedToRead)>;

    static std::shared_ptr<DownloadOperation> initWithRequest(URLRequest request);
    ~DownloadOperation();
    DownloadOperation(const DownloadOperation&) = delete;
    DownloadOperation& operator=(const DownloadOperation&) = delete;

    const URLRequest& request() const { return m_request; }

    // Set before the start; without one, the body is read and dropped.
    const std::shared_ptr<ns::OutputStream>& outputStream() const { return m_outputStream; }
    void setOutputStream(std::shared_ptr<ns::OutputStream> stream);

    // Either block may be empty. Both are released once one of them has run.
    void setCompletionBlockWithSuccessFailure(SuccessBlock success, FailureBlock failure);

    const ProgressBlock& downloadProgressBlock() const { return m_progressBlock; }
    void setDownloadProgressBlock(ProgressBlock block) { m_progressBlock = std::move(block); }

    // Taken from the defaults when the operation is made; set before the start.
    const DownloadTimeouts& timeouts() const { return m_timeouts; }
    void setTimeouts(const DownloadTimeouts& timeouts) { m_timeouts = timeouts; }
    static DownloadTimeouts defaultTimeouts();
    static void setDefaultTimeouts(const DownloadTimeouts& timeouts);

    // Starts the download, or queues it behind another one into the same file. Once only.
    void start();
    // Stops the download: the failure block gets a cancelled error on a later pass of the main
    // loop. Nothing once the operation has finished.
    void cancel();

    bool isExecuting() const { return m_state == State::Executing; }
    // Started, and waiting for an earlier download into the same file.
    bool isWaiting() const { return m_state == State::Waiting; }
    bool isFinished() const { return m_state == State::Finished; }
    bool isCancelled() const { return m_cancelled; }

    // The server's final response, once it has arrived (after the completion).
    const std::shared_ptr<HTTPURLResponse>& response() const { return m_response; }
    const std::optional<ns::Error>& error() const { return m_error; }

    // Cancels every download that has started and not finished, waits for their transfers to
    // stop, and drops their blocks without calling them: for the end of a run.
    static void cancelAllOperations();

protected:
    explicit DownloadOperation(URLRequest request);

private:
    enum class State {
        Ready,
        Waiting,
        Executing,
        Finished,
    };

    void begin();
    void deliverProgress();
    void finish(DownloadOutcome outcome);
    void finishLater(DownloadOutcome outcome);
    // Starts the first download into this file that is waiting, unless one is running.
    static void startNextInto(const std::filesystem::path& file);

    const URLRequest m_request;
    std::shared_ptr<ns::OutputStream> m_outputStream;
    std::optional<std::filesystem::path> m_file; // the host file written, compared between downloads
    SuccessBlock m_success;
    FailureBlock m_failure;
    ProgressBlock m_progressBlock;
    DownloadTimeouts m_timeouts;
    State m_state = State::Ready;
    bool m_cancelled = false;
    std::shared_ptr<DownloadTransfer> m_transfer;
    std::shared_ptr<ProgressMailbox> m_progress; // shared with the worker's progress handler
    std::shared_ptr<HTTPURLResponse> m_response;
    std::optional<ns::Error> m_error;
};

}
