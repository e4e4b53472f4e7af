#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/OutputStream.h"
#include "platform/net/DownloadOperation.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"
#include "support/HTTPTestServer.h"
#include "support/MainLoopFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using fixtures::HTTPResponse;
using fixtures::HTTPTestServer;
using net::DownloadOperation;

constexpr std::string_view kDownloads = "/var/mobile/Downloads";

struct Report {
    std::size_t bytesRead;
    std::int64_t totalBytesRead;
    std::int64_t totalBytesExpectedToRead;
};

// What one download told the test, in order.
struct Recorded {
    std::vector<Report> progress;
    std::shared_ptr<net::HTTPURLResponse> response;
    std::optional<ns::Error> error;
    int completions = 0;
    bool offMainThread = false;
    bool progressAfterCompletion = false;

    bool finished() const { return completions > 0; }
};

class DownloadOperationTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(ns::DeviceRoot::createStandardFolders());
    }

    static std::string downloadPath(std::string_view name)
    {
        return std::string(kDownloads) + "/" + std::string(name);
    }

    // A download of a server path into a file of the Downloads folder, recorded; not started.
    std::shared_ptr<DownloadOperation> make(
        std::string_view serverPath, std::string_view name, Recorded& recorded)
    {
        auto operation = DownloadOperation::initWithRequest(
            net::URLRequest::requestWithURL(ns::URL::URLWithString(server.URLForPath(serverPath))));
        operation->setOutputStream(ns::OutputStream::outputStreamToFileAtPath(downloadPath(name), false));
        record(operation, recorded);
        return operation;
    }

    static void record(const std::shared_ptr<DownloadOperation>& operation, Recorded& recorded)
    {
        operation->setCompletionBlockWithSuccessFailure(
            [&recorded](const std::shared_ptr<DownloadOperation>&,
                const std::shared_ptr<net::HTTPURLResponse>& response) {
                recorded.offMainThread = recorded.offMainThread || !ns::isMainThread();
                recorded.response = response;
                ++recorded.completions;
            },
            [&recorded](const std::shared_ptr<DownloadOperation>&, const ns::Error& error) {
                recorded.offMainThread = recorded.offMainThread || !ns::isMainThread();
                recorded.error = error;
                ++recorded.completions;
            });
        operation->setDownloadProgressBlock(
            [&recorded](std::size_t bytes, std::int64_t total, std::int64_t expected) {
                recorded.offMainThread = recorded.offMainThread || !ns::isMainThread();
                recorded.progressAfterCompletion = recorded.progressAfterCompletion || recorded.finished();
                recorded.progress.push_back({ bytes, total, expected });
            });
    }

    bool waitFor(const Recorded& recorded)
    {
        return runUntil([&] { return recorded.finished(); });
    }
    bool waitForProgress(const Recorded& recorded)
    {
        return runUntil([&] { return !recorded.progress.empty(); });
    }

    // A 50,000-byte song whose server stops after `after` bytes until the route is released.
    static HTTPResponse stalledSong(std::uint64_t after)
    {
        HTTPResponse song = HTTPResponse::generated(50'000, "audio/mpeg");
        song.stallAfter = after;
        return song;
    }

    // The names in the Downloads folder, sorted, scratch files included.
    std::vector<std::string> downloads() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(*ns::DeviceRoot::hostPath(kDownloads)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string contents(std::string_view name) const
    {
        std::ifstream in(*ns::DeviceRoot::hostPath(downloadPath(name)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void writeDownload(std::string_view name, std::string_view text) const
    {
        std::ofstream(*ns::DeviceRoot::hostPath(downloadPath(name)), std::ios::binary) << text;
    }

    // The reports add up: each total is the previous one plus the piece, and the last is `length`.
    static void expectConsistent(
        const std::vector<Report>& reports, std::int64_t length, std::int64_t expected)
    {
        ASSERT_FALSE(reports.empty());
        std::int64_t total = 0;
        for (const auto& report : reports) {
            EXPECT_GT(report.bytesRead, 0u);
            total += static_cast<std::int64_t>(report.bytesRead);
            EXPECT_EQ(report.totalBytesRead, total);
            EXPECT_EQ(report.totalBytesExpectedToRead, expected);
        }
        EXPECT_EQ(total, length);
    }

    HTTPTestServer server;
};

TEST_F(DownloadOperationTest, ABodyWithALengthGoesIntoTheFileWithProgressOnTheMainThread)
{
    constexpr std::int64_t kLength = 3'000'000;
    server.route("/song.mp3", HTTPResponse::generated(kLength, "audio/mpeg"));
    writeDownload("song.mp3", "an older file of that name");
    Recorded recorded;
    auto operation = make("/song.mp3", "song.mp3", recorded);
    operation->start();
    EXPECT_TRUE(operation->isExecuting());
    ASSERT_TRUE(waitFor(recorded));

    ASSERT_FALSE(recorded.error) << recorded.error->description();
    EXPECT_EQ(recorded.completions, 1);
    EXPECT_FALSE(recorded.offMainThread);
    EXPECT_FALSE(recorded.progressAfterCompletion);
    expectConsistent(recorded.progress, kLength, kLength);
    ASSERT_TRUE(recorded.response);
    EXPECT_EQ(recorded.response, operation->response());
    EXPECT_EQ(recorded.response->statusCode(), 200);
    EXPECT_EQ(recorded.response->MIMEType(), "audio/mpeg");
    EXPECT_EQ(recorded.response->expectedContentLength(), kLength);
    EXPECT_EQ(recorded.response->URL()->absoluteString(), server.URLForPath("/song.mp3"));
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(downloads(), std::vector<std::string> { "song.mp3" })
        << "the older file replaced, no scratch file left";
    EXPECT_TRUE(contents("song.mp3") == HTTPTestServer::generatedBody(kLength)) << "the bytes as served";
    EXPECT_TRUE(server.lastRequest("/song.mp3")->header("User-Agent")->starts_with("Corvchime/"));
}

TEST_F(DownloadOperationTest, AChunkedBodyWithoutALengthReportsMinusOne)
{
    HTTPResponse chunked = HTTPResponse::generated(500'000, "audio/mpeg");
    chunked.chunked = true;
    server.route("/stream", chunked);
    Recorded recorded;
    make("/stream", "stream.mp3", recorded)->start();
    ASSERT_TRUE(waitFor(recorded));
    ASSERT_FALSE(recorded.error) << recorded.error->description();
    expectConsistent(recorded.progress, 500'000, -1);
    EXPECT_EQ(recorded.response->expectedContentLength(), -1);
    EXPECT_TRUE(contents("stream.mp3") == HTTPTestServer::generatedBody(500'000));
}

TEST_F(DownloadOperationTest, AnEmptyBodyStillMakesTheFile)
{
    server.route("/empty.mp3", HTTPResponse::text("", "audio/mpeg"));
    writeDownload("empty.mp3", "older");
    Recorded recorded;
    make("/empty.mp3", "empty.mp3", recorded)->start();
    ASSERT_TRUE(waitFor(recorded));
    EXPECT_FALSE(recorded.error);
    EXPECT_TRUE(recorded.progress.empty());
    EXPECT_EQ(downloads(), std::vector<std::string> { "empty.mp3" });
    EXPECT_EQ(contents("empty.mp3"), "");
}

TEST_F(DownloadOperationTest, AStatusOutsideTwoHundredsFailsAndKeepsTheBody)
{
    struct Case {
        int status;
        std::string description;
    };
    const Case cases[] = {
        { 404, "Request failed: not found (404)" },
        { 500, "Request failed: internal server error (500)" },
        { 403, "Request failed: forbidden (403)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.route("/missing.mp3", HTTPResponse::text("<h1>error page</h1>", "text/html", c.status));
        writeDownload("missing.mp3", "older");
        Recorded recorded;
        make("/missing.mp3", "missing.mp3", recorded)->start();
        ASSERT_TRUE(waitFor(recorded));
        ASSERT_TRUE(recorded.error);
        EXPECT_EQ(recorded.error->domain, "NSURLErrorDomain");
        EXPECT_EQ(recorded.error->code, net::NSURLErrorBadServerResponse);
        EXPECT_EQ(recorded.error->localizedDescription(), c.description);
        EXPECT_FALSE(recorded.response) << "the success block did not run";
        EXPECT_EQ(recorded.completions, 1);
        EXPECT_EQ(contents("missing.mp3"), "<h1>error page</h1>")
            << "the body that arrived stays under the name";
        EXPECT_EQ(downloads(), std::vector<std::string> { "missing.mp3" });
    }
}

TEST_F(DownloadOperationTest, AFailureBeforeAnyResponseLeavesTheFolderUntouched)
{
    fixtures::ClosedPort closed;
    struct Case {
        std::optional<std::string> url;
        long code;
    };
    const Case cases[] = {
        { closed.URLForPath("/song.mp3"), net::NSURLErrorCannotConnectToHost },
        { std::nullopt, net::NSURLErrorUnsupportedURL }, // a request without a URL
        { "file:///etc/hostname", net::NSURLErrorUnsupportedURL },
        { "ftp://127.0.0.1/song.mp3", net::NSURLErrorUnsupportedURL },
    };
    writeDownload("song.mp3", "older");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("no URL"));
        auto operation = DownloadOperation::initWithRequest(
            net::URLRequest::requestWithURL(c.url ? ns::URL::URLWithString(*c.url) : std::nullopt));
        operation->setOutputStream(
            ns::OutputStream::outputStreamToFileAtPath(downloadPath("song.mp3"), false));
        Recorded recorded;
        record(operation, recorded);
        operation->start();
        ASSERT_TRUE(waitFor(recorded));
        ASSERT_TRUE(recorded.error);
        EXPECT_EQ(recorded.error->code, c.code) << recorded.error->description();
        EXPECT_FALSE(operation->response());
        EXPECT_EQ(downloads(), std::vector<std::string> { "song.mp3" });
        EXPECT_EQ(contents("song.mp3"), "older");
    }
}

TEST_F(DownloadOperationTest, AStalledServerFailsWithinTheTimeOutKeepingWhatArrived)
{
    server.route("/stall.mp3", stalledSong(4000));
    DownloadOperation::setDefaultTimeouts({ .connect = 5.0, .stall = 0.3 });
    Recorded recorded;
    auto operation = make("/stall.mp3", "stall.mp3", recorded);
    EXPECT_EQ(operation->timeouts().stall, 0.3);
    const double startedAt = ns::Clock::realNow();
    operation->start();
    ASSERT_TRUE(waitFor(recorded)) << "a stalled server does not leave the download hanging";
    EXPECT_GE(ns::Clock::realNow() - startedAt, 0.3);
    ASSERT_TRUE(recorded.error);
    EXPECT_EQ(recorded.error->code, net::NSURLErrorTimedOut);
    EXPECT_EQ(recorded.error->localizedDescription(), "The request timed out.");
    expectConsistent(recorded.progress, 4000, 50'000);
    EXPECT_TRUE(contents("stall.mp3") == HTTPTestServer::generatedBody(4000));
    EXPECT_EQ(downloads(), std::vector<std::string> { "stall.mp3" });
}

TEST_F(DownloadOperationTest, RedirectsAreFollowedToTheResponse)
{
    server.route("/link", HTTPResponse::redirect("/moved", 302));
    server.route("/moved", HTTPResponse::redirect(server.URLForPath("/song.mp3"), 301));
    server.route("/song.mp3", HTTPResponse::text("the song", "audio/mpeg"));
    Recorded recorded;
    make("/link", "link.mp3", recorded)->start();
    ASSERT_TRUE(waitFor(recorded));
    ASSERT_FALSE(recorded.error) << recorded.error->description();
    EXPECT_EQ(recorded.response->URL()->absoluteString(), server.URLForPath("/song.mp3"));
    EXPECT_EQ(contents("link.mp3"), "the song") << "no redirect page in the file";
    expectConsistent(recorded.progress, 8, 8);
}

TEST_F(DownloadOperationTest, AFileThatCannotBeWrittenFailsWithTheFileError)
{
    server.route("/song.mp3", HTTPResponse::text("the song", "audio/mpeg"));
    auto operation = DownloadOperation::initWithRequest(
        net::URLRequest::requestWithURL(ns::URL::URLWithString(server.URLForPath("/song.mp3"))));
    operation->setOutputStream(
        ns::OutputStream::outputStreamToFileAtPath("/var/mobile/NoSuchFolder/song.mp3", false));
    Recorded recorded;
    record(operation, recorded);
    operation->start();
    ASSERT_TRUE(waitFor(recorded));
    ASSERT_TRUE(recorded.error);
    EXPECT_EQ(recorded.error->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(recorded.error->code, ns::NSFileNoSuchFileError);
}

TEST_F(DownloadOperationTest, ASecondDownloadIntoTheSameFileWaitsForTheFirst)
{
    server.route("/first.mp3", stalledSong(1000));
    server.route("/second.mp3", HTTPResponse::text("second", "audio/mpeg"));
    server.route("/other.mp3", HTTPResponse::text("other", "audio/mpeg"));
    std::vector<std::string> order;

    Recorded firstRecorded;
    auto firstOperation = make("/first.mp3", "song.mp3", firstRecorded);
    firstOperation->start();
    ASSERT_TRUE(waitForProgress(firstRecorded));

    Recorded secondRecorded;
    auto secondOperation = make("/second.mp3", "song.mp3", secondRecorded);
    secondOperation->start();
    EXPECT_TRUE(secondOperation->isWaiting());

    // Another file is not held up.
    Recorded otherRecorded;
    auto otherOperation = make("/other.mp3", "other.mp3", otherRecorded);
    otherOperation->start();
    EXPECT_TRUE(otherOperation->isExecuting());
    ASSERT_TRUE(waitFor(otherRecorded));
    EXPECT_FALSE(otherRecorded.error);

    EXPECT_TRUE(secondOperation->isWaiting());
    EXPECT_EQ(server.requestCount("/second.mp3"), 0u) << "the second download has not begun";
    EXPECT_TRUE(secondRecorded.progress.empty());

    server.release("/first.mp3");
    ASSERT_TRUE(waitFor(firstRecorded));
    EXPECT_FALSE(firstRecorded.error);
    EXPECT_FALSE(secondRecorded.finished());
    ASSERT_TRUE(waitFor(secondRecorded));
    EXPECT_FALSE(secondRecorded.error);
    EXPECT_EQ(contents("song.mp3"), "second") << "the later download wrote last";
    EXPECT_EQ(downloads(), (std::vector<std::string> { "other.mp3", "song.mp3" }));
}

TEST_F(DownloadOperationTest, ACancelledDownloadLeavesNoFileAndTheOlderOneAsItWas)
{
    server.route("/song.mp3", stalledSong(2000));
    writeDownload("song.mp3", "older");
    Recorded recorded;
    auto operation = make("/song.mp3", "song.mp3", recorded);
    operation->start();
    ASSERT_TRUE(waitForProgress(recorded));

    operation->cancel();
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_FALSE(recorded.finished()) << "the failure comes on a later pass";
    ASSERT_TRUE(waitFor(recorded));
    ASSERT_TRUE(recorded.error);
    EXPECT_EQ(recorded.error->code, net::NSURLErrorCancelled);
    EXPECT_EQ(downloads(), std::vector<std::string> { "song.mp3" });
    EXPECT_EQ(contents("song.mp3"), "older");
    operation->cancel();
    runFor(0.1);
    EXPECT_EQ(recorded.completions, 1);
}

TEST_F(DownloadOperationTest, ACancelledWaitingDownloadNeverBegins)
{
    server.route("/first.mp3", stalledSong(1000));
    server.route("/second.mp3", HTTPResponse::text("second", "audio/mpeg"));
    Recorded firstRecorded;
    make("/first.mp3", "song.mp3", firstRecorded)->start();
    Recorded secondRecorded;
    auto second = make("/second.mp3", "song.mp3", secondRecorded);
    second->start();
    ASSERT_TRUE(second->isWaiting());
    second->cancel();
    EXPECT_FALSE(secondRecorded.finished());
    ASSERT_TRUE(waitFor(secondRecorded));
    EXPECT_EQ(secondRecorded.error->code, net::NSURLErrorCancelled);

    server.release("/first.mp3");
    ASSERT_TRUE(waitFor(firstRecorded));
    runFor(0.1);
    EXPECT_EQ(server.requestCount("/second.mp3"), 0u);
    EXPECT_TRUE(contents("song.mp3") == HTTPTestServer::generatedBody(50'000));

    // Cancelled before its start: it fails as soon as it starts.
    Recorded early;
    auto unstarted = make("/second.mp3", "early.mp3", early);
    unstarted->cancel();
    unstarted->start();
    ASSERT_TRUE(waitFor(early));
    EXPECT_EQ(early.error->code, net::NSURLErrorCancelled);
    EXPECT_EQ(server.requestCount("/second.mp3"), 0u);
}

TEST_F(DownloadOperationTest, AStartedOperationKeepsItselfAliveUntilItFinishes)
{
    server.route("/song.mp3", HTTPResponse::generated(200'000, "audio/mpeg"));
    Recorded recorded;
    std::weak_ptr<DownloadOperation> weak;
    {
        auto operation = make("/song.mp3", "song.mp3", recorded);
        weak = operation;
        operation->start();
    }
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(waitFor(recorded));
    EXPECT_FALSE(recorded.error);
    EXPECT_TRUE(weak.expired()) << "and lets go once it has";
}

TEST_F(DownloadOperationTest, CancellingEverythingStopsTheTransfersWithoutScratchFiles)
{
    server.route("/song.mp3", stalledSong(2000));
    writeDownload("song.mp3", "older");
    Recorded recorded;
    make("/song.mp3", "song.mp3", recorded)->start();
    ASSERT_TRUE(waitForProgress(recorded));

    DownloadOperation::cancelAllOperations();
    EXPECT_EQ(downloads(), std::vector<std::string> { "song.mp3" });
    EXPECT_EQ(contents("song.mp3"), "older");
    runFor(0.1);
    EXPECT_FALSE(recorded.finished()) << "the blocks are dropped";
}

TEST_F(DownloadOperationTest, TheProcessEndingDuringADownloadLeavesNoHalfWrittenFile)
{
    server.route("/song.mp3", stalledSong(2000));
    server.route("/fresh.mp3", stalledSong(2000));
    writeDownload("song.mp3", "older");

    // The child process shares this server (it listens in the parent) and the device root.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            Recorded song;
            make("/song.mp3", "song.mp3", song)->start();
            Recorded fresh;
            make("/fresh.mp3", "fresh.mp3", fresh)->start();
            if (!runUntil([&] { return !song.progress.empty() && !fresh.progress.empty(); }))
                std::exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    EXPECT_EQ(downloads(), std::vector<std::string> { "song.mp3" });
    EXPECT_EQ(contents("song.mp3"), "older");
}

}
