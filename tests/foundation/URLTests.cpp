/*
 * Checks URL building and parsing. File URLs are built from paths with percent-encoding, and
 * folders found under the fixture's device root get a trailing slash. Text is parsed strictly into
 * scheme, host, port, path, query and fragment. Also covered are path appending, equality on the
 * text and the standalone percent-encoding helpers. The path accessors decode, while query and
 * fragment come back as written.
 */
#include "support/DeviceRootFixture.h"

#include "platform/foundation/URL.h"

namespace {

using ns::URL;

class URLTests : public DeviceRootFixture { };

TEST_F(URLTests, FileURLsArePercentEncoded)
{
    struct Case {
        const char* path;
        const char* absolute;
    };
    // Bytes outside the path set are escaped one byte at a time, so é becomes its two UTF-8 bytes
    // %C3%A9, while "/" is kept. A relative path is placed under the root.
    const Case cases[] = {
        { "/var/mobile/Downloads/a b.mp3", "file:///var/mobile/Downloads/a%20b.mp3" },
        { "/Library/Ringtones/Artist - Title.m4r", "file:///Library/Ringtones/Artist%20-%20Title.m4r" },
        { "/tmp/100%#?;.m4a", "file:///tmp/100%25%23%3F%3B.m4a" },
        { "/Music/Café.mp3", "file:///Music/Caf%C3%A9.mp3" },
        { "/tmp/folder/", "file:///tmp/folder/" },
        { "relative.mp3", "file:///relative.mp3" },
    };
    for (const auto& c : cases) {
        auto url = URL::fileURLWithPath(c.path);
        EXPECT_EQ(url.absoluteString(), c.absolute) << c.path;
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(url.host(), std::nullopt);
    }
}

TEST_F(URLTests, FileURLOfAPathGivesThePathBackDecoded)
{
    auto url = URL::fileURLWithPath("/var/mobile/Downloads/Ünï cødé.mp3");
    EXPECT_EQ(url.path(), "/var/mobile/Downloads/Ünï cødé.mp3");
    EXPECT_EQ(url.lastPathComponent(), "Ünï cødé.mp3");
    EXPECT_EQ(url.pathExtension(), "mp3");
}

TEST_F(URLTests, AFileURLGivesTheBytesOfANameThatIsNotUTF8BackAndAWebURLKeepsItsEscapes)
{
    const std::string latin1 = "/Library/Ringtones/Caf\xE9 - Chanson.m4r";
    auto file = URL::fileURLWithPath(latin1);
    // The byte \xE9 on its own is not valid UTF-8, yet a file URL escapes it and path() hands the
    // raw byte back. A web URL whose path cannot be decoded to UTF-8 returns the path still
    // escaped instead.
    EXPECT_EQ(file.absoluteString(), "file:///Library/Ringtones/Caf%E9%20-%20Chanson.m4r");
    EXPECT_EQ(file.path(), latin1);
    EXPECT_EQ(file.lastPathComponent(), "Caf\xE9 - Chanson.m4r");
    EXPECT_EQ(URL::URLWithString("http://example.com/caf%E9.mp3")->path(), "/caf%E9.mp3");
}

TEST_F(URLTests, AFolderOnTheDeviceGetsATrailingSlash)
{
    // makeFolder and writeFile create entries under the fixture's device root, and fileURLWithPath
    // checks there whether to add the slash. Passing true forces the slash for a path that does
    // not exist, and path() drops the slash again.
    makeFolder("/var/mobile/Downloads");
    writeFile("/var/mobile/Downloads/a.mp3", "x");
    EXPECT_EQ(URL::fileURLWithPath("/var/mobile/Downloads").absoluteString(), "file:///var/mobile/Downloads/");
    EXPECT_EQ(URL::fileURLWithPath("/var/mobile/Downloads/a.mp3").absoluteString(), "file:///var/mobile/Downloads/a.mp3");
    EXPECT_EQ(URL::fileURLWithPath("/var/mobile/Downloads").path(), "/var/mobile/Downloads");
    EXPECT_EQ(URL::fileURLWithPath("/not/there", true).absoluteString(), "file:///not/there/");
}

TEST_F(URLTests, StrictConversionRefusesTextsAURLCannotHold)
{
    // These are refused: empty text, raw spaces, tabs, quotes, angle brackets, pipes, backslashes
    // and braces, a truncated or non-hex escape, raw non-ASCII bytes, a second "#", a port
    // containing letters and an unclosed IPv6 bracket.
    const char* refused[] = {
        "",
        "http://example.com/a b.mp3",
        "http://example.com/a%20b%2",
        "http://example.com/%zz",
        "http://example.com/caf\xc3\xa9",
        "http://example.com/\"quoted\"",
        "http://example.com/<tag>",
        "http://example.com/a|b",
        "http://example.com/a\\b",
        "http://example.com/a{b}",
        "http://example.com/a#b#c",
        "http://example.com:80a/",
        "http://[::1/",
        "http://example.com/\t",
    };
    for (const char* text : refused)
        EXPECT_EQ(URL::URLWithString(text), std::nullopt) << text;
}

TEST_F(URLTests, StrictConversionReadsTheParts)
{
    // The host keeps its capitals and absoluteString returns the text unchanged. Only the path and
    // its last component are decoded, so "%2F" stays escaped in the query.
    auto url = URL::URLWithString("https://user:pw@Example.com:8443/media/a%20b.mp4?x=1&y=%2F#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "https://user:pw@Example.com:8443/media/a%20b.mp4?x=1&y=%2F#frag");
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/media/a b.mp4");
    EXPECT_EQ(url->query(), "x=1&y=%2F");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->lastPathComponent(), "a b.mp4");
    EXPECT_EQ(url->pathExtension(), "mp4");
    EXPECT_FALSE(url->isFileURL());
}

TEST_F(URLTests, PartsOfLessCommonForms)
{
    struct Case {
        const char* text;
        std::optional<std::string> scheme;
        std::optional<std::string> host;
        std::optional<int> port;
        std::string path;
        std::optional<std::string> query;
    };
    // A missing path reads as "", and a trailing slash is trimmed unless "/" stands alone. The
    // IPv6 host loses its brackets, and a bare "?" gives an empty query rather than none. Text
    // without a scheme is all path, and brackets are allowed inside a query.
    const Case cases[] = {
        { "http://example.com", "http", "example.com", std::nullopt, "", std::nullopt },
        { "http://example.com/", "http", "example.com", std::nullopt, "/", std::nullopt },
        { "http://example.com/dir/", "http", "example.com", std::nullopt, "/dir", std::nullopt },
        { "http://[::1]:8080/x", "http", "::1", 8080, "/x", std::nullopt },
        { "http://127.0.0.1:0/?", "http", "127.0.0.1", 0, "/", "" },
        { "www.example.com/a", std::nullopt, std::nullopt, std::nullopt, "www.example.com/a", std::nullopt },
        { "mailto:someone@example.com", "mailto", std::nullopt, std::nullopt, "someone@example.com", std::nullopt },
        { "http://example.com/list?a[]=1", "http", "example.com", std::nullopt, "/list", "a[]=1" },
        { "FILE:///tmp/x", "FILE", std::nullopt, std::nullopt, "/tmp/x", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::URLWithString(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
    }
    // The scheme keeps its capitals, but the file check ignores case.
    EXPECT_TRUE(URL::URLWithString("FILE:///tmp/x")->isFileURL());
}

TEST_F(URLTests, AppendingAComponentEncodesItAndKeepsTheQuery)
{
    auto base = URL::URLWithString("http://example.com/media?x=1");
    ASSERT_TRUE(base);
    // The component is escaped, "#" included, and inserted before the query. A URL with no path
    // gains a slash between the host and the component.
    auto url = base->URLByAppendingPathComponent("a b#.mp3");
    EXPECT_EQ(url.absoluteString(), "http://example.com/media/a%20b%23.mp3?x=1");
    EXPECT_EQ(url.lastPathComponent(), "a b#.mp3");

    EXPECT_EQ(URL::URLWithString("http://example.com")->URLByAppendingPathComponent("x").absoluteString(), "http://example.com/x");
    EXPECT_EQ(URL::fileURLWithPath("/var/mobile/Downloads", true).URLByAppendingPathComponent("song.mp3"),
        URL::fileURLWithPath("/var/mobile/Downloads/song.mp3"));
}

TEST_F(URLTests, EqualityIsOnTheText)
{
    // Equality compares the stored text, so a trailing slash or the case of a hex digit makes two
    // URLs differ.
    EXPECT_EQ(URL::URLWithString("http://a/b"), URL::URLWithString("http://a/b"));
    EXPECT_NE(URL::URLWithString("http://a/b"), URL::URLWithString("http://a/b/"));
    EXPECT_NE(URL::URLWithString("http://a/b%20c"), URL::URLWithString("http://a/b%20C"));
}

TEST(PercentEncodingTests, DecodingGivesNothingForBadEscapesOrBytes)
{
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    };
    // Hex digits may be either case and decoding runs only once. A result that is not valid UTF-8
    // gives nothing.
    const Case cases[] = {
        { "http://example.com/a%20b.mp3", "http://example.com/a b.mp3" },
        { "%41%62c", "Abc" },
        { "caf%C3%A9", "café" },
        { "caf%c3%a9", "café" },
        { "plain", "plain" },
        { "", "" },
        { "100%", std::nullopt },
        { "%4", std::nullopt },
        { "%zz", std::nullopt },
        { "%E9", std::nullopt }, // a lone byte above 127
        { "%C3", std::nullopt }, // truncated sequence
        { "%C0%AF", std::nullopt }, // overlong form
        { "%2541", "%41" }, // decoded once only
    };
    for (const auto& c : cases)
        EXPECT_EQ(ns::stringByRemovingPercentEncoding(c.text), c.decoded) << c.text;
}

TEST(PercentEncodingTests, EncodingEscapesEveryByteOutsideTheAllowedSet)
{
    EXPECT_EQ(ns::stringByAddingPercentEncodingWithAllowedCharacters("a b/c?d", ns::kURLPathAllowedCharacters), "a%20b/c%3Fd");
    EXPECT_EQ(ns::stringByAddingPercentEncodingWithAllowedCharacters("a b/c?d", ns::kURLQueryAllowedCharacters), "a%20b/c?d");
    EXPECT_EQ(ns::stringByAddingPercentEncodingWithAllowedCharacters("é", ns::kURLPathAllowedCharacters), "%C3%A9");
    // An empty allowed set escapes every byte, so each sample must decode back unchanged, "%" and
    // multibyte letters included.
    for (const char* text : { "a b", "100%", "ünï/cødé?#", "" }) {
        auto encoded = ns::stringByAddingPercentEncodingWithAllowedCharacters(text, "");
        EXPECT_EQ(ns::stringByRemovingPercentEncoding(encoded), text);
    }
}

}
