/*
 * Drives the launched application through the X server as a desktop user would (keys with
 * modifiers, clicks, a double click, another program's clipboard) and checks the outcome in the
 * view tree, in the device's files and in the screenshot. The contrast helper and
 * statusBarContrast turn two screenshot pixels into a WCAG ratio, so every status bar check is
 * made on what the server shows. DesktopHabitsTest's helpers must run in order: addTone before
 * openToneLibrary, which launches the application, and openToneLibrary before chooseFromMoreSheet
 * or openRenameAlert, which act on the library's first row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DesktopFixture.h"
#include "XClipboard.h"
#include "support/XvfbServer.h"
#include "Editor/CHMMakerViewController.h"
#include "ToneLibrary/CHMToneManagerTableViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/Image.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/mail/MailOutbox.h"
#include "platform/media/Player.h"
#include "platform/mediaplayer/MediaPickerController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"

namespace {

// How much lighter the lighter of two colours is (the WCAG contrast ratio: 1 for the same
// colour, 21 for black on white; 4.5 reads well).
double contrast(const cg::Color& a, const cg::Color& b)
{
    // Each sRGB channel is made linear (a small value divided by 12.92, a larger one raised to the
    // power 2.4) before the standard weights are applied; white gives 1 and black 0.
    const auto luminance = [](const cg::Color& c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redComponent()) + 0.7152 * linear(c.greenComponent()) + 0.0722 * linear(c.blueComponent());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 added to each side keeps black from dividing by zero: white on black gives 1.05 /
    // 0.05 = 21, and mid grey (0.5 per channel, luminance about 0.214) on white gives 1.05 /
    // 0.264, about 3.98.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A desktop user's habits in the application's window, through the X server: the keyboard of a
// desktop, the status bar on every screen, a quick double click.
class DesktopHabitsTest : public DesktopFixture {
protected:
    // The name is an X key name such as "Tab" or "Left"; the modifiers are XSession's masks.
    void key(const char* name, unsigned modifiers = XSession::NoModifiers) { x->pressKey(name, modifiers); }

    // The device path is mapped to the host file that backs it, so the test sees what the
    // application wrote.
    static bool exists(std::string_view devicePath) { return std::filesystem::exists(hostPath(std::string(devicePath))); }

    // The status bar as the screen shows it: its text (the battery's body, drawn in the bar's
    // text colour) against the bar beside it.
    double statusBarContrast()
    {
        auto shot = screenshot();
        // Window points are multiplied by the renderer's scale and truncated to whole pixels: at
        // scale 2 in a 320-point window the text sample is pixel (601, 23) and the bar sample
        // (450, 20).
        const double scale = host->renderer().scale();
        const double width = window->bounds().width();
        const auto at = [&](double x, double y) { return shot->colorAtPixel(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        return contrast(at(width - 19.5, 11.5), at(width - 95, 10));
    }

    void addTone(const std::string& name)
    {
        // A failed ASSERT here returns from this helper only; gtest still records the failure for
        // the test.
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::M4A;
        spec.duration = 1.0;
        ASSERT_TRUE(fixtures::makeTone(hostPath("/Library/Ringtones/" + name + ".m4r"), spec));
    }

    // From the launch screen to the tone library, then the first row's "More" sheet.
    void openToneLibrary()
    {
        // The route is registered before the launch, so the "My Tones" click can reach the tone
        // library.
        CHMToneManagerTableViewController::registerToneLibraryRoute();
        launchAndShow();
        click(button("My Tones"));
        ASSERT_TRUE(waitFor([&] { return driver->topScreenAs<CHMToneManagerTableViewController>() != nullptr; }));
        // Waiting for the settled screen makes the rows that later clicks and swipes aim at
        // already drawn.
        ASSERT_TRUE(waitUntilSettledOnScreen());
    }

    // The row is the first table cell the driver finds.
    void chooseFromMoreSheet(std::string_view title) { ASSERT_TRUE(chooseRowAction(driver->find<ui::TableViewCell>(), title)); }

    std::shared_ptr<ui::AlertView> openRenameAlert()
    {
        chooseFromMoreSheet("Rename");
        // EXPECT rather than ASSERT, since gtest's ASSERT only works in functions returning void;
        // a missing alert comes back as null for the caller to check.
        EXPECT_TRUE(waitFor([&] { return driver->visibleAlert() != nullptr; }));
        auto alert = driver->visibleAlert();
        EXPECT_TRUE(alert && waitUntilSettledOnScreen());
        return alert;
    }

    // Whether the view edits (with the keyboard's text going to it).
    bool waitUntilEditing(const std::shared_ptr<ui::View>& view)
    {
        // The view edits once the window's first responder is that very view.
        return waitFor([&] { return window->firstResponder() == view; });
    }
};

TEST_F(DesktopHabitsTest, TheStatusBarStandsOutOnTheWhiteToneLibraryAndTheMailComposerOverIt)
{
    addTone("Band - Song");
    openToneLibrary();
    EXPECT_GE(statusBarContrast(), 4.5) << "dark text on the light bar";

    chooseFromMoreSheet("Share");
    // The composer counts only when it is the presented screen, checked by its type.
    ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<mf::MailComposeViewController>(driver->presentedScreen()) != nullptr; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());
    EXPECT_GE(statusBarContrast(), 4.5) << "on the mail composer presented over it";
}

// The README's picture of the editor is this test's screenshot: scripts/screenshot-editor
// names the file to write in CORVCHIME_SCREENSHOT.
TEST_F(DesktopHabitsTest, TheEditorAsTheReadmeShowsItHasALightStatusBarOnItsDarkScreen)
{
    fixtures::ToneSpec spec;
    spec.duration = 24.0;
    spec.title = "Morning Song";
    spec.artist = "The Larks";
    // The song lies in the music folder the media picker lists; its title is what openMediaPicker
    // and pickSong look for.
    ASSERT_TRUE(fixtures::makeTone(root() / "host-music" / "lark.mp3", spec));
    launchAndShow();
    ASSERT_TRUE(waitUntilSettledOnScreen());
    EXPECT_GE(statusBarContrast(), 4.5) << "light text on the dark launch screen";
    ASSERT_TRUE(openMediaPicker("Morning Song"));
    EXPECT_GE(statusBarContrast(), 4.5) << "dark text on the white media picker";
    ASSERT_TRUE(pickSong("Morning Song"));
    // The editor asks for the light status bar content that the contrast check then measures.
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleLightContent);
    EXPECT_GE(statusBarContrast(), 4.5) << "light text on the dark editor";

    // The picture is written only when the variable names a file; unset or empty, the test ends
    // without writing.
    if (const char* file = std::getenv("CORVCHIME_SCREENSHOT"); file && *file) {
        ASSERT_TRUE(screenshot()->writePNG(file)) << file;
    }
}

TEST_F(DesktopHabitsTest, TheRenameAlertTakesTheKeysOfADesktopDialog)
{
    addTone("Band - Song");
    openToneLibrary();
    auto alert = openRenameAlert();
    ASSERT_TRUE(alert);
    EXPECT_GE(statusBarContrast(), 4.5) << "dark text on the bar dimmed by the alert";
    auto title = alert->textFieldAtIndex(0);
    auto artist = alert->textFieldAtIndex(1);
    ASSERT_TRUE(waitUntilEditing(title));

    // Ctrl+A, then typing, replaces the text; the caret keys move and, with Shift, select.
    key("a", XSession::Control);
    x->type("Chime");
    ASSERT_TRUE(waitFor([&] { return title->text() == "Chime"; })) << title->text();
    key("Home");
    x->type("The ");
    key("End");
    for (int i = 0; i < 5; ++i)
        key("Left", XSession::Shift);
    x->type("Bell");
    ASSERT_TRUE(waitFor([&] { return title->text() == "The Bell"; })) << title->text();

    // Tab to the artist and back.
    key("Tab");
    ASSERT_TRUE(waitUntilEditing(artist));
    key("a", XSession::Control);
    x->type("Duo");
    key("Tab", XSession::Shift);
    ASSERT_TRUE(waitUntilEditing(title));
    ASSERT_TRUE(waitUntilSettledOnScreen()) << "the caret and the typing are drawn";

    // Return is "Save".
    key("Return");
    // The tone file is named "artist - title", so artist "Duo" and title "The Bell" give "Duo -
    // The Bell.m4r", and the old name's file is gone.
    ASSERT_TRUE(waitFor([&] { return exists("/Library/Ringtones/Duo - The Bell.m4r"); }));
    EXPECT_FALSE(exists("/Library/Ringtones/Band - Song.m4r"));
    ASSERT_TRUE(waitFor([&] { return driver->findByText("Duo - The Bell") != nullptr; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());

    // Escape is "Cancel": nothing is renamed.
    alert = openRenameAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(waitUntilEditing(alert->textFieldAtIndex(0)));
    x->type("XYZ");
    // The reopened alert holds the saved title with the caret at its end, so the typing is
    // appended.
    ASSERT_TRUE(waitFor([&] { return alert->textFieldAtIndex(0)->text() == "The BellXYZ"; }));
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return driver->visibleAlert() == nullptr; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());
    EXPECT_TRUE(exists("/Library/Ringtones/Duo - The Bell.m4r"));
    // After Cancel the folder holds exactly one file, the one from the first rename.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(hostPath("/Library/Ringtones")), {}), 1);
}

TEST_F(DesktopHabitsTest, TheMailComposerTakesTabReturnAClickInTheBodyAndTheDesktopsClipboard)
{
    addTone("Band - Song");
    openToneLibrary();
    chooseFromMoreSheet("Share");
    std::shared_ptr<mf::MailComposeViewController> composer;
    ASSERT_TRUE(waitFor([&] { return (composer = std::dynamic_pointer_cast<mf::MailComposeViewController>(driver->presentedScreen())) != nullptr; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());

    click(composer->toField());
    ASSERT_TRUE(waitUntilEditing(composer->toField()));
    x->type("friend@example.org");
    key("Return");
    // Return in the To field moves editing to Cc, as Tab would, without sending.
    ASSERT_TRUE(waitUntilEditing(composer->ccField())) << "Return goes on to the next field";
    key("Tab");
    ASSERT_TRUE(waitUntilEditing(composer->bccField()));
    key("Tab");
    ASSERT_TRUE(waitUntilEditing(composer->subjectField()));
    key("Tab", XSession::Shift);
    ASSERT_TRUE(waitUntilEditing(composer->bccField()));
    key("Escape");
    key("Tab");
    ASSERT_TRUE(waitUntilEditing(composer->subjectField())) << "Escape does not throw the message away";
    // After Escape the composer is still the presented screen and keeps its recipient.
    EXPECT_EQ(driver->presentedScreen(), composer);
    EXPECT_EQ(composer->toRecipients(), std::vector<std::string> { "friend@example.org" });

    // A click in the body, well below the fields: typing goes there.
    auto body = composer->bodyView();
    // The click goes to the body's centre in window points, which click converts to pixels.
    click(centerOf(body));
    ASSERT_TRUE(waitUntilEditing(body));
    x->type("Hi there");
    ASSERT_TRUE(waitFor([&] { return composer->messageBody() == "Hi there"; })) << composer->messageBody();
    EXPECT_EQ(composer->toField()->text(), "friend@example.org");

    // Another program's clipboard pastes into the body.
    XClipboard other(*XvfbServer::shared().display());
    ASSERT_TRUE(other.isOpen());
    other.offer(", a tone from another program.");
    // Ownership of the X selection is taken asynchronously, so the paste waits until the other
    // client owns it.
    ASSERT_TRUE(waitFor([&] { return other.owns(); }));
    key("v", XSession::Control);
    ASSERT_TRUE(waitFor([&] { return composer->messageBody() == "Hi there, a tone from another program."; })) << composer->messageBody();

    // What is cut from the subject is on the desktop's clipboard for other programs.
    click(composer->subjectField());
    ASSERT_TRUE(waitUntilEditing(composer->subjectField()));
    key("a", XSession::Control);
    key("x", XSession::Control);
    ASSERT_TRUE(waitFor([&] { return composer->subjectField()->text().empty(); }));
    // The other client asks for the selection's text; the answer arrives only as the loop runs,
    // hence the wait.
    other.requestText();
    ASSERT_TRUE(waitFor([&] { return other.received().has_value(); }));
    // The cut text is the composer's preset subject.
    EXPECT_EQ(other.received(), "Check out these cool ringtones I got with Corvchime!");
    key("v", XSession::Control);
    ASSERT_TRUE(waitFor([&] { return composer->subject() == "Check out these cool ringtones I got with Corvchime!"; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());

    click(button("Send"));
    // Send dismisses the composer, leaving no presented screen.
    ASSERT_TRUE(waitFor([&] { return !driver->presentedScreen(); }));
    std::vector<std::filesystem::path> sent;
    for (const auto& entry : std::filesystem::directory_iterator(*mf::MailOutbox::folder()))
        sent.push_back(entry.path());
    // Exactly one message is in the outbox, and its text holds the pasted body.
    ASSERT_EQ(sent.size(), 1u);
    std::ifstream in(sent[0]);
    std::stringstream message;
    message << in.rdbuf();
    EXPECT_NE(message.str().find("Hi there, a tone from another program."), std::string::npos) << message.str();
}

TEST_F(DesktopHabitsTest, ADoubleClickOnMakeARingtoneLeavesTheSheetUpAndEscapeCancelsIt)
{
    launchAndShow();
    ASSERT_TRUE(waitUntilSettledOnScreen());
    auto start = button("Make a Ringtone");
    ASSERT_TRUE(start);
    // Two clicks in quick succession at one point: the first opens the source sheet, the second
    // lands on the sheet as it appears.
    click(start);
    click(start);
    ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() != nullptr; }));
    auto sheet = driver->visibleSheet();
    ASSERT_TRUE(waitUntilSettledOnScreen());
    // The second click fell where the sheet's "Web" row now lies.
    auto web = button("Web");
    ASSERT_TRUE(web);
    // The Web row's frame in window coordinates covers the point both clicks hit, so the second
    // click could have chosen it.
    EXPECT_TRUE(web->convertRectToView(web->bounds(), nullptr).containsPoint(centerOf(start)));
    // Long after a double click's second click would have landed.
    const double until = ns::Clock::realNow() + 0.5;
    // Waiting on the real clock while the loop runs gives half a second for any effect of the
    // second click to show.
    ASSERT_TRUE(waitFor([&] { return ns::Clock::realNow() >= until; }));
    EXPECT_TRUE(sheet->isVisible()) << "the second click chose nothing on the sheet";
    EXPECT_EQ(driver->presentedScreen(), nullptr);

    key("Escape");
    ASSERT_TRUE(waitFor([&] { return driver->visibleSheet() == nullptr; }));
    ASSERT_TRUE(waitUntilSettledOnScreen());
    EXPECT_TRUE(driver->findButton("Make a Ringtone")) << "the launch screen again";
}

TEST_F(DesktopHabitsTest, CtrlWAndCtrlQCloseTheWindowAsItsCloseButtonDoes)
{
    launchAndShow();
    ASSERT_TRUE(waitUntilSettledOnScreen());
    key("w", XSession::Control);
    // Ctrl+W counts as one close request, as the window's close button does, and ends the
    // application.
    ASSERT_TRUE(waitFor([&] { return closeRequests == 1; }));
    EXPECT_FALSE(ui::Application::sharedApplication()->isLaunched()) << "the application has ended";
    key("q", XSession::Control);
    // Ctrl+Q after the application has ended is still taken as a close request, the second.
    ASSERT_TRUE(waitFor([&] { return closeRequests == 2; }));
}

}
