/*
 * Drives the browser controller against the fixture's local HTTP server, with the lecture-site and
 * video-host rule settings registered as user defaults that point at that server. The first test
 * follows a lecture play page from its address match, through the stream link cut out of its HTML
 * and the media sheet, to the Make Tone download that opens the editor. The other two follow the
 * video-host rule: a refused ".mp4" load is retried as ".mp4.php", and a retry that leads back to
 * the first address does not start a second retry.
 */
#include "BrowserFixture.h"
#include "BrowserVC/SiteRules.h"
#include "Editor/CHMMakerViewController.h"
#include "Media/CVMediaItem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The browser's rules for the lecture site and the video host, with both sites pointed at the
// test's own server.
class CVWebViewControllerSiteRulesTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // Stop when the base fixture skipped or failed fatally, since the settings below are built
        // from its server's port.
        if (IsSkipped() || HasFatalFailure())
            return;
        host = "127.0.0.1:" + std::to_string(server.port());
        // These are registered defaults, which SiteRuleSettings::current() prefers over its
        // built-in values. The play folder "Lectures" makes "/Lectures/Play/..." a play page, and
        // the video-host label and address are set for the local server that the retry tests load
        // from.
        ns::UserDefaults::standard().registerDefaults({
            { std::string(SiteRuleSettings::kLectureSiteHostKey), ns::Value(host) },
            { std::string(SiteRuleSettings::kLecturePlayFolderKey), ns::Value("Lectures") },
            { std::string(SiteRuleSettings::kStreamServerHostKey), ns::Value(host) },
            { std::string(SiteRuleSettings::kVideoHostLabelKey), ns::Value("127.") },
            { std::string(SiteRuleSettings::kVideoHostAddressKey), ns::Value("127.0.0.1") },
        });
    }

    // Media sheets on the screen, one over another.
    std::size_t sheetsShown() const
    {
        std::size_t count = 0;
        // A retried load can stack a second sheet over the first, so this counts each visible
        // sheet among the window's subviews rather than asking only for the top one.
        for (const auto& view : driver->window()->subviews()) {
            auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(view);
            count += sheet && sheet->isVisible() ? 1 : 0;
        }
        return count;
    }

    std::string host;
};

TEST_F(CVWebViewControllerSiteRulesTest, APlayPageOffersItsStreamLinkAndMakeToneDownloadsItUnderItsBareName)
{
    const std::string link = "http://" + host + "/SmoothStreaming/talk7/audio?format=mp3&site=" + host;
    // The page writes the link with a plain "&"; the page's HTML as read back has "&amp;".
    const std::string video = "<a href='" + link + "'>the stream</a>";
    // The catalog page carries the same link, but its path is not the play folder followed by
    // "Play", so it must open no sheet.
    server.route("/lectures/catalog.html", page(video));
    // The site's server reads paths in any case.
    server.route("/Lectures/Play/talk7", page("<p>Talk 7</p>" + video));
    // This upper-case spelling is the address the test enters below.
    server.route("/LECTURES/PLAY/talk7", page("<p>Talk 7</p>" + video));
    // Here the address matches the rule but the page has no link, so no sheet opens.
    server.route("/Lectures/Play/empty", page("<p>No stream here</p>"));
    // The title and artist written into the tone are what the editor later reads back from the
    // downloaded file.
    fixtures::ToneSpec spec;
    spec.title = "Talk Seven";
    spec.artist = "Lecturer";
    const fs::path served = root() / "served.mp3";
    ASSERT_TRUE(fixtures::makeTone(served, spec));
    // The served body is the tone file's own bytes, so the download is a real MP3.
    std::ifstream in(served, std::ios::binary);
    const std::string song(std::istreambuf_iterator<char>(in), {});
    server.route("/SmoothStreaming/talk7/audio", fixtures::HTTPResponse::text(song, "audio/mpeg"));

    openBrowserAt("/lectures/catalog.html");
    // A short advance gives the finished load time to run the site rule before the sheet is
    // checked.
    driver->advance(0.1);
    EXPECT_FALSE(driver->visibleSheet()) << "not a play page";

    ASSERT_TRUE(enterAddress(url("/Lectures/Play/empty")));
    ASSERT_TRUE(waitUntilShown("/Lectures/Play/empty"));
    driver->advance(0.1);
    EXPECT_FALSE(driver->visibleSheet()) << "a play page without a link";

    // The page key matches whatever the case of the address.
    ASSERT_TRUE(enterAddress(url("/LECTURES/PLAY/talk7")));
    ASSERT_TRUE(waitForSheet());
    // The link with a plain "&", so the "&amp;" in the page's HTML has been undone.
    EXPECT_EQ(browser->string(), link);
    // The play page arrived as an ordinary page, so the download fields stay empty until a media
    // response sets them.
    EXPECT_FALSE(browser->downloadURL()) << "left as the page's own decision left it";

    ASSERT_TRUE(driver->chooseSheetButton("Make Tone"));
    std::shared_ptr<CHMMakerViewController> editor;
    // Each polling round advances the driver so that the download can finish and the editor screen
    // can be pushed.
    ASSERT_TRUE(fixtures::waitForWeb([&] {
        driver->advance(0.1);
        editor = driver->topScreenAs<CHMMakerViewController>();
        return editor != nullptr;
    }));
    auto request = server.lastRequest("/SmoothStreaming/talk7/audio");
    ASSERT_TRUE(request);
    // The request keeps the whole query, including the "site=" key.
    EXPECT_EQ(request->target, "/SmoothStreaming/talk7/audio?format=mp3&site=" + host);
    // Named from the address with the type "Unknow": no extension added.
    EXPECT_EQ(editor->mediaItem()->assetURL(), ns::URL::fileURLWithPath("/var/mobile/Downloads/audio"));
    EXPECT_TRUE(fs::exists(hostPath("/var/mobile/Downloads/audio")));
    EXPECT_EQ(editor->mediaItem()->title(), "Talk Seven");
}

TEST_F(CVWebViewControllerSiteRulesTest, AFailedMP4LoadOfTheVideoHostIsRetriedOnceAsMP4PHP)
{
    server.route("/v/start.html", page("start"));
    // Both answers say "video/mp4". Only the first answer comes from an address that the retry
    // rule matches.
    server.route("/v/clip.mp4", fixtures::HTTPResponse::text("not really a video", "video/mp4"));
    server.route("/v/clip.mp4.php", fixtures::HTTPResponse::text("not really a video", "video/mp4"));
    openBrowserAt("/v/start.html");

    ASSERT_TRUE(enterAddress(url("/v/clip.mp4")));
    // Waiting for both the retry's request and two stacked sheets ensures that both responses have
    // been handled.
    ASSERT_TRUE(fixtures::waitForWeb(
        [&] { return server.requestCount("/v/clip.mp4.php") > 0 && sheetsShown() == 2; }));
    // The refused ".mp4" response opened a sheet; its retry's response a second one over it.
    EXPECT_EQ(browser->downloadURL(), ns::URL::URLWithString(url("/v/clip.mp4.php")));
    EXPECT_EQ(browser->string(), url("/v/clip.mp4.php"));
    EXPECT_EQ(addressBarText(), url("/v/clip.mp4.php"));
    // The condition never holds, so this only lets half a second pass, long enough for any further
    // request to show in the counts below.
    runUntil([] { return false; }, 0.5);
    EXPECT_EQ(server.requestCount("/v/clip.mp4"), 1u);
    EXPECT_EQ(server.requestCount("/v/clip.mp4.php"), 1u) << "the retry's own failure does not match";
    EXPECT_EQ(sheetsShown(), 2u);
}

TEST_F(CVWebViewControllerSiteRulesTest, AnAddressIsRetriedOnlyOnceEvenWhenItsRetryLeadsBackToIt)
{
    server.route("/loop/start.html", page("start"));
    server.route("/loop/clip.mp4", fixtures::HTTPResponse::text("not really a video", "video/mp4"));
    // The retry address redirects to the original ".mp4", so the original is requested a second
    // time.
    server.route("/loop/clip.mp4.php", fixtures::HTTPResponse::redirect("/loop/clip.mp4"));
    openBrowserAt("/loop/start.html");

    ASSERT_TRUE(enterAddress(url("/loop/clip.mp4")));
    // The second ".mp4" request shows that the redirect was followed.
    ASSERT_TRUE(fixtures::waitForWeb([&] { return server.requestCount("/loop/clip.mp4") >= 2; }));
    // A quiet second in which a second ".php" retry would have been requested.
    runUntil([] { return false; }, 1.0);
    EXPECT_EQ(server.requestCount("/loop/clip.mp4.php"), 1u);
    EXPECT_EQ(server.requestCount("/loop/clip.mp4"), 2u);
    // Two sheets, and no third one after the quiet second.
    EXPECT_EQ(sheetsShown(), 2u);
}

}
