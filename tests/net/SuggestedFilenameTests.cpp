#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/net/SuggestedFilename.h"
#include "platform/net/URLResponse.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

namespace SuggestedFilename = net::SuggestedFilename;

constexpr std::string_view kDownloads = "/var/mobile/Downloads";

struct Case {
    std::optional<std::string> url; // none: a response without a URL
    std::string MIMEType;
    std::string expected;
};

class SuggestedFilenameTable : public ::testing::TestWithParam<Case> { };

TEST_P(SuggestedFilenameTable, NamesOneFileInsideTheFolder)
{
    const Case& c = GetParam();
    std::optional<ns::URL> url;
    if (c.url) {
        url = ns::URL::URLWithString(*c.url);
        ASSERT_TRUE(url) << *c.url;
    }
    const auto response = net::URLResponse::initWithURLMIMETypeExpectedContentLengthTextEncodingName(
        url, c.MIMEType, -1, std::nullopt);
    const std::string name = response->suggestedFilename();
    EXPECT_EQ(name, c.expected);

    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_LE(name.size(), 255u);
    for (const char byte : name) {
        const auto u = static_cast<unsigned char>(byte);
        EXPECT_TRUE(u != '/' && u >= 0x20 && u != 0x7F) << "byte " << int(u) << " in " << name;
    }
    const auto path = ns::DeviceRoot::normalize(ns::stringByAppendingPathComponent(kDownloads, name));
    ASSERT_TRUE(path);
    EXPECT_EQ(ns::stringByDeletingLastPathComponent(*path), kDownloads) << "stays directly in the folder";
}

INSTANTIATE_TEST_SUITE_P(Names, SuggestedFilenameTable,
    ::testing::Values(
        // The last path component, with an extension for the type where it has none.
        Case { "http://example.com/music/song.mp3", "audio/mpeg", "song.mp3" },
        Case { "http://example.com/music/song", "audio/mpeg", "song.mp3" },
        Case { "http://example.com/music/song", "audio/mp3", "song.mp3" },
        Case { "http://example.com/music/song", "audio/MPEG; charset=binary", "song.mp3" },
        Case { "http://example.com/v/clip", "video/mp4", "clip.mp4" },
        Case { "http://example.com/get.php?id=7", "video/mp4", "get.php" },
        Case { "http://example.com/song.", "audio/mpeg", "song.mp3" },
        Case { "http://example.com/a/Some%20Song", "audio/mpeg", "Some Song.mp3" },
        Case { "http://example.com/caf%C3%A9", "audio/mpeg", "caf\u00e9.mp3" },
        // "Unknow" and other types without an extension add none.
        Case { "http://example.com/music/song", "Unknow", "song" },
        Case { "http://example.com/music/song", "application/octet-stream", "song" },
        // The host where the path is empty.
        Case { "http://example.com", "audio/mpeg", "example.com" },
        Case { "http://example.com/", "Unknow", "example.com" },
        Case { "http://media/", "audio/mpeg", "media.mp3" }, Case { std::nullopt, "Unknow", "Unknown" },
        Case { std::nullopt, "audio/mpeg", "Unknown.mp3" },
        // Whatever the escapes hold, the name stays one component of the folder.
        Case { "http://example.com/..%2F..%2Fx", "Unknow", "x" },
        Case { "http://example.com/dir/..%2F..%2F..%2Fetc%2Fpasswd", "audio/mpeg", "passwd.mp3" },
        Case { "http://example.com/%2e%2e", "audio/mpeg", "example.com" },
        Case { "http://example.com/%2E", "Unknow", "example.com" },
        Case { "http://example.com/a%00b", "Unknow", "a_b" },
        Case { "http://example.com/tab%09and%0Aline", "Unknow", "tab_and_line" },
        Case { "http://example.com/del%7Fc1%C2%85", "Unknow", "del_c1_" },
        Case { "http://example.com/%2e%2e%2f", "Unknow", "example.com" },
        Case { "http://example.com/a%2Fb", "Unknow", "b" },
        Case { "http://example.com/%FF%FE", "Unknow", "%FF%FE" }));

TEST(SuggestedFilename, ALongNameIsShortenedAndKeepsItsExtension)
{
    const std::string stem(300, 'a');
    auto url = ns::URL::URLWithString("http://example.com/" + stem);
    ASSERT_TRUE(url);
    const std::string name = SuggestedFilename::forURL(url, "audio/mpeg");
    EXPECT_EQ(name.size(), 255u);
    EXPECT_TRUE(name.ends_with("a.mp3"));

    // Never cut inside a character: 200 two-byte characters.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "%C3%A9";
    const std::string cut
        = SuggestedFilename::forURL(ns::URL::URLWithString("http://example.com/" + accents), "video/mp4");
    EXPECT_EQ(cut.size(), 254u) << "250 bytes of whole characters and \".mp4\"";
    EXPECT_TRUE(cut.ends_with("\u00e9.mp4"));
}

TEST(SuggestedFilename, TheExtensionTable)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        { "audio/mpeg", "mp3" },
        { "audio/mp3", "mp3" },
        { "audio/x-mpeg", "mp3" },
        { "video/mp4", "mp4" },
        { "audio/mp4", "m4a" },
        { "audio/x-m4a", "m4a" },
        { "audio/x-wav", "wav" },
        { " Video/MP4 ; codecs=avc1", "mp4" },
        { "text/html", "html" },
        { "Unknow", "" },
        { "", "" },
        { "application/octet-stream", "" },
    };
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(SuggestedFilename::extensionForMIMEType(type), extension) << type;
}

}
