#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/mail/Forward.h"

namespace mf {

// How a mail composer ended.
enum MailComposeResult : int {
    MailComposeResultCancelled = 0,
    MailComposeResultSaved = 1,
    MailComposeResultSent = 2,
    MailComposeResultFailed = 3,
};

// The errors a composer gives with MailComposeResultFailed.
inline constexpr std::string_view kMailComposeErrorDomain = "MFMailComposeErrorDomain";
enum MailComposeErrorCode : long {
    MailComposeErrorCodeSaveFailed = 0,
    MailComposeErrorCodeSendFailed = 1,
};

// What a mail composer tells its delegate. The delegate dismisses the composer.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;

    virtual void mailComposeControllerDidFinishWithResult(const std::shared_ptr<MailComposeViewController>& controller,
        MailComposeResult result, const std::optional<ns::Error>& error)
    {
    }
};

}
