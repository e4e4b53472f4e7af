/*
 * Tests how a hardware keyboard bound to the window drives the screen in front. In an alert,
 * Return presses the default button and Escape the cancel button. An action sheet swallows keys
 * until Escape dismisses it, Tab walks the editable views in reading order, and select-all, copy,
 * cut and paste act on the editing field's selection. Each test uses a keyed, visible window, one
 * keyboard built on it and one OverlayRecorder acting as delegate for every alert and sheet. Many
 * checks call runPass or runFor so a show or dismiss animation has finished before the keyboard
 * looks for the new focus.
 */
#include <gtest/gtest.h>

#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/HardwareKeyboard.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/TextView.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::KeyboardKey;

// Turns alert and sheet delegate callbacks into strings so a test can compare the whole sequence
// at once; a button index with no title logs "?". The constructor is private, so instances come
// only from make, already held by a shared_ptr.
class OverlayRecorder : public ns::Object, public ui::AlertViewDelegate, public ui::ActionSheetDelegate {
public:
    static std::shared_ptr<OverlayRecorder> make() { return std::shared_ptr<OverlayRecorder>(new OverlayRecorder); }

    void alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alert, long index) override
    {
        events.push_back("alert clicked " + alert->buttonTitleAtIndex(index).value_or("?"));
    }
    bool alertViewShouldEnableFirstOtherButton(const std::shared_ptr<ui::AlertView>& alert) override
    {
        // Save is enabled in the default style, or else only while the first field has text, so
        // emptying that field makes Return a no-op in the rename alert.
        return alert->alertViewStyle() == ui::AlertViewStyleDefault || !alert->textFieldAtIndex(0)->text().empty();
    }
    void actionSheetClickedButtonAtIndex(const std::shared_ptr<ui::ActionSheet>& sheet, long index) override
    {
        events.push_back("sheet clicked " + sheet->buttonTitleAtIndex(index).value_or("?"));
    }
    void actionSheetCancel(const std::shared_ptr<ui::ActionSheet>&) override { events.push_back("sheet cancel"); }

    std::vector<std::string> events;

private:
    OverlayRecorder() = default;
};

// A field delegate that refuses every Return, used to check that the field's answer wins over the
// alert's default button.
class RefusingReturn : public ui::TextFieldDelegate {
public:
    bool textFieldShouldReturn(const std::shared_ptr<ui::TextField>&) override { return false; }
};

class HardwareKeyboardTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        // Each test gets a fresh keyboard on the fixture's window and a fresh recorder with no
        // events.
        keyboard = std::make_unique<ui::HardwareKeyboard>(window);
        recorder = OverlayRecorder::make();
    }

    // Fields go straight onto the window, so they take part in the window's focus order; the text
    // defaults to empty.
    std::shared_ptr<ui::TextField> addField(const cg::Rect& frame, std::string text = {})
    {
        auto field = ui::TextField::initWithFrame(frame);
        field->setText(std::move(text));
        window->addSubview(field);
        return field;
    }

    // The rename alert's shape: two fields, "Cancel" and "Save".
    std::shared_ptr<ui::AlertView> showRenameAlert()
    {
        auto alert = ui::AlertView::initWithTitle("Enter title & artist", "", recorder, "Cancel", { "Save" });
        // The login-and-password style gives the alert two text fields, reached as indices 0 and
        // 1.
        alert->setAlertViewStyle(ui::AlertViewStyleLoginAndPasswordInput);
        alert->textFieldAtIndex(0)->setText("Song");
        // Turning secure entry off makes the second field plain text, since a secure field refuses
        // copy and cut.
        alert->textFieldAtIndex(1)->setSecureTextEntry(false);
        alert->textFieldAtIndex(1)->setText("Band");
        // runPass lets the show finish before the keyboard is used, so the alert is the screen in
        // front.
        alert->show();
        runPass();
        return alert;
    }

    std::unique_ptr<ui::HardwareKeyboard> keyboard;
    std::shared_ptr<OverlayRecorder> recorder;
};

TEST_F(HardwareKeyboardTest, InAnAlertReturnPressesTheDefaultButtonAndEscapeTheCancelButton)
{
    struct Case {
        const char* name;
        KeyboardKey key;
        std::string emptyField; // "" leaves the title
        std::vector<std::string> events;
        bool staysUp;
    };
    const std::vector<Case> cases = {
        { "Return from the field", KeyboardKey::Return, "", { "alert clicked Save" }, false },
        { "Escape", KeyboardKey::Escape, "", { "alert clicked Cancel" }, false },
        { "Return while Save is disabled", KeyboardKey::Return, "empty", {}, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        recorder->events.clear();
        auto alert = showRenameAlert();
        // Select-all plus Backspace empties the first field, the one the alert focuses on show,
        // which disables Save through alertViewShouldEnableFirstOtherButton.
        if (!test.emptyField.empty()) {
            keyboard->selectAll();
            keyboard->pressKey(KeyboardKey::Backspace);
        }
        // pressKey reports the key as taken in every case, even when a disabled Save means nothing
        // is clicked.
        EXPECT_TRUE(keyboard->pressKey(test.key));
        EXPECT_EQ(recorder->events, test.events);
        EXPECT_EQ(alert->isVisible(), test.staysUp);
        // The alert is dismissed without animation before the next case shows a fresh one; the
        // events are cleared at the top of each pass, so anything this logs is not counted.
        alert->dismissWithClickedButtonIndex(0, false);
    }

    // An alert without fields: Return presses its only button, the cancel button.
    recorder->events.clear();
    auto notice = ui::AlertView::initWithTitle("Cannot Send Mail", "Mail is not set up on this device.", recorder, "OK", {});
    notice->show();
    // No runPass after show: the keyboard already treats the notice as the screen in front.
    EXPECT_TRUE(keyboard->pressKey(KeyboardKey::Return));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "alert clicked OK" }));
}

TEST_F(HardwareKeyboardTest, AFieldsDelegateThatRefusesReturnKeepsTheAlert)
{
    auto alert = showRenameAlert();
    auto refusing = std::make_shared<RefusingReturn>();
    alert->textFieldAtIndex(0)->setDelegate(refusing);
    // The key still counts as taken, but the field's refusal stops the alert from pressing Save.
    EXPECT_TRUE(keyboard->pressKey(KeyboardKey::Return));
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(HardwareKeyboardTest, EscapeDismissesASheetAsATapOutsideReturnPicksNothing)
{
    auto field = addField({ 10, 100, 300, 31 }, "Song");
    ASSERT_TRUE(field->becomeFirstResponder());
    auto sheet = ui::ActionSheet::initWithTitle("Media Source", recorder, "Cancel", std::nullopt, { "iPod Library", "Web" });
    sheet->showInView(window);
    // While the sheet is up, no view edits, so typing fails and the field's text stays "Song".
    EXPECT_EQ(keyboard->editingView(), nullptr) << "the field beneath the sheet takes no keys";
    EXPECT_TRUE(keyboard->typeText("x") == false && field->text() == "Song");
    // The sheet takes Return but picks no button, so it stays up and logs nothing.
    EXPECT_TRUE(keyboard->pressKey(KeyboardKey::Return));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(keyboard->pressKey(KeyboardKey::Escape));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "sheet cancel" }));
    EXPECT_FALSE(sheet->isVisible());
    // Waiting out the sheet's dismiss animation is what hands keys back to the field below.
    runFor(ui::ActionSheet::kAnimationDuration);
    EXPECT_EQ(keyboard->editingView(), field) << "keys reach the field again";
    EXPECT_FALSE(keyboard->pressKey(KeyboardKey::Escape)) << "nothing here takes Escape";
}

// The focus order runs top to bottom, then left to right within a row, and leaves out hidden and
// disabled fields. Here that gives left (y 100, x 10), right (y 100, x 170), subject (y 150), then
// the text view (y 200). The hidden field at y 50 and the disabled one at y 60 would come first
// but are skipped.
TEST_F(HardwareKeyboardTest, TabGoesThroughTheFieldsInReadingOrderAndRound)
{
    // Added out of order: the order is where they are.
    auto body = ui::TextView::initWithFrame({ 10, 200, 300, 100 });
    window->addSubview(body);
    auto subject = addField({ 10, 150, 300, 31 });
    auto right = addField({ 170, 100, 140, 31 });
    auto left = addField({ 10, 100, 140, 31 });
    auto hidden = addField({ 10, 50, 300, 31 });
    hidden->setHidden(true);
    auto disabled = addField({ 10, 60, 300, 31 });
    disabled->setEnabled(false);
    const std::vector<std::shared_ptr<ui::View>> order { left, right, subject, body };
    EXPECT_EQ(keyboard->focusOrder(), order);

    EXPECT_TRUE(keyboard->pressKey(KeyboardKey::Tab));
    EXPECT_EQ(keyboard->editingView(), left) << "from nowhere: the first";
    // With four views, i from 1 to 4 gives right, subject, body and then order[0], so Tab from the
    // last view wraps to left.
    for (std::size_t i = 1; i <= order.size(); ++i) {
        keyboard->pressKey(KeyboardKey::Tab);
        EXPECT_EQ(keyboard->editingView(), order[i % order.size()]) << i;
    }
    keyboard->pressKey(KeyboardKey::Tab, true);
    EXPECT_EQ(keyboard->editingView(), body) << "Shift-Tab goes back, round to the last";

    // In an alert, only its fields.
    auto alert = showRenameAlert();
    // With an alert up, only its two fields are in the order, and the first is focused on show
    // without a Tab.
    EXPECT_EQ(keyboard->focusOrder(), (std::vector<std::shared_ptr<ui::View>> { alert->textFieldAtIndex(0), alert->textFieldAtIndex(1) }));
    EXPECT_EQ(keyboard->editingView(), alert->textFieldAtIndex(0));
    keyboard->pressKey(KeyboardKey::Tab);
    EXPECT_EQ(keyboard->editingView(), alert->textFieldAtIndex(1));
    keyboard->pressKey(KeyboardKey::Tab);
    EXPECT_EQ(keyboard->editingView(), alert->textFieldAtIndex(0));
}

TEST_F(HardwareKeyboardTest, SelectAllCopyCutAndPasteWorkOnTheEditingFieldsSelection)
{
    auto field = addField({ 10, 100, 300, 31 }, "Band - Song");
    // Without a first responder, select-all fails and copy yields nothing.
    EXPECT_FALSE(keyboard->selectAll()) << "nothing edits";
    EXPECT_EQ(keyboard->copy(), std::nullopt);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(keyboard->copy(), std::nullopt) << "nothing selected";

    // The caret starts at the end of the text, so four Shift-Left presses select the last four
    // characters, "Song".
    for (int i = 0; i < 4; ++i)
        keyboard->pressKey(KeyboardKey::Left, true);
    EXPECT_EQ(keyboard->copy(), "Song");
    EXPECT_EQ(keyboard->cut(), "Song");
    EXPECT_EQ(field->text(), "Band - ");
    keyboard->pressKey(KeyboardKey::Home);
    // Pasted at the start, "Song\n" gives "Song Band - ": in the single-line field the newline
    // comes out as a space.
    EXPECT_TRUE(keyboard->paste("Song\n"));
    EXPECT_EQ(field->text(), "Song Band - ");
    // Shift-End selects from after the pasted "Song " to the end, and Delete removes that span.
    keyboard->pressKey(KeyboardKey::End, true);
    keyboard->pressKey(KeyboardKey::Delete);
    EXPECT_EQ(field->text(), "Song ");

    EXPECT_TRUE(keyboard->selectAll());
    EXPECT_TRUE(keyboard->typeText("Chime"));
    EXPECT_EQ(field->text(), "Chime") << "typing replaces what is selected";

    // With secure entry on, copy and cut both return nullopt, and the cut leaves the text as it
    // was.
    field->setSecureTextEntry(true);
    keyboard->selectAll();
    EXPECT_EQ(keyboard->copy(), std::nullopt) << "nothing leaves a secure field";
    EXPECT_EQ(keyboard->cut(), std::nullopt);
    EXPECT_EQ(field->text(), "Chime");
}

}
