/*
 * Builds MailMessage values, renders them to text and parses the result as MIME to check headers,
 * parts and line rules. toneMessage supplies a message with one 5000-byte attachment that each
 * test adjusts. sampleBytes gives repeatable, varying bytes to compare after base64 decoding. The
 * tests cover required headers and their formats, CRLF endings and base64 line lengths, non-ASCII
 * encoding, the 998-character line limit and line breaks inside header values. They also cover
 * HTML bodies, Bcc and Message-ID generation.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "mail/MimeMessage.h"
#include "platform/mail/MailMessage.h"

using namespace mf;

namespace {

// Computed from the index, so every call gives the same content and neighbouring bytes differ,
// unlike a run of zeros.
ns::Bytes sampleBytes(std::size_t size)
{
    ns::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 256);
    return bytes;
}

// "<hex.16 hex@domain>"
bool isMessageID(const std::string& id, const std::string& domain)
{
    std::string suffix = "@" + domain + ">";
    // Rejects IDs too short for the form, or missing the opening bracket or the @domain> ending,
    // before parsing the local part.
    if (id.size() < suffix.size() + 20 || id.front() != '<' || id.compare(id.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string local = id.substr(1, id.size() - suffix.size() - 1);
    auto dot = local.find('.');
    // The part after the first dot must be exactly 16 characters, and the part before it must not
    // be empty.
    if (dot == std::string::npos || dot == 0 || local.size() - dot - 1 != 16)
        return false;
    return local.substr(0, dot).find_first_not_of("0123456789abcdef") == std::string::npos
        && local.substr(dot + 1).find_first_not_of("0123456789abcdef") == std::string::npos;
}

MailMessage toneMessage()
{
    MailMessage message;
    message.from = "Corvchime <corvchime@localhost>";
    message.toRecipients = { "friend@example.org" };
    message.subject = "Check out these cool ringtones I got with Corvchime!";
    message.attachments.push_back({ ns::Data(sampleBytes(5000)), "audio/aac", "Band - Song.m4r" });
    return message;
}

TEST(MailMessageTest, TheMessageReadsBackWithItsHeadersBodyAndAttachment)
{
    auto message = toneMessage();
    message.ccRecipients = { "Ann Other <ann@example.org>", "bob@example.org" };
    message.body = "Here they are.\nEnjoy!";
    auto text = message.render();
    auto mail = MimeEntity::parse(text);

    EXPECT_EQ(mail.header("From"), "Corvchime <corvchime@localhost>");
    EXPECT_EQ(mail.header("To"), "friend@example.org");
    EXPECT_EQ(mail.header("Cc"), "Ann Other <ann@example.org>, bob@example.org");
    EXPECT_EQ(mail.header("Bcc"), std::nullopt);
    EXPECT_EQ(mail.header("Subject"), "Check out these cool ringtones I got with Corvchime!");
    EXPECT_EQ(mail.header("MIME-Version"), "1.0");
    // The Date header must parse completely as day name, date, time and numeric zone.
    std::tm date {};
    std::string dateText = mail.header("Date").value_or("");
    const char* end = strptime(dateText.c_str(), "%a, %d %b %Y %H:%M:%S %z", &date);
    EXPECT_TRUE(end && *end == '\0') << dateText;
    EXPECT_TRUE(isMessageID(*mail.header("Message-ID"), "localhost")) << *mail.header("Message-ID");
    EXPECT_EQ(mail.header("Content-Type")->rfind("multipart/mixed;", 0), 0u);
    auto boundary = mail.headerParameter("Content-Type", "boundary");
    ASSERT_TRUE(boundary.has_value());
    // The closing delimiter must appear with CRLF on both sides.
    EXPECT_NE(text.find("\r\n--" + *boundary + "--\r\n"), std::string::npos) << "the closing delimiter";

    ASSERT_EQ(mail.parts.size(), 2u);
    const auto& body = mail.parts[0];
    EXPECT_EQ(body.header("Content-Type"), "text/plain; charset=utf-8");
    // Body newlines come out as CRLF, with a CRLF added at the end.
    EXPECT_EQ(body.body, "Here they are.\r\nEnjoy!\r\n");

    const auto& attachment = mail.parts[1];
    EXPECT_EQ(attachment.header("Content-Type"), "audio/aac; name=\"Band - Song.m4r\"");
    EXPECT_EQ(attachment.header("Content-Disposition"), "attachment; filename=\"Band - Song.m4r\"");
    EXPECT_EQ(attachment.header("Content-Transfer-Encoding"), "base64");
    EXPECT_EQ(attachment.decodedBody(), sampleBytes(5000));
}

TEST(MailMessageTest, EveryLineEndsInCRLFAndBase64LinesHoldAtMost76Characters)
{
    auto message = toneMessage();
    message.attachments.push_back({ ns::Data(sampleBytes(1)), "application/octet-stream", "one.bin" });
    auto text = message.render();
    auto mail = MimeEntity::parse(text);
    // Every LF must follow a CR; the first bare LF stops the test.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r') << "a bare LF at " << at;

    // Part 1 is the 5000-byte attachment and part 2 the one-byte one.
    for (std::size_t index : { 1u, 2u }) {
        const auto& part = mail.parts.at(index);
        std::size_t lines = 0;
        for (std::size_t start = 0; start < part.body.size();) {
            auto end = part.body.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end - start, 76u);
            if (end + 2 < part.body.size()) {
                EXPECT_EQ(end - start, 76u) << "only the last line is short";
            }
            start = end + 2;
            ++lines;
        }
        // (5000 + 2) / 3 * 4 = 6668 base64 characters, and 6668 / 76 = 87 full lines plus a short
        // one of 56, so 88; one byte gives 4 characters on a single line.
        EXPECT_EQ(lines, index == 1 ? (5000 + 2) / 3 * 4 / 76 + 1 : 1u);
    }
    EXPECT_EQ(mail.parts[2].decodedBody(), sampleBytes(1));
}

TEST(MailMessageTest, TextsBeyondASCIIAreEncodedAndReadBackWhole)
{
    auto message = toneMessage();
    message.subject = "Klingeltöne für dich — ♫ aus Corvchime, über fünfzig Zeichen lang, wirklich!";
    message.toRecipients = { "Jürgen Groß <jg@example.de>" };
    message.body = "Grüße\nund Töne";
    message.attachments[0].fileName = "Björk - Jóga.m4r";
    auto text = message.render();
    auto mail = MimeEntity::parse(text);

    // Header lines must hold at most 78 characters and only ASCII bytes, so all non-ASCII text has
    // to be encoded.
    for (const auto& line : mail.rawHeaderLines) {
        EXPECT_LE(line.size(), 78u) << line;
        for (unsigned char c : line)
            ASSERT_LT(c, 0x80) << "header lines are ASCII: " << line;
    }
    EXPECT_EQ(MimeEntity::decodeWords(*mail.header("Subject")), message.subject);
    EXPECT_EQ(MimeEntity::decodeWords(*mail.header("To")), "Jürgen Groß <jg@example.de>");
    // A non-ASCII body is sent in base64.
    EXPECT_EQ(mail.parts[0].header("Content-Transfer-Encoding"), "base64");
    auto body = mail.parts[0].decodedBody();
    EXPECT_EQ(std::string(body.begin(), body.end()), "Grüße\nund Töne");
    EXPECT_EQ(mail.parts[1].headerParameter("Content-Disposition", "filename"), "Björk - Jóga.m4r");
    // A non-ASCII filename uses the percent-encoded UTF-8 parameter form, with spaces as %20.
    EXPECT_EQ(mail.parts[1].header("Content-Disposition"), "attachment; filename*=UTF-8''Bj%C3%B6rk%20-%20J%C3%B3ga.m4r");
}

TEST(MailMessageTest, NoLineOfTheMessagePassesTheLimitOfRFC5322)
{
    auto message = toneMessage();
    message.subject = std::string(1500, 's');
    message.toRecipients = { std::string(1200, 'n') + " <friend@example.org>", "other@example.org" };
    message.body = std::string(2000, 'b');
    auto text = message.render();
    // Every line of the rendered message, headers and body alike, must be at most 998 characters
    // before its CRLF.
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        ASSERT_LE(end - start, 998u) << text.substr(start, 60);
        start = end + 2;
    }
    auto mail = MimeEntity::parse(text);
    EXPECT_EQ(MimeEntity::decodeWords(*mail.header("Subject")), message.subject);
    EXPECT_EQ(MimeEntity::decodeWords(*mail.header("To")), message.toRecipients[0] + ", other@example.org");
    auto body = mail.parts[0].decodedBody();
    EXPECT_EQ(std::string(body.begin(), body.end()), message.body);
}

TEST(MailMessageTest, LineBreaksInHeaderValuesCannotAddHeaders)
{
    auto message = toneMessage();
    // Each value carries CR or LF followed by something shaped like a header; rendering must keep
    // it inside the value.
    message.subject = "Tones\r\nBcc: everyone@example.org";
    message.toRecipients = { "friend@example.org\nX-Injected: yes" };
    message.attachments[0].fileName = "a.m4r\"\r\nContent-Type: text/html";
    message.attachments[0].mimeType = "audio/aac\r\nX-Injected: yes";
    auto mail = MimeEntity::parse(message.render());

    EXPECT_EQ(mail.headerCount("Bcc"), 0u);
    EXPECT_EQ(mail.headerCount("X-Injected"), 0u);
    // The CRLF becomes one space, so the text stays in the subject.
    EXPECT_EQ(mail.header("Subject"), "Tones Bcc: everyone@example.org");
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[1].headerCount("Content-Type"), 1u);
    EXPECT_EQ(mail.parts[1].headerCount("X-Injected"), 0u);
    // A MIME type containing a line break is replaced with application/octet-stream.
    EXPECT_EQ(mail.parts[1].header("Content-Type")->rfind("application/octet-stream;", 0), 0u) << "a malformed MIME type";
    EXPECT_EQ(mail.parts[1].headerParameter("Content-Disposition", "filename"), "a.m4r\" Content-Type: text/html");
}

TEST(MailMessageTest, AnHTMLBodyGoesAsHTMLAndBccStaysForTheSendingAgent)
{
    auto message = toneMessage();
    message.body = "<p>Tones!</p>";
    message.bodyIsHTML = true;
    message.bccRecipients = { "archive@example.org" };
    auto mail = MimeEntity::parse(message.render());
    EXPECT_EQ(mail.parts[0].header("Content-Type"), "text/html; charset=utf-8");
    // Bcc is kept as a header in the written message.
    EXPECT_EQ(mail.header("Bcc"), "archive@example.org");
}

TEST(MailMessageTest, TheMessageIdTakesTheSendersDomain)
{
    EXPECT_TRUE(isMessageID(MailMessage::makeMessageID("Tones <me@tones.example>"), "tones.example"));
    // Two calls with the same sender give different IDs.
    EXPECT_NE(MailMessage::makeMessageID("me@x.example"), MailMessage::makeMessageID("me@x.example"));
    // A domain of over 900 characters is replaced by localhost.
    EXPECT_TRUE(isMessageID(MailMessage::makeMessageID("me@" + std::string(900, 'd') + ".example"), "localhost"))
        << "a domain too long for the header's line";
}

}
