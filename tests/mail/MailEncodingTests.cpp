/*
 * Checks the header helpers: splitting typed address lists, normalising addresses, encoding
 * non-ASCII text as UTF-8 base64 encoded words, and folding long header lines. Most results are
 * parsed back with the MIME parser and decoded, so each test proves a round trip as well as a
 * format. The line-length tests use values of 1200 characters, far over one line, to force folding
 * or encoding.
 */
#include <gtest/gtest.h>

#include "mail/MimeMessage.h"
#include "platform/mail/MailEncoding.h"

using namespace mf;

namespace {

TEST(MailEncodingTest, AddressListsSplitOutsideQuotesAndAngleBrackets)
{
    struct Case {
        const char* typed;
        std::vector<std::string> addresses;
    };
    // Commas and semicolons both separate, empty pieces are dropped, and separators inside double
    // quotes (even after an escaped quote) or angle brackets never split.
    const Case cases[] = {
        { "", {} },
        { " , ;", {} },
        { "a@x.org", { "a@x.org" } },
        { "a@x.org, b@y.org;c@z.org", { "a@x.org", "b@y.org", "c@z.org" } },
        { "\"Doe, Jane\" <jane@x.org>, bob@y.org", { "\"Doe, Jane\" <jane@x.org>", "bob@y.org" } },
        { "\"A \\\" ; B\" <ab@x.org>", { "\"A \\\" ; B\" <ab@x.org>" } },
        { "Odd <odd,one@x.org>", { "Odd <odd,one@x.org>" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailEncoding::splitAddressList(c.typed), c.addresses) << c.typed;
}

TEST(MailEncodingTest, AddressesKeepTheirFormWithNamesQuotedOrEncodedAsNeeded)
{
    struct Case {
        const char* address;
        const char* formatted;
    };
    // Whitespace is trimmed and collapsed, a lone bracketed address loses its brackets, a name
    // with specials is quoted with inner quotes escaped, and a non-ASCII name becomes an encoded
    // word.
    const Case cases[] = {
        { "a@x.org", "a@x.org" },
        { "  Jane Doe   <jane@x.org> ", "Jane Doe <jane@x.org>" },
        { "<jane@x.org>", "jane@x.org" },
        { "\"Doe, Jane\" <jane@x.org>", "\"Doe, Jane\" <jane@x.org>" },
        { "J. R. \"Bob\" Dobbs <bob@x.org>", "\"J. R. \\\"Bob\\\" Dobbs\" <bob@x.org>" },
        { "Zoë <zoe@x.org>", "=?UTF-8?B?Wm/Dqw==?= <zoe@x.org>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailEncoding::formatAddress(c.address), c.formatted) << c.address;
}

TEST(MailEncodingTest, EncodedWordsNeverSplitACharacter)
{
    // 20 three-byte characters: 60 bytes, more than one word holds.
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "♫";
    auto encoded = MailEncoding::encodeHeaderText(text);
    std::size_t words = 0;
    // Decodes each word's payload after its 10-character prefix; a byte count divisible by 3 means
    // no character was cut, and the 60 bytes must take exactly two words.
    for (std::size_t at = encoded.find("=?UTF-8?B?"); at != std::string::npos; at = encoded.find("=?UTF-8?B?", at + 1)) {
        auto end = encoded.find("?=", at + 10);
        auto bytes = MimeEntity::base64Decode(encoded.substr(at + 10, end - at - 10));
        EXPECT_EQ(bytes.size() % 3, 0u) << "a word holds whole characters";
        ++words;
    }
    EXPECT_EQ(words, 2u);
    EXPECT_EQ(MimeEntity::decodeWords(encoded), text);
    // Plain text containing =? would read back as an encoded word, so it is encoded; text without
    // it stays as it is.
    EXPECT_EQ(MailEncoding::encodeHeaderText("plain =? looks encoded").rfind("=?UTF-8?B?", 0), 0u);
    EXPECT_EQ(MailEncoding::encodeHeaderText("plain text"), "plain text");
}

TEST(MailEncodingTest, LongHeadersFoldAtSpaces)
{
    std::string value;
    // Thirty words, word0 to word29, about 200 characters, enough to need folding at 78.
    for (int i = 0; i < 30; ++i)
        value += (i ? " " : "") + std::string("word") + std::to_string(i);
    auto line = MailEncoding::headerLine("Subject", value);
    auto parsed = MimeEntity::parse(line + "\r\n");
    EXPECT_GT(parsed.rawHeaderLines.size(), 1u);
    for (const auto& raw : parsed.rawHeaderLines)
        EXPECT_LE(raw.size(), 78u);
    EXPECT_EQ(parsed.header("Subject"), value) << "unfolding gives the value back";
}

// Every line of a header as it goes out, CRLF not counted.
std::vector<std::string> linesOf(const std::string& header)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < header.size();) {
        auto end = header.find("\r\n", start);
        lines.push_back(header.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(MailEncodingTest, HeaderLinesStayWithinTheLimitOfRFC5322ForWordsOfAnyLength)
{
    // A 1200-character run has no space to fold at, so it must be encoded and split into words; a
    // 300-character word fits in one 998-character line and stays plain.
    const std::string run(1200, 'x');
    struct Case {
        const char* name;
        std::string subject;
        bool encoded;
    };
    const Case cases[] = {
        { "OneLongWord", run, true },
        { "ALongWordBetweenShortOnes", "Tones: " + run + " enjoy", true },
        { "AWordThatFitsALineStaysAsItIs", "See " + std::string(300, 'y') + " here", false },
    };
    for (const auto& c : cases) {
        auto value = MailEncoding::encodeHeaderText(c.subject);
        EXPECT_EQ(value.rfind("=?UTF-8?B?", 0) == 0, c.encoded) << c.name;
        auto header = MailEncoding::headerLine("Subject", value);
        for (const auto& line : linesOf(header))
            EXPECT_LE(line.size(), 998u) << c.name;
        // A trailing CRLF ends the header for the parser; decoding then must give back the exact
        // subject.
        EXPECT_EQ(MimeEntity::decodeWords(*MimeEntity::parse(header + "\r\n").header("Subject")), c.subject) << c.name;
    }
}

TEST(MailEncodingTest, AnAddressWhoseNameHasNoSpacesIsEncodedAndFoldedWithinTheLimit)
{
    // Two names longer than a line with no spaces, one a single run and one dotted; both can only
    // fit by being encoded and folded.
    const std::string plain(1200, 'n');
    std::string dotted;
    while (dotted.size() < 1200)
        dotted += "J.R.";
    for (const auto& name : { plain, dotted }) {
        auto formatted = MailEncoding::formatAddress(name + " <friend@example.org>");
        auto header = MailEncoding::headerLine("To", formatted + ", other@example.org");
        for (const auto& line : linesOf(header))
            EXPECT_LE(line.size(), 998u);
        EXPECT_EQ(MimeEntity::decodeWords(*MimeEntity::parse(header + "\r\n").header("To")),
            name + " <friend@example.org>, other@example.org");
    }
}

TEST(MailEncodingTest, AFirstWordTooLongForTheHeadersOwnLineGoesOnTheNext)
{
    // 1 + 980 + 12 + 1 = 994 characters: the address alone fits under 998, but not after the 6
    // characters of "From: ", so it must start on a continuation line.
    const std::string address = "<" + std::string(980, 'a') + "@example.org>"; // 994 characters
    auto header = MailEncoding::headerLine("From", address);
    for (const auto& line : linesOf(header))
        EXPECT_LE(line.size(), 998u);
    // The parsed value keeps the folding space in front of the address.
    EXPECT_EQ(MimeEntity::parse(header + "\r\n").header("From"), " " + address) << "unfolded, with the folding space";
    EXPECT_FALSE(MailEncoding::isAddressTooLong(std::string(980, 'a') + "@example.org"));
    // An address is too long when the address itself cannot fit a line; a long display name is
    // not, since it can be encoded and folded.
    EXPECT_TRUE(MailEncoding::isAddressTooLong(std::string(1000, 'a') + "@example.org"));
    EXPECT_TRUE(MailEncoding::isAddressTooLong("Name <" + std::string(1000, 'a') + "@example.org>"));
    EXPECT_FALSE(MailEncoding::isAddressTooLong(std::string(1200, 'n') + " <a@example.org>")) << "a name can be encoded";
}

}
