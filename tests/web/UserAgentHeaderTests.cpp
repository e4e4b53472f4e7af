/*
 * Checks isValid, which accepts only product tokens and parenthesised comments separated by
 * blanks; comments may nest and hold backslash-escaped parentheses and tabs. Also checks
 * engineForm, which passes valid text unchanged and otherwise sends the encoded-agent prefix
 * followed by the lowercase hex of each byte.
 */
#include "platform/web/UserAgentHeader.h"

#include <gtest/gtest.h>

namespace {

using namespace web::UserAgentHeader;

TEST(UserAgentHeaderTests, OnlyProductsAndCommentsApartByBlanksAreAHeaderValue)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        { "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 "
          "Safari/605.1.15",
            true },
        { "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_8_3) AppleWebKit/537.31 (KHTML, like Gecko) "
          "Chrome/26.0.1410.5 Safari/537.31 ReelPocket",
            true },
        { "Own/2.0", true },
        { "A (nested (comment) with \\) quoted)", true },
        { "A ReelPocket and udid:[E621E1F8-C36C-495A-93FC-0C247A3E6E5F]", false },
        { "", false },
        { " Leading/1", false },
        { "Trailing/1 ", false },
        { "Slash/", false },
        { "A (unclosed", false },
        { "A\r\nInjected: header", false },
        { "A (tab\tinside)", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValid(c.text), c.valid) << '"' << c.text << '"';
}

TEST(UserAgentHeaderTests, AnyOtherTextTravelsAsItsBytesInHexadecimal)
{
    EXPECT_EQ(engineForm("Own/2.0"), "Own/2.0");
    // The five bytes of a:[b] become ten hex digits, and encoded handles non-ASCII bytes the same
    // way.
    EXPECT_EQ(engineForm("a:[b]"), "CorvchimeEncodedAgent/613a5b625d");
    EXPECT_EQ(encoded("\xC3\xA9"), "CorvchimeEncodedAgent/c3a9");
    EXPECT_TRUE(isValid(engineForm("A ReelPocket and udid:[X]")))
        << "the encoded form is itself a header value";
}

}
