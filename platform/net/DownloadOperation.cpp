#include "platform/net/DownloadOperation.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/OutputStream.h"
#include "platform/net/DownloadTransfer.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <vector>

namespace net {

// The progress that the worker has reported and the main thread not yet delivered. The worker
// asks for a delivery only when none is pending, so a busy main thread gets one report for
// many pieces rather than a queue as long as the file.
struct ProgressMailbox {
    std::mutex lock;
    DownloadProgress pending; // guarded by lock
    bool deliveryQueued = false; // guarded by lock

    // Worker: adds a piece; true when the caller is to queue a delivery.
    bool add(const DownloadProgress& piece)
    {
        std::lock_guard guard(lock);
        pending.bytesRead += piece.bytesRead;
        pending.totalBytesRead = piece.totalBytesRead;
        pending.totalBytesExpectedToRead = piece.totalBytesExpectedToRead;
        return !std::exchange(deliveryQueued, true);
    }

    // Main thread: takes what has gathered.
    DownloadProgress take()
    {
        std::lock_guard guard(lock);
        deliveryQueued = false;
        return std::exchange(pending, { 0, pending.totalBytesRead, pending.totalBytesExpectedToRead });
    }
};

namespace {

DownloadTimeouts g_defaultTimeouts; // main thread only

// Every download that has started and not finished, in the order of their starts. Lives for
// the process: the operations it holds keep what their blocks hold until they finish, and at
// the very end the transfers' own registry stops what still runs.
std::vector<std::shared_ptr<DownloadOperation>>& running()
{
    static auto* operations = new std::vector<std::shared_ptr<DownloadOperation>>();
    return *operations;
}

// The host file a stream ends in, so that two paths of one file compare equal.
std::optional<std::filesystem::path> fileOf(const std::shared_ptr<ns::OutputStream>& stream)
{
    if (!stream || !stream->hostPath())
        return std::nullopt;
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(*stream->hostPath(), error);
    return error ? stream->hostPath()->lexically_normal() : canonical;
}

DownloadOutcome cancelledOutcome(const URLRequest& request)
{
    std::optional<std::string> url;
    if (request.URL())
        url = request.URL()->absoluteString();
    return { nullptr, makeURLError(NSURLErrorCancelled, url) };
}

}

std::shared_ptr<DownloadOperation> DownloadOperation::initWithRequest(URLRequest request)
{
    return std::shared_ptr<DownloadOperation>(new DownloadOperation(std::move(request)));
}

DownloadOperation::DownloadOperation(URLRequest request)
    : m_request(std::move(request))
    , m_timeouts(g_defaultTimeouts)
{
}

DownloadOperation::~DownloadOperation() = default;

DownloadTimeouts DownloadOperation::defaultTimeouts()
{
    return g_defaultTimeouts;
}

void DownloadOperation::setDefaultTimeouts(const DownloadTimeouts& timeouts)
{
    assert(ns::isMainThread());
    g_defaultTimeouts = timeouts;
}

void DownloadOperation::setOutputStream(std::shared_ptr<ns::OutputStream> stream)
{
    assert(m_state == State::Ready);
    m_outputStream = std::move(stream);
}

void DownloadOperation::setCompletionBlockWithSuccessFailure(SuccessBlock success, FailureBlock failure)
{
    m_success = std::move(success);
    m_failure = std::move(failure);
}

void DownloadOperation::start()
{
    assert(ns::isMainThread());
    if (m_state != State::Ready)
        return;
    m_state = State::Waiting;
    running().push_back(shared_from_this());
    if (m_cancelled)
        return finishLater(cancelledOutcome(m_request));
    m_file = fileOf(m_outputStream);
    if (m_file)
        startNextInto(*m_file);
    else
        begin();
}

void DownloadOperation::startNextInto(const std::filesystem::path& file)
{
    for (const auto& operation : running()) {
        if (operation->m_file != file || operation->m_cancelled)
            continue;
        if (operation->m_state == State::Waiting)
            operation->begin();
        return;
    }
}

void DownloadOperation::begin()
{
    m_state = State::Executing;
    m_progress = std::make_shared<ProgressMailbox>();
    std::weak_ptr<DownloadOperation> weakSelf = shared_from_this();

    DownloadTransfer::Settings settings;
    if (m_request.URL())
        settings.url = m_request.URL()->absoluteString();
    settings.timeouts = m_timeouts;
    settings.stream = m_outputStream;

    DownloadTransfer::Handlers handlers;
    handlers.onProgress = [weakSelf, mailbox = m_progress](const DownloadProgress& piece) {
        if (mailbox->add(piece)) {
            ns::dispatchAsyncMain([weakSelf] {
                if (auto self = weakSelf.lock())
                    self->deliverProgress();
            });
        }
    };
    handlers.onFinish = [weakSelf](DownloadOutcome outcome) {
        ns::dispatchAsyncMain([weakSelf, outcome = std::move(outcome)]() mutable {
            if (auto self = weakSelf.lock())
                self->finish(std::move(outcome));
        });
    };
    m_transfer = DownloadTransfer::start(std::move(settings), std::move(handlers));
}

void DownloadOperation::deliverProgress()
{
    const DownloadProgress report = m_progress->take();
    if (m_state != State::Executing || m_cancelled || report.bytesRead == 0)
        return;
    // A copy: the block may replace itself, or the operation's last holder may let go.
    auto self = shared_from_this();
    if (auto block = m_progressBlock)
        block(report.bytesRead, report.totalBytesRead, report.totalBytesExpectedToRead);
}

void DownloadOperation::cancel()
{
    assert(ns::isMainThread());
    if (m_state == State::Finished || m_cancelled)
        return;
    m_cancelled = true;
    if (m_transfer)
        m_transfer->cancel();
    else if (m_state == State::Waiting)
        finishLater(cancelledOutcome(m_request));
}

void DownloadOperation::finishLater(DownloadOutcome outcome)
{
    ns::dispatchAsyncMain([self = shared_from_this(), outcome = std::move(outcome)]() mutable {
        self->finish(std::move(outcome));
    });
}

void DownloadOperation::finish(DownloadOutcome outcome)
{
    if (m_state == State::Finished)
        return;
    auto self = shared_from_this();
    if (m_transfer)
        m_transfer->join(); // its last step was to queue this
    m_state = State::Finished;
    m_response = std::move(outcome.response);
    m_error = std::move(outcome.error);
    std::erase(running(), self);
    if (m_file)
        startNextInto(*m_file);

    auto success = std::exchange(m_success, nullptr);
    auto failure = std::exchange(m_failure, nullptr);
    m_progressBlock = nullptr;
    if (m_error) {
        if (failure)
            failure(self, *m_error);
    } else if (success) {
        success(self, m_response);
    }
}

void DownloadOperation::cancelAllOperations()
{
    assert(ns::isMainThread());
    auto operations = std::exchange(running(), {});
    for (const auto& operation : operations) {
        operation->m_cancelled = true;
        if (operation->m_transfer)
            operation->m_transfer->cancel();
    }
    for (const auto& operation : operations) {
        if (operation->m_transfer)
            operation->m_transfer->join();
        operation->m_state = State::Finished;
        operation->m_error = cancelledOutcome(operation->m_request).error;
        operation->m_success = nullptr;
        operation->m_failure = nullptr;
        operation->m_progressBlock = nullptr;
    }
}

}
