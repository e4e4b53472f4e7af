#include "platform/mail/MailMessage.h"

#include <fmt/format.h>

#include "platform/mail/MailEncoding.h"

namespace mf {

namespace {

using namespace MailEncoding;

std::string addressList(const std::vector<std::string>& addresses)
{
    std::string list;
    for (const auto& address : addresses) {
        auto formatted = formatAddress(address);
        if (formatted.empty())
            continue;
        if (!list.empty())
            list += ", ";
        list += formatted;
    }
    return list;
}

// A MIME type as "type/subtype" of token characters; anything else is sent as octets.
std::string cleanMimeType(std::string_view mimeType)
{
    auto slash = mimeType.find('/');
    bool valid = slash != std::string_view::npos && slash > 0 && slash + 1 < mimeType.size();
    for (std::size_t i = 0; valid && i < mimeType.size(); ++i) {
        char c = mimeType[i];
        bool token = (c > 0x20 && c < 0x7f && std::string_view("()<>@,;:\\\"[]?=").find(c) == std::string_view::npos);
        valid = token && (c != '/' || i == slash);
    }
    return valid ? std::string(mimeType) : std::string("application/octet-stream");
}

bool isSevenBitText(std::string_view text)
{
    std::size_t lineLength = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte == 0)
            return false;
        lineLength = (c == '\n') ? 0 : lineLength + 1;
        if (lineLength > 998)
            return false;
    }
    return true;
}

// The text with every line ending (CR, LF or CRLF) as CRLF, ending with one.
std::string withCRLF(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)
        out += "\r\n";
    return out;
}

// Whether the boundary line could appear in the encoded parts (only 7-bit text can hold it).
bool clashes(const std::string& boundary, const std::string& bodyText)
{
    return bodyText.find(boundary) != std::string::npos;
}

}

std::string MailMessage::makeMessageID(const std::string& sender)
{
    std::string domain = stripLineBreaks(addressDomain(sender));
    // No real domain is longer than DNS allows; a longer one would not fit the header's line.
    constexpr std::size_t kLongestDomain = 253;
    if (domain.empty() || domain.size() > kLongestDomain)
        domain = "localhost";
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return fmt::format("<{:x}.{}@{}>", millis, randomHex(16), domain);
}

std::optional<std::string> MailMessage::addressTooLong() const
{
    if (isAddressTooLong(from))
        return from;
    for (const auto* list : { &toRecipients, &ccRecipients, &bccRecipients }) {
        for (const auto& address : *list) {
            if (isAddressTooLong(address))
                return address;
        }
    }
    return std::nullopt;
}

std::string MailMessage::render() const
{
    std::string bodyText;
    const char* transferEncoding = "7bit";
    if (isSevenBitText(body)) {
        bodyText = withCRLF(body);
    } else {
        transferEncoding = "base64";
        bodyText = base64Lines({ reinterpret_cast<const std::uint8_t*>(body.data()), body.size() });
    }
    std::string boundary;
    do
        boundary = "=_corvchime_" + randomHex(24);
    while (clashes(boundary, bodyText));

    std::string text;
    text += headerLine("From", formatAddress(from));
    if (auto list = addressList(toRecipients); !list.empty())
        text += headerLine("To", list);
    if (auto list = addressList(ccRecipients); !list.empty())
        text += headerLine("Cc", list);
    if (auto list = addressList(bccRecipients); !list.empty())
        text += headerLine("Bcc", list);
    text += headerLine("Subject", encodeHeaderText(subject));
    text += headerLine("Date", formatDate(date));
    text += headerLine("Message-ID", messageID.empty() ? makeMessageID(from) : stripLineBreaks(messageID));
    text += headerLine("MIME-Version", "1.0");
    text += headerLine("Content-Type", fmt::format("multipart/mixed; {}", parameter("boundary", boundary)));
    text += "\r\n";
    text += "This is a multi-part message in MIME format.\r\n";

    text += fmt::format("\r\n--{}\r\n", boundary);
    text += headerLine("Content-Type", fmt::format("{}; charset=utf-8", bodyIsHTML ? "text/html" : "text/plain"));
    text += headerLine("Content-Transfer-Encoding", transferEncoding);
    text += "\r\n";
    text += bodyText;

    for (const auto& attachment : attachments) {
        text += fmt::format("\r\n--{}\r\n", boundary);
        text += headerLine("Content-Type", fmt::format("{}; {}", cleanMimeType(attachment.mimeType), parameter("name", attachment.fileName)));
        text += headerLine("Content-Disposition", fmt::format("attachment; {}", parameter("filename", attachment.fileName)));
        text += headerLine("Content-Transfer-Encoding", "base64");
        text += "\r\n";
        text += base64Lines(attachment.data.span());
    }
    text += fmt::format("\r\n--{}--\r\n", boundary);
    return text;
}

}
