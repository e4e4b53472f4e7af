#include "BrowserVC/URLUtilities.h"
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

namespace {

TEST(URLUtilitiesTests, AnAddressWithoutHTTPOrHTTPSAnywhereGetsHTTPInFront)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "example.com/songs/a.mp3", "http://example.com/songs/a.mp3" },
        { "https://example.com/", "https://example.com/" },
        { "http://example.com/", "http://example.com/" },
        { "HTTP://EXAMPLE.COM/", "http://HTTP://EXAMPLE.COM/" },
        { "ftp://example.com/a.mp3", "http://ftp://example.com/a.mp3" },
        { "example.com/go?to=http://other.example/", "example.com/go?to=http://other.example/" },
        { "xhttps:y", "xhttps:y" },
        { "http//example.com", "http://http//example.com" },
        { "", "http://" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ensureHasHTTPPrefix(c.text), c.expected) << '"' << c.text << '"';
}

TEST(URLUtilitiesTests, PercentEscapesAreDecodedAsUTF8OrNotAtAll)
{
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { "http://example.com/%41b", "http://example.com/Ab" },
        { "http://example.com/a%20b", "http://example.com/a b" },
        { "caf%C3%A9", "caf\xC3\xA9" },
        { "100%2541", "100%41" },
        { "no escapes", "no escapes" },
        { "lone%E9byte", std::nullopt },
        { "not%zzhex", std::nullopt },
        { "cut%4", std::nullopt },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeFromPercentEscapeString(c.text), c.expected) << '"' << c.text << '"';

    // A decoded blank is no longer a URL: such an address gives a request without one.
    EXPECT_FALSE(ns::URL::URLWithString(*decodeFromPercentEscapeString("http://example.com/a%20b")));
}

}
