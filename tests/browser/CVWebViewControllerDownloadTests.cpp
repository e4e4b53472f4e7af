#include "BrowserFixture.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/MP3DownloadedNotification.h"
#include "Media/CVMediaItem.h"
#include "platform/components/BarProgressOverlay.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/DownloadOperation.h"
#include "platform/net/URLError.h"
#include "platform/uikit/Label.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;

constexpr const char* kDownloads = "/var/mobile/Downloads";

std::string readHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under a host folder, as paths relative to it.
std::set<std::string> filesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// "Make Tone" and what follows it: the download into /var/mobile/Downloads under its bar, the
// notification and the editor that the launch screen opens on the file.
class CVWebViewControllerDownloadTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_observer = ns::NotificationCenter::defaultCenter().addObserverForName(
            std::string(MP3_DOWNLOADED_NOTIFICATION), nullptr, [this](const ns::Notification& notification) {
                posted.push_back(downloadedFileURL(notification));
                auto overlay = visibleOverlay();
                overlayShownWhenPosted.push_back(overlay && overlay->isShown());
            });
    }
    void TearDown() override
    {
        if (m_observer)
            ns::NotificationCenter::defaultCenter().removeObserver(m_observer.get());
        BrowserFixture::TearDown();
    }

    // A real MP3 with tags, as bytes to serve.
    std::string songBytes(const std::string& title)
    {
        const fs::path file = root() / "served" / (title + ".mp3");
        fixtures::ToneSpec spec;
        spec.duration = 3.0;
        spec.title = title;
        spec.artist = "Web Artist";
        EXPECT_TRUE(fixtures::makeTone(file, spec));
        return readHostFile(file);
    }

    // A page with one link to the path, clicked until the media sheet opens.
    void openSheetForLink(const std::string& folder, const std::string& linkPath)
    {
        server.route(folder + "/start.html", page("<a id='media' href='" + linkPath + "'>media</a>"));
        openBrowserAt(folder + "/start.html");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(clickLink("media"));
        ASSERT_TRUE(waitForSheet());
    }

    // Chooses "Make Tone". A download that fails at once may have taken its overlay away already.
    void makeTone()
    {
        ASSERT_TRUE(driver->chooseSheetButton("Make Tone"));
        overlay = visibleOverlay();
    }
    // The same for a download that the server holds up: its bar overlay is there, and held.
    void makeToneAndHoldTheOverlay()
    {
        makeTone();
        ASSERT_TRUE(overlay) << "the bar overlay shows";
        EXPECT_EQ(overlay->labelText(), "Downloading MP3...");
        EXPECT_EQ(overlay->mode(), components::BarProgressOverlayMode::DeterminateHorizontalBar);
        EXPECT_EQ(overlay->superview(), browser->view());
    }

    std::shared_ptr<components::BarProgressOverlay> visibleOverlay() const
    {
        for (const auto& overlay : driver->findAll<components::BarProgressOverlay>()) {
            if (overlay->isShown())
                return overlay;
        }
        return nullptr;
    }
    // Until the download has ended and its overlay has left the browser.
    bool waitUntilOverlayHidden()
    {
        return fixtures::waitForWeb([&] { return !visibleOverlay() && (!overlay || !overlay->superview()); });
    }
    // Until the launch screen has dismissed the browser and pushed the editor.
    std::shared_ptr<CHMMakerViewController> waitForEditor()
    {
        std::shared_ptr<CHMMakerViewController> editor;
        fixtures::waitForWeb([&] {
            driver->advance(0.1);
            editor = driver->topScreenAs<CHMMakerViewController>();
            return editor && !driver->presentedScreen();
        });
        return editor;
    }

    static fs::path downloads() { return hostPath(kDownloads); }
    // The hidden scratch files of downloads under way in the Downloads folder.
    static std::vector<fs::path> scratchFiles()
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(downloads())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".") && name.ends_with(".part"))
                files.push_back(entry.path());
        }
        return files;
    }

    std::vector<std::optional<ns::URL>> posted;
    std::vector<bool> overlayShownWhenPosted;
    std::shared_ptr<components::BarProgressOverlay> overlay;

private:
    std::shared_ptr<void> m_observer;
};

TEST_F(CVWebViewControllerDownloadTest, MakeToneOnAnMP3LinkReplacesTheFileOfItsNameAndOpensTheEditorOnIt)
{
    const std::string song = songBytes("Linked Song");
    auto response = fixtures::HTTPResponse::text(song, "audio/mpeg");
    response.stallAfter = song.size() / 2;
    server.route("/dl/song.mp3", response);
    addTextFile("/var/mobile/Downloads/song.mp3", "an older download of the same name");
    openSheetForLink("/dl", "/dl/song.mp3");
    const std::size_t fetchesBefore = server.requestCount("/dl/song.mp3");

    makeToneAndHoldTheOverlay();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(browser->string()) << "cleared once the download has started";
    EXPECT_FALSE(ui::Application::sharedApplication()->isNetworkActivityIndicatorVisible());
    // The bar moves chunk by chunk; the server holds back the second half, so it rests at half.
    const float half = static_cast<float>(song.size() / 2) / static_cast<float>(song.size());
    ASSERT_TRUE(fixtures::waitForWeb([&] { return overlay->progress() >= half; }));
    EXPECT_FLOAT_EQ(overlay->progress(), half);
    EXPECT_EQ(readHostFile(downloads() / "song.mp3"), "an older download of the same name")
        << "whole until the new one is";

    server.release("/dl/song.mp3");
    ASSERT_TRUE(waitUntilOverlayHidden());

    const auto file = ns::URL::fileURLWithPath("/var/mobile/Downloads/song.mp3");
    ASSERT_EQ(posted.size(), 1u) << "posted once";
    EXPECT_EQ(posted[0], file);
    EXPECT_EQ(overlayShownWhenPosted, std::vector<bool> { true }) << "posted before the overlay hides";
    EXPECT_EQ(readHostFile(downloads() / "song.mp3"), song) << "the older file replaced";
    EXPECT_EQ(server.requestCount("/dl/song.mp3"), fetchesBefore + 1) << "one request, to the link's URL";
    EXPECT_TRUE(driver->logContains("Successfully downloaded file to /var/mobile/Downloads/song.mp3"));
    EXPECT_FLOAT_EQ(overlay->progress(), 1.0f) << "the length was known";
    EXPECT_TRUE(scratchFiles().empty());

    auto editor = waitForEditor();
    ASSERT_TRUE(editor) << "the launch screen dismissed the browser and pushed the editor";
    EXPECT_EQ(driver->navigationStack().front(), launchScreen());
    EXPECT_EQ(editor->mediaItem()->assetURL(), file);
    EXPECT_EQ(editor->mediaItem()->title(), "Linked Song");
    EXPECT_EQ(editor->titleLabel()->text(), "Linked Song");
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(CVWebViewControllerDownloadTest, WithoutALengthTheBarStaysEmptyAndTheDownloadStillCompletes)
{
    const std::string song = songBytes("Chunked Song");
    auto response = fixtures::HTTPResponse::text(song, "audio/mpeg");
    response.chunked = true;
    response.stallAfter = song.size() / 2;
    server.route("/chunked/song.mp3", response);
    openSheetForLink("/chunked", "/chunked/song.mp3");

    makeToneAndHoldTheOverlay();
    ASSERT_FALSE(HasFatalFailure());
    // Half the body has arrived (in the download's scratch file) and the bar has not moved.
    ASSERT_TRUE(fixtures::waitForWeb([&] {
        const auto scratch = scratchFiles();
        return scratch.size() == 1 && fs::file_size(scratch[0]) == song.size() / 2;
    }));
    driver->advance(0.1);
    EXPECT_EQ(overlay->progress(), 0.0f);
    EXPECT_TRUE(overlay->isShown());

    server.release("/chunked/song.mp3");
    ASSERT_TRUE(waitUntilOverlayHidden());
    EXPECT_EQ(overlay->progress(), 0.0f) << "empty until it hid";
    EXPECT_EQ(readHostFile(downloads() / "song.mp3"), song);
    EXPECT_EQ(posted.size(), 1u);
    auto editor = waitForEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mediaItem()->title(), "Chunked Song");
}

TEST_F(CVWebViewControllerDownloadTest, ANotFoundAnswerKeepsItsBodyLogsTheErrorAndPostsNothing)
{
    server.route("/missing/start.html", page("start"));
    openBrowserAt("/missing/start.html");
    browser->setString(url("/missing/gone.mp3"));
    browser->setDownloadURL(ns::URL::URLWithString(url("/missing/gone.mp3")));
    browser->setDownloadMimeType("audio/mpeg");
    browser->showMenuForVideo(true);

    makeTone();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntilOverlayHidden());
    EXPECT_EQ(readHostFile(downloads() / "gone.mp3"), "Not Found\n") << "the error page's body stays";
    EXPECT_TRUE(driver->logContains("Error: Error Domain=NSURLErrorDomain Code=-1011"));
    EXPECT_TRUE(posted.empty());
    driver->advance(kTransition);
    EXPECT_EQ(driver->topScreen(), browser) << "the browser stays on its page";
    EXPECT_FALSE(driver->visibleAlert());
}

TEST_F(CVWebViewControllerDownloadTest, AClosedPortFailsBeforeAnyResponseAndLeavesTheFolderUntouched)
{
    fixtures::ClosedPort closed;
    server.route("/closed/start.html", page("start"));
    addTextFile("/var/mobile/Downloads/song.mp3", "kept");
    openBrowserAt("/closed/start.html");
    const auto before = filesUnder(downloads());
    browser->setString(closed.URLForPath("/song.mp3"));
    browser->setDownloadURL(ns::URL::URLWithString(closed.URLForPath("/song.mp3")));
    browser->setDownloadMimeType("audio/mpeg");
    browser->showMenuForVideo(true);

    makeTone();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntilOverlayHidden());
    EXPECT_TRUE(driver->logContains("Error: Error Domain=NSURLErrorDomain Code=-1004"));
    EXPECT_EQ(filesUnder(downloads()), before);
    EXPECT_EQ(readHostFile(downloads() / "song.mp3"), "kept");
    EXPECT_TRUE(posted.empty());
}

TEST_F(CVWebViewControllerDownloadTest, AStalledServerEndsInAFailureWithinTheTimeOut)
{
    net::DownloadOperation::setDefaultTimeouts({ 2.0, 0.5 });
    auto response = fixtures::HTTPResponse::generated(64 * 1024, "audio/mpeg");
    response.stallAfter = 1000;
    server.route("/stall/song.mp3", response);
    openSheetForLink("/stall", "/stall/song.mp3");

    makeTone();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntilOverlayHidden()) << "a dead server does not hang the download";
    EXPECT_TRUE(driver->logContains("Error: Error Domain=NSURLErrorDomain Code=-1001"));
    EXPECT_EQ(fs::file_size(downloads() / "song.mp3"), 1000u) << "what arrived stays";
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(scratchFiles().empty());
}

TEST_F(CVWebViewControllerDownloadTest, WhateverItsEscapesHoldTheFileStaysDirectlyInTheDownloadsFolder)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // No route: each answers 404, whose body is written under the name all the same.
    const Case cases[] = {
        { "/unsafe/..%2F..%2Fx", "x.mp3" },
        { "/unsafe/%2e%2e", "127.0.0.1" },
        { "/unsafe/a%00b", "a_b.mp3" },
    };
    server.route("/unsafe/start.html", page("start"));
    openBrowserAt("/unsafe/start.html");
    const auto before = filesUnder(root());

    std::set<std::string> expected = before;
    for (const auto& c : cases) {
        browser->setString(url(c.path));
        browser->setDownloadURL(ns::URL::URLWithString(url(c.path)));
        browser->setDownloadMimeType("audio/mpeg");
        browser->showMenuForVideo(true);
        makeTone();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntilOverlayHidden()) << c.path;
        EXPECT_EQ(readHostFile(downloads() / c.expected), "Not Found\n") << c.path;
        expected.insert(fs::relative(downloads() / c.expected, root()).string());
    }
    EXPECT_EQ(filesUnder(root()), expected) << "nothing written anywhere else";
}

}
