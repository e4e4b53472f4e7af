/*
 * Unit tests for the site-rule functions on a fixed set of settings: cutting a substring between
 * two keys, recognising a lecture play page, extracting the stream link from page HTML, and
 * building the video-host retry address. Each case is printed when its check fails. A separate
 * fixture test checks that SiteRuleSettings::current() takes registered user defaults over its
 * built-in values, and that an empty value counts as unset. The fixture resets the user defaults
 * on both sides of each test, so registered values from one test cannot reach another.
 */
#include "BrowserVC/SiteRules.h"
#include "platform/foundation/UserDefaults.h"
#include "support/DeviceRootFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(SiteRulesTests, GetSubstringCutsFromTheFirstKeyThroughTheSecondKeyAfterIt)
{
    struct Case {
        std::optional<std::string> text;
        const char* first;
        const char* second;
        const char* expected;
    };
    // The result runs from the first occurrence of the first key through the end of the first
    // occurrence of the second key found at or after that point. For example, in "AxxAyyB" the
    // first key sits at 0 and "B" at 6, giving the whole string. A missing or empty key, an empty
    // text, or no text at all gives "".
    const Case cases[] = {
        { "xxAyyBzz", "A", "B", "AyyB" },
        { "xxAyyBzz", "B", "A", "" }, // the second key only before the first
        { std::nullopt, "A", "B", "" }, { "xxAyyBzz", "A", "Q", "" }, { "xxAyyBzz", "Q", "B", "" },
        { "xxAByy", "AB", "A", "A" }, // found at the start, inside the first key
        { "xxAyyBzzB", "A", "B", "AyyB" }, // the first occurrence after the start
        { "BxxAyyBzz", "A", "B", "AyyB" }, // an occurrence before the start is passed over
        { "AxxAyyB", "A", "B", "AxxAyyB" }, // from the first occurrence of the first key
        { "xxAyyBzz", "", "B", "" }, // an empty key never occurs
        { "xxAyyBzz", "A", "", "" }, { "", "A", "B", "" }, { "AB", "AB", "AB", "AB" },
        { "caf\u00e9 <\u00e9t\u00e9>", "<", ">", "<\u00e9t\u00e9>" },
        { "xxayyBzz", "A", "B", "" }, // case-sensitive
    };
    // A missing text prints as nil, so nullopt cases stay distinguishable from empty strings in a
    // failure message.
    for (const auto& c : cases)
        EXPECT_EQ(SiteRules::getSubstringFirstKeySecondKey(c.text, c.first, c.second), c.expected)
            << (c.text ? '"' + *c.text + '"' : "nil") << " " << c.first << " " << c.second;
}

SiteRuleSettings testSettings()
{
    // The fields in the order lecture site host, play folder, stream server host, video host
    // label, video host address and video host domain, which the cases below read as such.
    return { "lectures.test", "Mediasite", "stream.lectures.test", "cdn.", "203.0.113.9", "videos.test" };
}

TEST(SiteRulesTests, APlayPageIsTheLectureHostItsFolderAndPlayInAnyCase)
{
    const auto settings = testSettings();
    struct Case {
        const char* address;
        bool expected;
    };
    const Case cases[] = {
        { "http://lectures.test/Mediasite/Play/abc123", true },
        { "https://LECTURES.TEST/MEDIASITE/PLAY/abc123?x=1", true },
        { "http://www.lectures.test/mediasite/play/", true },
        { "http://lectures.test/Mediasite/Catalog/abc123", false },
        { "http://lectures.test/Other/Play/abc123", false },
        { "http://lectures.test/Mediasite/Play", false },
        { "http://elsewhere.test/Mediasite/Play/abc", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteRules::isLecturePlayPage(c.address, settings), c.expected) << c.address;
}

TEST(SiteRulesTests, TheStreamLinkIsCutOutOfThePageWithAmpersandsUndone)
{
    const auto settings = testSettings();
    struct Case {
        std::optional<std::string> html;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { "<html><video src=\"http://stream.lectures.test/SmoothStreaming/7/a.ism?f=mp3&amp;t=1&amp;"
          "site=lectures.test\"></video></html>",
            "http://stream.lectures.test/SmoothStreaming/7/a.ism?f=mp3&t=1&site=lectures.test" },
        // Only up to the end key: what follows it in the attribute is not part of the link.
        { "<a href='http://stream.lectures.test/SmoothStreaming/x?site=lectures.test&amp;more'>",
            "http://stream.lectures.test/SmoothStreaming/x?site=lectures.test" },
        // Spaces stay in the link (which then gives no URL).
        { "http://stream.lectures.test/SmoothStreaming/a b?site=lectures.test",
            "http://stream.lectures.test/SmoothStreaming/a b?site=lectures.test" },
        { "<html><body>no link here</body></html>", std::nullopt },
        { "http://stream.lectures.test/SmoothStreaming/x?site=elsewhere", std::nullopt }, // no end key
        { "site=lectures.test http://stream.lectures.test/SmoothStreaming/x", std::nullopt }, // end key first
        { "https://stream.lectures.test/SmoothStreaming/x?site=lectures.test", std::nullopt }, // only http
        { "HTTP://STREAM.LECTURES.TEST/SMOOTHSTREAMING/x?site=lectures.test", std::nullopt }, // exact case
        { std::nullopt, std::nullopt },
    };
    // Prints the HTML, or nil when there is none.
    for (const auto& c : cases)
        EXPECT_EQ(SiteRules::lectureStreamLink(c.html, settings), c.expected) << c.html.value_or("nil");
}

TEST(SiteRulesTests, AVideoHostsMP4AddressIsRetriedAsMP4PHP)
{
    const auto settings = testSettings();
    struct Case {
        const char* address;
        std::optional<std::string> expected;
    };
    // Only an address ending in ".mp4" on the label plus the domain, or on the label plus the
    // address, matches. Each ".mp4" in it gains ".php", as the third case shows with two
    // replacements. Only the label is compared in any case.
    const Case cases[] = {
        { "http://cdn.videos.test/v/clip.mp4", "http://cdn.videos.test/v/clip.mp4.php" },
        { "http://CDN.203.0.113.9/v/clip.mp4", "http://CDN.203.0.113.9/v/clip.mp4.php" }, // label in any case
        { "http://cdn.videos.test/a.mp4/clip.mp4", "http://cdn.videos.test/a.mp4.php/clip.mp4.php" },
        { "http://cdn.videos.test/v/clip.mp4?t=10", std::nullopt }, // ends in its query
        { "http://cdn.videos.test/v/clip.MP4", std::nullopt }, // the suffix is case-sensitive
        { "http://cdn.VIDEOS.test/v/clip.mp4", std::nullopt }, // so is the domain
        { "http://www.videos.test/v/clip.mp4", std::nullopt }, // no label
        { "http://cdn.elsewhere.test/v/clip.mp4", std::nullopt }, // neither address nor domain
        { "http://cdn.videos.test/v/clip.mp4.php", std::nullopt }, // a retried address never matches
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteRules::videoRetryAddress(c.address, settings), c.expected) << c.address;
}

// The base fixture's SetUp runs first. The user defaults are reset before and after each test, so
// registered values never carry over.
class SiteRuleSettingsTest : public DeviceRootFixture {
protected:
    void SetUp() override
    {
        DeviceRootFixture::SetUp();
        ns::UserDefaults::standard().reset();
    }
    void TearDown() override { ns::UserDefaults::standard().reset(); }
};

TEST_F(SiteRuleSettingsTest, BuiltInValuesGiveWayToTheUserDefaults)
{
    // With nothing registered, every field has its built-in value.
    const auto builtIn = SiteRuleSettings::current();
    EXPECT_EQ(builtIn.lectureSiteHost, SiteRuleSettings::kBuiltInLectureSiteHost);
    EXPECT_EQ(builtIn.lecturePlayFolder, SiteRuleSettings::kBuiltInLecturePlayFolder);
    EXPECT_EQ(builtIn.streamServerHost, SiteRuleSettings::kBuiltInStreamServerHost);
    EXPECT_EQ(builtIn.videoHostLabel, SiteRuleSettings::kBuiltInVideoHostLabel);
    EXPECT_EQ(builtIn.videoHostAddress, SiteRuleSettings::kBuiltInVideoHostAddress);
    EXPECT_EQ(builtIn.videoHostDomain, SiteRuleSettings::kBuiltInVideoHostDomain);

    ns::UserDefaults::standard().registerDefaults({
        { std::string(SiteRuleSettings::kLectureSiteHostKey), ns::Value("127.0.0.1:8080") },
        { std::string(SiteRuleSettings::kVideoHostAddressKey), ns::Value("127.0.0.1") },
        { std::string(SiteRuleSettings::kVideoHostDomainKey), ns::Value("") },
    });
    const auto set = SiteRuleSettings::current();
    EXPECT_EQ(set.lectureSiteHost, "127.0.0.1:8080");
    EXPECT_EQ(set.videoHostAddress, "127.0.0.1");
    // The empty string registered for the domain counts as unset, so the built-in domain stays.
    EXPECT_EQ(set.videoHostDomain, SiteRuleSettings::kBuiltInVideoHostDomain) << "an empty value is none";
    // A key that was not registered keeps its built-in value.
    EXPECT_EQ(set.lecturePlayFolder, SiteRuleSettings::kBuiltInLecturePlayFolder);
}

}
