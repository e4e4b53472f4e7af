#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/mail/MailAttachment.h"

namespace mf {

// An outgoing mail message and its Internet message text (RFC 5322 with MIME): From, To, Cc,
// Bcc, Subject, Date, Message-ID and MIME-Version headers over a multipart/mixed body whose
// first part is the text (text/plain, or text/html) and whose other parts are the attachments,
// base64-encoded. Header values are cleaned of line breaks, so no value can add a header; texts
// that are not plain ASCII are encoded (RFC 2047 words, RFC 2231 file names).
//
// Bcc stays in the text: the outbox hands messages to a sending agent that reads the
// recipients from the headers and drops Bcc, as "sendmail -t" does.
class MailMessage {
public:
    std::string from;
    std::vector<std::string> toRecipients;
    std::vector<std::string> ccRecipients;
    std::vector<std::string> bccRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MailAttachment> attachments;
    std::chrono::system_clock::time_point date = std::chrono::system_clock::now();
    // "<unique@domain>"; made from the sender's domain when empty.
    std::string messageID;

    // The message text, lines ending in CRLF.
    std::string render() const;

    // The first address of the sender or a recipient that is too long to go into a header
    // line, which makes the message unsendable; none when every address fits.
    std::optional<std::string> addressTooLong() const;

    // A new message id in the sender's domain ("localhost" when the sender has none, or one
    // longer than DNS allows).
    static std::string makeMessageID(const std::string& sender);
};

}
