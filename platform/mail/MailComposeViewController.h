#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/mail/MailAttachment.h"
#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/TextViewDelegate.h"
#include "platform/uikit/ViewController.h"

namespace mf {

// The mail composer, presented modally. Its screen: a bar with "Cancel" and "Send" (titled with
// the subject, "New Message" without one), the To, Cc, Bcc and Subject fields and the message
// body, which the user may edit, and the attachments, each listed with its file name and size.
// The body reaches down to the attachments at the bottom of the screen, so that a tap anywhere
// below the fields edits it. Return in a field goes on to the next field, from Subject to the body.
//
// "Send" (enabled while the message has a recipient) writes the message into the outbox
// (MailOutbox) and tells the delegate "sent", or "failed" with the error when it cannot be
// written. "Cancel" tells the delegate "cancelled" and writes nothing. The composer finishes
// once; the delegate dismisses it. Main thread only.
class MailComposeViewController : public ui::ViewController, public ui::TextFieldDelegate, public ui::TextViewDelegate {
public:
    static std::shared_ptr<MailComposeViewController> init();
    ~MailComposeViewController() override;

    // Whether mail can be sent: an outbox is configured (it is unless the user defaults switch
    // mail off).
    static bool canSendMail();

    std::string className() const override { return "MFMailComposeViewController"; }

    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return m_delegate.lock(); }
    void setMailComposeDelegate(const std::shared_ptr<MailComposeViewControllerDelegate>& delegate) { m_delegate = delegate; }

    void setSubject(std::string subject);
    void setToRecipients(std::vector<std::string> recipients);
    void setCcRecipients(std::vector<std::string> recipients);
    void setBccRecipients(std::vector<std::string> recipients);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(ns::Data data, std::string mimeType, std::string fileName);
    void addAttachmentData(ns::Bytes bytes, std::string mimeType, std::string fileName);

    // The message as it stands, with what the user has typed.
    const std::string& subject() const { return m_subject; }
    const std::vector<std::string>& toRecipients() const { return m_to; }
    const std::vector<std::string>& ccRecipients() const { return m_cc; }
    const std::vector<std::string>& bccRecipients() const { return m_bcc; }
    const std::string& messageBody() const { return m_body; }
    bool isBodyHTML() const { return m_bodyIsHTML; }
    const std::vector<MailAttachment>& attachments() const { return m_attachments; }

    // The screen's parts (made with the view).
    const std::shared_ptr<ui::NavigationBar>& navigationBar() const { return m_bar; }
    const std::shared_ptr<ui::TextField>& toField() const { return m_toField; }
    const std::shared_ptr<ui::TextField>& ccField() const { return m_ccField; }
    const std::shared_ptr<ui::TextField>& bccField() const { return m_bccField; }
    const std::shared_ptr<ui::TextField>& subjectField() const { return m_subjectField; }
    const std::shared_ptr<ui::TextView>& bodyView() const { return m_bodyView; }
    const std::vector<std::shared_ptr<ui::Label>>& attachmentLabels() const { return m_attachmentLabels; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

    // "12 bytes", "4.2 KB", "1.5 MB": an attachment's size as the list shows it.
    static std::string formatByteCount(std::size_t bytes);

    bool textFieldShouldReturn(const std::shared_ptr<ui::TextField>& textField) override;
    void textViewDidChange(const std::shared_ptr<ui::TextView>& textView) override;

protected:
    MailComposeViewController();

private:
    void didPressCancel();
    void didPressSend();
    // Reads the fields the user edits into the message; updates the title and Send.
    void fieldsDidChange();
    void showMessage();
    void layoutContent();
    void finish(MailComposeResult result, std::optional<ns::Error> error);

    std::weak_ptr<MailComposeViewControllerDelegate> m_delegate;
    std::string m_subject;
    std::vector<std::string> m_to;
    std::vector<std::string> m_cc;
    std::vector<std::string> m_bcc;
    std::string m_body;
    bool m_bodyIsHTML = false;
    std::vector<MailAttachment> m_attachments;
    bool m_finished = false;

    std::shared_ptr<ui::NavigationBar> m_bar;
    std::shared_ptr<ui::NavigationItem> m_item;
    std::shared_ptr<ui::BarButtonItem> m_sendItem;
    std::shared_ptr<ui::ScrollView> m_content;
    std::shared_ptr<ui::TextField> m_toField;
    std::shared_ptr<ui::TextField> m_ccField;
    std::shared_ptr<ui::TextField> m_bccField;
    std::shared_ptr<ui::TextField> m_subjectField;
    std::shared_ptr<ui::TextView> m_bodyView;
    std::vector<std::shared_ptr<ui::Label>> m_attachmentLabels;
};

}
