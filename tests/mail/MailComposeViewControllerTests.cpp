/*
 * Drives the mail composer through a window fixture and a UI driver. Each test presents it over a
 * root screen, types into its fields and taps Send or Cancel. It then checks the delegate's
 * recorded result and the files in the outbox folder. Each fixture starts the composer with a
 * subject, one attachment and a delegate that records every result and dismisses the composer.
 * Written messages are read back and parsed as MIME, so headers, attachment and body can be
 * compared with what was set or typed. Some tests change the outbox settings in user defaults
 * before presenting, to redirect, switch off or break sending.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "mail/MimeMessage.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/mail/MailOutbox.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"
#include "platform/testing/Driver.h"
#include "uikit/WindowFixture.h"

using namespace mf;

namespace {

// The tone library's part: remembers the result and dismisses the composer.
class DismissingDelegate : public MailComposeViewControllerDelegate {
public:
    // Records the result and error and then dismisses, so tests can check that the screen no
    // longer presents anything after a finish.
    void mailComposeControllerDidFinishWithResult(const std::shared_ptr<MailComposeViewController>& controller,
        MailComposeResult result, const std::optional<ns::Error>& error) override
    {
        results.push_back(result);
        lastError = error;
        controller->dismissViewControllerAnimated(true);
    }

    // Every result in call order; tests compare the whole vector so a second call would fail them.
    std::vector<MailComposeResult> results;
    std::optional<ns::Error> lastError;
};

class MailComposeViewControllerTest : public WindowFixture {
protected:
    // The root screen must be visible, with the run loop given time, before anything is presented
    // on it; the driver is created last, over the same window.
    void SetUp() override
    {
        WindowFixture::SetUp();
        screen = ui::ViewController::init();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        runFor(0.1);

        composer = MailComposeViewController::init();
        delegate = std::make_shared<DismissingDelegate>();
        composer->setMailComposeDelegate(delegate);
        composer->setSubject("Check out these cool ringtones I got with Corvchime!");
        // Every test starts with this 16-byte attachment; the send test compares its decoded bytes
        // with tone, and the screen test expects its label to say 16 bytes.
        composer->addAttachmentData(tone, "audio/aac", "Band - Song.m4r");
        driver = std::make_unique<testing::Driver>(window);
    }

    void TearDown() override
    {
        // The driver was made over the window, so it is dropped before the fixture's own teardown.
        driver.reset();
        WindowFixture::TearDown();
    }

    // Presents animated, waits half a second for the transition, and fails the test at once if the
    // composer is not what the screen presents.
    void present()
    {
        screen->presentViewController(composer, true);
        runFor(0.5);
        ASSERT_EQ(screen->presentedViewController(), composer);
    }

    // Uses the error_code overload, so a missing or unreadable folder gives an empty list instead
    // of throwing; the tests that expect nothing written rely on that.
    static std::vector<std::filesystem::path> outboxFiles()
    {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(*MailOutbox::folder(), ec))
            files.push_back(entry.path());
        return files;
    }

    // Binary mode keeps the file's bytes, CRLF included, exactly as written for the MIME parser.
    static std::string readText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    const ns::Bytes tone = ns::Bytes { 0x00, 0x00, 0x00, 0x20, 'f', 't', 'y', 'p', 'M', '4', 'A', ' ', 0xff, 0xfe, 0x80, 0x7f };
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<MailComposeViewController> composer;
    std::shared_ptr<DismissingDelegate> delegate;
    std::unique_ptr<testing::Driver> driver;
};

TEST_F(MailComposeViewControllerTest, SendWritesTheMessageIntoTheOutboxAndTheDelegateDismisses)
{
    // Only true while the default outbox settings allow sending.
    ASSERT_TRUE(MailComposeViewController::canSendMail());
    present();
    // A recipient must be typed first; without one Send stays disabled and the tap would do
    // nothing.
    ASSERT_TRUE(driver->typeText(composer->toField(), "friend@example.org"));
    ASSERT_TRUE(driver->tap("Send"));
    runFor(0.5);

    ASSERT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResultSent });
    EXPECT_FALSE(delegate->lastError.has_value());
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    auto files = outboxFiles();
    // One send writes exactly one .eml file.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".eml");
    auto mail = MimeEntity::parse(readText(files[0]));
    EXPECT_EQ(mail.header("From"), std::string(MailOutbox::kDefaultSender));
    EXPECT_EQ(mail.header("To"), "friend@example.org");
    EXPECT_EQ(mail.header("Subject"), "Check out these cool ringtones I got with Corvchime!");
    // The text body comes first and the attachment second.
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[1].header("Content-Type"), "audio/aac; name=\"Band - Song.m4r\"");
    EXPECT_EQ(mail.parts[1].headerParameter("Content-Disposition", "filename"), "Band - Song.m4r");
    EXPECT_EQ(mail.parts[1].decodedBody(), tone);

    // The composer finishes once.
    composer->navigationBar()->topItem()->rightBarButtonItem()->sendAction();
    EXPECT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(outboxFiles().size(), 1u);
}

TEST_F(MailComposeViewControllerTest, CancelWritesNothing)
{
    composer->setToRecipients({ "friend@example.org" });
    present();
    ASSERT_TRUE(driver->tap("Cancel"));
    runFor(0.5);

    EXPECT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResultCancelled });
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(outboxFiles().empty());
}

TEST_F(MailComposeViewControllerTest, SendWaitsForARecipient)
{
    present();
    auto send = composer->navigationBar()->topItem()->rightBarButtonItem();
    // With no recipient in any field Send starts disabled, and even invoking its action directly
    // does nothing.
    EXPECT_FALSE(send->isEnabled());
    send->sendAction();
    EXPECT_TRUE(delegate->results.empty());
    EXPECT_TRUE(outboxFiles().empty());

    // A Cc recipient is enough to enable Send; the comma inside the quoted name does not split the
    // address, so exactly two recipients result.
    ASSERT_TRUE(driver->typeText(composer->ccField(), "a@x.org, \"Doe, Jane\" <jane@x.org>"));
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(composer->ccRecipients(), (std::vector<std::string> { "a@x.org", "\"Doe, Jane\" <jane@x.org>" }));
}

TEST_F(MailComposeViewControllerTest, TheScreenShowsTheMessageAndListsTheAttachments)
{
    composer->setToRecipients({ "a@x.org", "b@y.org" });
    composer->setMessageBody("Two tones for you.", false);
    // 3 * 1024 + 512 = 3584 bytes, which the label shows as 3.5 KB, while the 16-byte tone is
    // shown in bytes.
    composer->addAttachmentData(ns::Bytes(3 * 1024 + 512, 0x55), "audio/aac", "Second.m4r");
    present();

    EXPECT_EQ(composer->toField()->text(), "a@x.org, b@y.org");
    EXPECT_EQ(composer->subjectField()->text(), "Check out these cool ringtones I got with Corvchime!");
    EXPECT_EQ(composer->navigationBar()->topItem()->title(), "Check out these cool ringtones I got with Corvchime!");
    EXPECT_TRUE(driver->findByText("Two tones for you."));
    EXPECT_TRUE(driver->findByText("Band - Song.m4r (16 bytes)"));
    EXPECT_TRUE(driver->findByText("Second.m4r (3.5 KB)"));
    ASSERT_EQ(composer->attachmentLabels().size(), 2u);
    // Labels sit below the body and then below each other, in the order the attachments were
    // added.
    EXPECT_GE(composer->attachmentLabels()[0]->frame().minY(), composer->bodyView()->frame().maxY());
    EXPECT_GE(composer->attachmentLabels()[1]->frame().minY(), composer->attachmentLabels()[0]->frame().maxY());

    // The user's edit of the subject is what goes out.
    ASSERT_TRUE(driver->typeText(composer->subjectField(), " (2)"));
    EXPECT_EQ(composer->subject(), "Check out these cool ringtones I got with Corvchime! (2)");
    EXPECT_EQ(composer->navigationBar()->topItem()->title(), composer->subject());
}

TEST_F(MailComposeViewControllerTest, AMessageThatCannotBeWrittenFailsWithAnError)
{
    // A regular file at the configured outbox path makes writing impossible, so Send must report
    // Failed with the send-failed code and still be dismissed.
    auto blocked = root() / "not-a-folder";
    std::ofstream(blocked) << "a file where the outbox should be";
    ns::UserDefaults::standard().setObjectForKey(blocked.string(), std::string(MailOutbox::kOutboxKey));
    composer->setToRecipients({ "friend@example.org" });
    present();
    ASSERT_TRUE(driver->tap("Send"));
    runFor(0.5);

    ASSERT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResultFailed });
    ASSERT_TRUE(delegate->lastError.has_value());
    EXPECT_EQ(delegate->lastError->domain, kMailComposeErrorDomain);
    EXPECT_EQ(delegate->lastError->code, MailComposeErrorCodeSendFailed);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(MailComposeViewControllerTest, AnAddressTooLongForAMailLineFailsTheSendAndWritesNothing)
{
    // A 1000-character local part cannot fit a mail line even folded, so the whole send fails and
    // nothing is written, though the first recipient is fine.
    composer->setToRecipients({ "friend@example.org", std::string(1000, 'a') + "@example.org" });
    present();
    ASSERT_TRUE(driver->tap("Send"));
    runFor(0.5);

    ASSERT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResultFailed });
    ASSERT_TRUE(delegate->lastError.has_value());
    EXPECT_EQ(delegate->lastError->code, MailComposeErrorCodeSendFailed);
    EXPECT_NE(delegate->lastError->localizedDescription().find("too long"), std::string::npos) << delegate->lastError->localizedDescription();
    EXPECT_TRUE(outboxFiles().empty());
}

TEST_F(MailComposeViewControllerTest, MailCanBeSwitchedOffOrSentElsewhere)
{
    auto& defaults = ns::UserDefaults::standard();
    // An empty outbox setting switches mail off.
    defaults.setObjectForKey("", std::string(MailOutbox::kOutboxKey));
    EXPECT_FALSE(MailComposeViewController::canSendMail());

    // A relative outbox path is resolved under the device data folder.
    defaults.setObjectForKey("spool/mail", std::string(MailOutbox::kOutboxKey));
    // The sender setting becomes the From header, and its domain ends the Message-ID.
    defaults.setObjectForKey("Tones <tones@example.org>", std::string(MailOutbox::kSenderKey));
    EXPECT_TRUE(MailComposeViewController::canSendMail());
    EXPECT_EQ(MailOutbox::folder(), ns::DeviceRoot::dataFolder() / "spool/mail");

    composer->setToRecipients({ "friend@example.org" });
    present();
    // No runFor after this tap: the file must already exist when the tap returns.
    ASSERT_TRUE(driver->tap("Send"));
    auto files = outboxFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), ns::DeviceRoot::dataFolder() / "spool/mail");
    auto mail = MimeEntity::parse(readText(files[0]));
    EXPECT_EQ(mail.header("From"), "Tones <tones@example.org>");
    EXPECT_NE(mail.header("Message-ID")->find("@example.org>"), std::string::npos);
}

TEST_F(MailComposeViewControllerTest, TheBodyIsEditedWhereItIsTappedAndIsWhatGoesOut)
{
    composer->setMessageBody("Two tones.", false);
    present();
    auto body = composer->bodyView();
    // The body reaches down to the attachments: a tap well below its text edits it, at the end.
    const cg::Rect frame = body->convertRectToView(body->bounds(), nullptr);
    EXPECT_GE(composer->attachmentLabels()[0]->convertRectToView(composer->attachmentLabels()[0]->bounds(), nullptr).minY(), frame.maxY());
    EXPECT_GT(frame.maxY(), window->bounds().maxY() - 40) << "down to the bottom of the screen";
    // Twenty points above the body's bottom, far below its one line of text: editing starts with
    // the caret at the end.
    window->tapAt({ frame.midX(), frame.maxY() - 20 });
    ASSERT_TRUE(body->isEditing());
    EXPECT_EQ(window->firstResponder(), body);
    driver->type(" Enjoy!");
    // Return inside the body inserts a newline, which messageBody returns as a bare \n.
    driver->pressReturn();
    driver->type("Me");
    EXPECT_EQ(composer->messageBody(), "Two tones. Enjoy!\nMe");

    // A tap on the body's text puts the caret there.
    const cg::Rect caretAtStart = body->convertRectToView(body->caretRect(), nullptr);
    // Twenty points above the current caret, which after the typing sits on the second line, lands
    // on the first line; six points in from the left edge puts the caret before the first word.
    window->tapAt({ frame.minX() + 6, caretAtStart.midY() - 20 });
    EXPECT_EQ(body->selectedRange(), (ns::Range { 0, 0 })) << "before the first word";
    driver->type("Hi! ");
    EXPECT_EQ(composer->messageBody(), "Hi! Two tones. Enjoy!\nMe");

    ASSERT_TRUE(driver->typeText(composer->toField(), "friend@example.org"));
    ASSERT_TRUE(driver->tap("Send"));
    runFor(0.5);
    ASSERT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResultSent });
    auto files = outboxFiles();
    ASSERT_EQ(files.size(), 1u);
    // The written file holds the body as edited on screen.
    EXPECT_NE(readText(files[0]).find("Hi! Two tones. Enjoy!"), std::string::npos);
}

TEST_F(MailComposeViewControllerTest, ReturnGoesFromFieldToFieldDownToTheBody)
{
    present();
    ASSERT_TRUE(driver->typeText(composer->toField(), "a@x.org"));
    // Each Return moves focus one step down this chain, and the body is the last stop.
    const std::vector<std::shared_ptr<ui::View>> order { composer->ccField(), composer->bccField(), composer->subjectField(), composer->bodyView() };
    for (const auto& next : order) {
        driver->pressReturn();
        EXPECT_EQ(window->firstResponder(), next);
    }
    // Inside the body Return keeps focus and adds a line break to the body, which started empty.
    driver->pressReturn();
    EXPECT_EQ(window->firstResponder(), composer->bodyView()) << "in the body Return breaks the line";
    EXPECT_EQ(composer->messageBody(), "\n");
}

}
