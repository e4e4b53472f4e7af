/*
 * Runs the mail composer's screen and keeps its message members in step with the views. The
 * setters store values and call showMessage, which does nothing until loadView has built the
 * views. Once they exist, showMessage writes the message into them and rebuilds the attachment
 * labels. fieldsDidChange reads the edited fields back into the same members. layoutContent sizes
 * the body to fill the space above the attachment list; it runs on every layout pass and every
 * body edit. Cancel and Send both end in finish, which marks the composer finished and tells the
 * delegate, if it still exists, how it ended.
 */
#include "platform/mail/MailComposeViewController.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/mail/MailEncoding.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/MailOutbox.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"

namespace mf {

namespace {

// The scroll view starts below the status bar and the navigation bar, at 20 + 44 = 64 points.
constexpr double kStatusBarHeight = 20;
constexpr double kBarHeight = 44;
constexpr double kRowHeight = 44;
constexpr double kMargin = 15;
constexpr double kCaptionWidth = 68;
constexpr double kAttachmentRowHeight = 24;
// Rows 0 to 3 hold the header fields, so the body starts at 4 × 44 = 176 points in the scroll
// view.
constexpr int kHeaderRows = 4; // To, Cc, Bcc, Subject
// The body's text lines up with the fields' captions.
constexpr double kBodyInset = 5;
// Room kept below the body for a short one, so that there is somewhere to tap.
constexpr double kMinimumBodyHeight = 88;
// The bar's title while the subject is empty.
constexpr const char* kUntitled = "New Message";

// Joins with ", " between entries and none at the ends: {"a", "b"} gives "a, b", and an empty list
// gives an empty string.
std::string joinAddresses(const std::vector<std::string>& addresses)
{
    std::string text;
    for (const auto& address : addresses) {
        if (!text.empty())
            text += ", ";
        text += address;
    }
    return text;
}

}

MailComposeViewController::MailComposeViewController() = default;
MailComposeViewController::~MailComposeViewController() = default;

// The constructor is protected, so std::make_shared cannot reach it. The controller must live in a
// shared_ptr because loadView and finish ask for a shared pointer to it through sharedAs.
std::shared_ptr<MailComposeViewController> MailComposeViewController::init()
{
    return std::shared_ptr<MailComposeViewController>(new MailComposeViewController);
}

// Only checks that an outbox folder is known; it does not try a delivery.
bool MailComposeViewController::canSendMail()
{
    return MailOutbox::folder().has_value();
}

// Each setter stores the value and calls showMessage, which returns early until the view is
// loaded. loadView calls showMessage again, so values set before presentation still reach the
// fields.
void MailComposeViewController::setSubject(std::string subject)
{
    m_subject = std::move(subject);
    showMessage();
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients)
{
    m_to = std::move(recipients);
    showMessage();
}

void MailComposeViewController::setCcRecipients(std::vector<std::string> recipients)
{
    m_cc = std::move(recipients);
    showMessage();
}

void MailComposeViewController::setBccRecipients(std::vector<std::string> recipients)
{
    m_bcc = std::move(recipients);
    showMessage();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    m_body = std::move(body);
    m_bodyIsHTML = isHTML;
    showMessage();
}

// Attachments only accumulate; each call adds a label to the list shown below the body.
void MailComposeViewController::addAttachmentData(ns::Data data, std::string mimeType, std::string fileName)
{
    m_attachments.push_back({ std::move(data), std::move(mimeType), std::move(fileName) });
    showMessage();
}

void MailComposeViewController::addAttachmentData(ns::Bytes bytes, std::string mimeType, std::string fileName)
{
    addAttachmentData(ns::Data(std::move(bytes)), std::move(mimeType), std::move(fileName));
}

// Sizes under 1024 are whole bytes, singular only for 1; larger ones are KB and then MB with one
// decimal, at 1024 per step. For example, 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
std::string MailComposeViewController::formatByteCount(std::size_t bytes)
{
    if (bytes < 1024)
        return fmt::format("{} {}", bytes, bytes == 1 ? "byte" : "bytes");
    if (bytes < 1024 * 1024)
        return fmt::format("{:.1f} KB", bytes / 1024.0);
    return fmt::format("{:.1f} MB", bytes / (1024.0 * 1024.0));
}

void MailComposeViewController::loadView()
{
    // The controller is handed to the buttons, fields and body as their target and delegate.
    auto self = sharedAs<MailComposeViewController>();
    auto bounds = ui::Screen::mainScreen().bounds();
    double width = bounds.size.width;

    auto root = ui::View::initWithFrame(bounds);
    root->setBackgroundColor(cg::Color::whiteColor());
    root->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);

    m_item = ui::NavigationItem::initWithTitle(kUntitled);
    m_item->setLeftBarButtonItem(ui::BarButtonItem::initWithTitle("Cancel", ui::BarButtonItemStylePlain, self, &MailComposeViewController::didPressCancel));
    m_sendItem = ui::BarButtonItem::initWithTitle("Send", ui::BarButtonItemStyleDone, self, &MailComposeViewController::didPressSend);
    m_item->setRightBarButtonItem(m_sendItem);
    // The bar and scroll view widen with the root, and the scroll view also follows its height;
    // layoutContent reads the scroll view's bounds on each layout pass.
    m_bar = ui::NavigationBar::initWithFrame({ 0, kStatusBarHeight, width, kBarHeight });
    m_bar->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    m_bar->setItems({ m_item });
    root->addSubview(m_bar);

    double top = kStatusBarHeight + kBarHeight;
    m_content = ui::ScrollView::initWithFrame({ 0, top, width, bounds.size.height - top });
    m_content->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    root->addSubview(m_content);

    // Each row has a gray caption at the left margin and a field in the rest of the width, 44
    // points high. On a 320-point screen the field starts at 15 + 68 = 83 and is 320 − 30 − 68 =
    // 222 wide. A half-point separator lies along the row's bottom edge and runs to the right
    // edge. Every edit in a field calls fieldsDidChange.
    auto makeRow = [&](const char* caption, int row) {
        double y = row * kRowHeight;
        auto label = ui::Label::initWithFrame({ kMargin, y, kCaptionWidth, kRowHeight });
        label->setText(caption);
        label->setFont(cg::Font::systemFontOfSize(15));
        label->setTextColor(cg::Color::grayColor());
        m_content->addSubview(label);

        auto field = ui::TextField::initWithFrame({ kMargin + kCaptionWidth, y, width - 2 * kMargin - kCaptionWidth, kRowHeight });
        field->setFont(cg::Font::systemFontOfSize(15));
        field->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
        field->addTarget(self, &MailComposeViewController::fieldsDidChange, ui::ControlEventEditingChanged);
        field->setDelegate(self);
        m_content->addSubview(field);

        auto separator = ui::View::initWithFrame({ kMargin, y + kRowHeight - 0.5, width - kMargin, 0.5 });
        separator->setBackgroundColor(cg::Color::white(0.8));
        separator->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
        m_content->addSubview(separator);
        return field;
    };
    m_toField = makeRow("To:", 0);
    m_ccField = makeRow("Cc:", 1);
    m_bccField = makeRow("Bcc:", 2);
    m_subjectField = makeRow("Subject:", 3);
    // Subject keeps the default keyboard; the three address fields get the e-mail one.
    for (const auto& field : { m_toField, m_ccField, m_bccField })
        field->setKeyboardType(ui::KeyboardTypeEmailAddress);

    // The body's frame starts 5 points left of the margin and its text inset adds them back, so
    // its text starts at x = 15 like the captions. layoutContent replaces the starting height of
    // 88.
    m_bodyView = ui::TextView::initWithFrame({ kMargin - kBodyInset, kHeaderRows * kRowHeight, width - 2 * (kMargin - kBodyInset), kMinimumBodyHeight });
    m_bodyView->setFont(cg::Font::systemFontOfSize(15));
    m_bodyView->setTextContainerInset({ 10, kBodyInset, 10, kBodyInset });
    m_bodyView->setDelegate(self);
    m_content->addSubview(m_bodyView);

    setView(root);
    // Called after setView, so that isViewLoaded holds and a message set beforehand fills the new
    // views.
    showMessage();
}

void MailComposeViewController::viewDidLayoutSubviews()
{
    layoutContent();
}

void MailComposeViewController::showMessage()
{
    // Before loadView there are no fields to fill, so the message stays in the members.
    if (!isViewLoaded() || !m_content)
        return;
    m_toField->setText(joinAddresses(m_to));
    m_ccField->setText(joinAddresses(m_cc));
    m_bccField->setText(joinAddresses(m_bcc));
    m_subjectField->setText(m_subject);
    m_bodyView->setText(m_body);

    // The labels are made anew on each call, without frames; layoutContent places them under the
    // body.
    for (const auto& label : m_attachmentLabels)
        label->removeFromSuperview();
    m_attachmentLabels.clear();
    for (const auto& attachment : m_attachments) {
        auto label = ui::Label::init();
        label->setFont(cg::Font::systemFontOfSize(13));
        label->setTextColor(cg::Color::darkGrayColor());
        label->setLineBreakMode(ui::LineBreakByTruncatingMiddle);
        label->setText(fmt::format("{} ({})", attachment.fileName, formatByteCount(attachment.data.length())));
        m_content->addSubview(label);
        m_attachmentLabels.push_back(std::move(label));
    }
    // Must follow the writes above. It reads the fields back into m_to, m_cc, m_bcc and m_subject,
    // so recipients come back normalized by splitAddressList, and it sets the title and Send for
    // the new message.
    fieldsDidChange();
    layoutContent();
}

void MailComposeViewController::fieldsDidChange()
{
    // The members are replaced wholesale from the field text, so a recipient list set in code is
    // reparsed from its joined text.
    if (!m_content)
        return;
    m_to = MailEncoding::splitAddressList(m_toField->text());
    m_cc = MailEncoding::splitAddressList(m_ccField->text());
    m_bcc = MailEncoding::splitAddressList(m_bccField->text());
    m_subject = m_subjectField->text();
    m_item->setTitle(m_subject.empty() ? std::string(kUntitled) : m_subject);
    // Send stays off once the composer has finished, and while all three recipient lists are
    // empty.
    m_sendItem->setEnabled(!m_finished && !(m_to.empty() && m_cc.empty() && m_bcc.empty()));
}

// The body is as tall as the largest of three values: what its text needs, the room left above the
// attachment list, and 88. Take a 504-point-high scroll view with two attachments: the list takes
// 2 × 24 + 10 = 58, leaving 504 − 176 − 58 = 270. A body needing 120 gets 270, the labels sit at
// 446 and 470, and the content ends at 494 + 10 = 504, the exact height, so nothing scrolls.
void MailComposeViewController::layoutContent()
{
    if (!m_content)
        return;
    const double contentWidth = m_content->bounds().size.width;
    const double width = contentWidth - 2 * kMargin;
    const double top = kHeaderRows * kRowHeight;
    const double attachments = m_attachmentLabels.empty() ? 0 : m_attachmentLabels.size() * kAttachmentRowHeight + 10;
    const double bodyWidth = contentWidth - 2 * (kMargin - kBodyInset);
    const double needed = m_bodyView->sizeThatFits({ bodyWidth, 0 }).height;
    const double free = m_content->bounds().size.height - top - attachments;
    m_bodyView->setFrame({ kMargin - kBodyInset, top, bodyWidth, std::max({ needed, free, kMinimumBodyHeight }) });
    double y = m_bodyView->frame().maxY();
    for (const auto& label : m_attachmentLabels) {
        label->setFrame({ kMargin, y, width, kAttachmentRowHeight });
        y += kAttachmentRowHeight;
    }
    m_content->setContentSize({ contentWidth, y + (m_attachmentLabels.empty() ? 0 : 10) });
}

// Return moves the first responder along To, Cc, Bcc, Subject and then the body, returning false
// once focus has moved. A field not in the list, or the last entry, returns true and nothing
// moves.
bool MailComposeViewController::textFieldShouldReturn(const std::shared_ptr<ui::TextField>& textField)
{
    const std::vector<std::shared_ptr<ui::View>> order { m_toField, m_ccField, m_bccField, m_subjectField, m_bodyView };
    const auto at = std::find(order.begin(), order.end(), textField);
    if (at == order.end() || at + 1 == order.end())
        return true;
    (*(at + 1))->becomeFirstResponder();
    return false;
}

// The body may have grown, so the layout is redone first. Then the caret's rectangle is converted
// into the scroll view's coordinates and scrolled into view without animation.
void MailComposeViewController::textViewDidChange(const std::shared_ptr<ui::TextView>&)
{
    m_body = m_bodyView->text();
    layoutContent();
    m_content->scrollRectToVisible(m_bodyView->convertRectToView(m_bodyView->caretRect(), m_content), false);
}

void MailComposeViewController::didPressCancel()
{
    // A press after the composer has finished is ignored, so the delegate hears only once.
    if (m_finished)
        return;
    finish(MailComposeResultCancelled, std::nullopt);
}

void MailComposeViewController::didPressSend()
{
    if (m_finished)
        return;
    // Reads the fields again so that text typed since the last edit event is part of the message.
    // The recipient check mirrors the one that enables Send.
    fieldsDidChange();
    if (m_to.empty() && m_cc.empty() && m_bcc.empty())
        return;

    MailMessage message;
    message.from = MailOutbox::sender();
    message.toRecipients = m_to;
    message.ccRecipients = m_cc;
    message.bccRecipients = m_bcc;
    message.subject = m_subject;
    message.body = m_body;
    message.bodyIsHTML = m_bodyIsHTML;
    message.attachments = m_attachments;
    // Only the error alternative fails the composer; it is logged with its description and passed
    // on to the delegate.
    auto delivered = MailOutbox::deliver(message);
    if (auto* error = std::get_if<ns::Error>(&delivered)) {
        ns::logf("Mail: the message was not sent ({})", error->localizedDescription());
        finish(MailComposeResultFailed, *error);
        return;
    }
    finish(MailComposeResultSent, std::nullopt);
}

// m_finished is set before the delegate is called, so presses during or after the callback do
// nothing. m_sendItem is null when the view was never loaded. The delegate is held weakly, so one
// that is gone is not told.
void MailComposeViewController::finish(MailComposeResult result, std::optional<ns::Error> error)
{
    m_finished = true;
    if (m_sendItem)
        m_sendItem->setEnabled(false);
    auto self = sharedAs<MailComposeViewController>();
    if (auto delegate = m_delegate.lock())
        delegate->mailComposeControllerDidFinishWithResult(self, result, error);
}

}
