#include "BrowserVC/BarProgressOverlay+DownloadProgress.h"
#include "platform/components/BarProgressOverlay.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/OutputStream.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DownloadOperation.h"
#include "support/HTTPTestServer.h"
#include "uikit/WindowFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using BarProgressOverlayDownloadProgress::setProgressWithDownloadProgressOfOperation;
using components::BarProgressOverlay;
using components::BarProgressOverlayMode;
using fixtures::HTTPResponse;
using net::DownloadOperation;

class BarProgressOverlayDownloadProgressTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        overlay = BarProgressOverlay::showHUDAddedTo(window, false);
        overlay->setMode(BarProgressOverlayMode::DeterminateHorizontalBar);
    }

    void TearDown() override
    {
        overlay = nullptr;
        WindowFixture::TearDown();
    }

    static std::shared_ptr<DownloadOperation> operationFor(const std::string& url)
    {
        return DownloadOperation::initWithRequest(
            net::URLRequest::requestWithURL(ns::URL::URLWithString(url)));
    }

    std::shared_ptr<BarProgressOverlay> overlay;
};

TEST_F(BarProgressOverlayDownloadProgressTest, CallsTheEarlierBlockFirstThenQueuesTheBarUpdate)
{
    auto operation = operationFor("http://127.0.0.1/song.mp3");
    operation->setDownloadProgressBlock([this](std::size_t bytes, std::int64_t total, std::int64_t expected) {
        events.push_back(fmt::format("earlier {} {} {} bar {}", bytes, total, expected, overlay->progress()));
    });
    setProgressWithDownloadProgressOfOperation(overlay, operation, true);

    const auto report = operation->downloadProgressBlock();
    ASSERT_TRUE(report);
    report(100, 250, 1000);
    EXPECT_EQ(events, std::vector<std::string> { "earlier 100 250 1000 bar 0" });
    EXPECT_EQ(overlay->progress(), 0.0f) << "the bar moves on a later pass of the main queue";
    runPass();
    EXPECT_EQ(overlay->progress(), 0.25f);

    report(750, 1000, 1000);
    runPass();
    EXPECT_EQ(overlay->progress(), 1.0f);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(BarProgressOverlayDownloadProgressTest, WithoutAKnownLengthTheBarStaysAsItIs)
{
    auto operation = operationFor("http://127.0.0.1/song.mp3");
    setProgressWithDownloadProgressOfOperation(overlay, operation, false);
    overlay->setProgress(0.5f);
    for (const std::int64_t expected : { std::int64_t { -1 }, std::int64_t { 0 } }) {
        operation->downloadProgressBlock()(10, 20, expected);
        runPass();
        EXPECT_EQ(overlay->progress(), 0.5f) << expected;
    }
}

TEST_F(BarProgressOverlayDownloadProgressTest, TheOverlayIsHeldWeakly)
{
    auto operation = operationFor("http://127.0.0.1/song.mp3");
    int earlier = 0;
    operation->setDownloadProgressBlock([&earlier](std::size_t, std::int64_t, std::int64_t) { ++earlier; });
    setProgressWithDownloadProgressOfOperation(overlay, operation, false);
    std::weak_ptr<BarProgressOverlay> weak = overlay;
    overlay->hide(false);
    overlay = nullptr;
    EXPECT_TRUE(weak.expired()) << "the operation's block does not keep the overlay";
    operation->downloadProgressBlock()(10, 20, 40);
    runPass();
    EXPECT_EQ(earlier, 1) << "the earlier block still runs";
}

TEST_F(BarProgressOverlayDownloadProgressTest, TheBarFillsDuringARealDownload)
{
    ASSERT_TRUE(ns::DeviceRoot::createStandardFolders());
    fixtures::HTTPTestServer server;
    server.route("/song.mp3", HTTPResponse::generated(2'000'000, "audio/mpeg"));
    auto operation = operationFor(server.URLForPath("/song.mp3"));
    operation->setOutputStream(
        ns::OutputStream::outputStreamToFileAtPath("/var/mobile/Downloads/song.mp3", false));
    std::vector<float> seen;
    bool done = false;
    operation->setCompletionBlockWithSuccessFailure(
        [&](const auto&, const auto&) { done = true; }, [&](const auto&, const ns::Error&) { done = true; });
    setProgressWithDownloadProgressOfOperation(overlay, operation, false);
    operation->start();
    ASSERT_TRUE(runUntil([&] {
        seen.push_back(overlay->progress());
        return done;
    }));
    runPass();
    EXPECT_EQ(overlay->progress(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}
