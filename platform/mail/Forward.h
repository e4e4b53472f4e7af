#pragma once

// Forward declarations of the mail composer's types.

namespace mf {

class MailComposeViewController;
class MailComposeViewControllerDelegate;
class MailMessage;
class MailOutbox;

struct MailAttachment;

}
