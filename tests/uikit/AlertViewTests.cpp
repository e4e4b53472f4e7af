/*
 * Drives alert views inside a window that is made key and visible, checking button indexing, the
 * order of delegate callbacks around a tap or a dismissal by code, layering and touch capture,
 * self-retention while shown, text field styles and enabling of the first other button.
 * AlertRecorder is the delegate: each callback appends a line naming the button index and whether
 * the alert was visible or still in a window, so a test compares its events vector against the
 * exact sequence it expects. Time moves only through runPass and runFor, so each animation step is
 * placed by how much of kAnimationDuration has been run.
 */
#include <gtest/gtest.h>

#include "platform/uikit/AlertView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/TextField.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::AlertView;

// Records what an alert tells it; enables the first other button only once field 0 has text.
class AlertRecorder : public ns::Object, public ui::AlertViewDelegate {
public:
    // The constructor is private, so make is the way to build a recorder and each one lives in a
    // shared_ptr, which is what initWithTitle takes as the delegate.
    static std::shared_ptr<AlertRecorder> make() { return std::shared_ptr<AlertRecorder>(new AlertRecorder); }

    void alertViewClickedButtonAtIndex(const std::shared_ptr<AlertView>& alert, long index) override
    {
        // Logs whether the alert still reports itself visible when the click arrives; the tests
        // expect true, so the click is told before the alert hides.
        events.push_back(fmt::format("clicked {} visible {}", index, alert->isVisible()));
    }
    void alertViewWillDismissWithButtonIndex(const std::shared_ptr<AlertView>& alert, long index) override
    {
        // window() != nullptr tells whether the alert is still attached; the tests expect true
        // before the dismissal and false once the animation has finished, unless the alert was
        // shown again meanwhile.
        events.push_back(fmt::format("will dismiss {} in window {}", index, alert->window() != nullptr));
    }
    void alertViewDidDismissWithButtonIndex(const std::shared_ptr<AlertView>& alert, long index) override
    {
        events.push_back(fmt::format("did dismiss {} in window {}", index, alert->window() != nullptr));
    }
    bool alertViewShouldEnableFirstOtherButton(const std::shared_ptr<AlertView>& alert) override
    {
        // With requireText off the first other button is enabled; with it on, it is enabled only
        // while field 0 holds at least one character, so an alert must have a text field whenever
        // requireText is set.
        return !requireText || !alert->textFieldAtIndex(0)->text().empty();
    }

    std::vector<std::string> events;
    bool requireText = false;

private:
    AlertRecorder() = default;
};

class AlertViewTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Alerts go into the key window, so the window must be key and visible before any test
        // calls show; WithoutAKeyWindowNothingShows undoes this on purpose.
        window->makeKeyAndVisible();
        recorder = AlertRecorder::make();
    }

    void tapButton(const std::shared_ptr<ui::Button>& button)
    {
        // Converts the button's bounds with a null target view into window coordinates and taps
        // their centre, so the tap reaches the button wherever the alert has laid it out.
        window->tapAt(button->convertRectToView(button->bounds(), nullptr).center());
    }

    std::shared_ptr<AlertRecorder> recorder;
};

TEST_F(AlertViewTest, CancelComesFirstThenTheOthersInOrder)
{
    // Cancel takes index 0 and the other titles follow in order, so Save is 1 and Share 2; indexes
    // 3 and -1 are out of range and give nullopt, and a button added afterwards gets the next
    // index, 3.
    auto alert = AlertView::initWithTitle("Title", "Message", recorder, "Cancel", { "Save", "Share" });
    EXPECT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "Share");
    EXPECT_EQ(alert->buttonTitleAtIndex(3), std::nullopt);
    EXPECT_EQ(alert->buttonTitleAtIndex(-1), std::nullopt);
    EXPECT_EQ(alert->addButtonWithTitle("More"), 3);

    // Without a cancel title the cancel index is -1 and the first other button moves to index 0.
    auto noCancel = AlertView::initWithTitle("Oops!", std::nullopt, nullptr, std::nullopt, { "Ok" });
    EXPECT_EQ(noCancel->cancelButtonIndex(), -1);
    EXPECT_EQ(noCancel->firstOtherButtonIndex(), 0);
}

TEST_F(AlertViewTest, APressedButtonIsToldThenTheAlertLeavesAfterItsAnimation)
{
    auto alert = AlertView::initWithTitle("Rename", "", recorder, "Cancel", { "Save" });
    alert->show();
    runPass();
    EXPECT_TRUE(alert->isVisible());
    // This tap lands while the alert is still animating in; the empty log shows it was ignored.
    tapButton(alert->buttonAtIndex(1));
    EXPECT_TRUE(recorder->events.empty()) << "no button takes a touch until the alert has appeared";
    runFor(AlertView::kAnimationDuration);
    // After one full animation duration the alert covers the whole window.
    EXPECT_EQ(alert->frame(), window->bounds());

    tapButton(alert->buttonAtIndex(1));
    // The click and will-dismiss arrive during the tap, in that order, while the alert is still in
    // the window, and the alert stops reporting itself visible at once.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "clicked 1 visible true", "will dismiss 1 in window true" }));
    EXPECT_FALSE(alert->isVisible());

    // Halfway through the dismissal animation nothing more is logged; after the second half the
    // did-dismiss arrives with the alert already out of the window.
    runFor(AlertView::kAnimationDuration / 2);
    EXPECT_EQ(recorder->events.size(), 2u) << "did-dismiss waits for the animation";
    runFor(AlertView::kAnimationDuration / 2);
    EXPECT_EQ(recorder->events.back(), "did dismiss 1 in window false");
}

TEST_F(AlertViewTest, DismissingByCodeTellsNoClick)
{
    auto alert = AlertView::initWithTitle("Busy", std::nullopt, recorder, "Cancel", {});
    alert->show();
    // An unanimated dismissal by code sends will- and did-dismiss at once, with no click callback,
    // because no button was pressed.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "will dismiss 0 in window true", "did dismiss 0 in window false" }));
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(recorder->events.size(), 2u) << "an alert that is gone is not dismissed again";
}

TEST_F(AlertViewTest, ItStaysAboveEverythingAndTakesEveryTouch)
{
    int pressed = 0;
    auto underneath = ui::Button::buttonWithType(ui::ButtonTypeSystem);
    underneath->setFrame({ 0, 0, 320, 100 });
    underneath->addAction([&](const std::shared_ptr<ns::Object>&) { ++pressed; }, ui::ControlEventTouchUpInside);
    window->addSubview(underneath);

    auto alert = AlertView::initWithTitle("Wait", "Working", recorder, "Cancel", {});
    alert->show();
    // A view added after show still ends below the alert, so the alert keeps itself last among the
    // window's subviews.
    window->addSubview(ui::View::initWithFrame({ 0, 0, 50, 50 }));
    EXPECT_EQ(window->subviews().back(), alert) << "views added later go under the alert";

    // The point (160, 50) lies inside the underneath button's 320 x 100 frame, so only the alert
    // taking the touch keeps pressed at 0.
    window->tapAt({ 160, 50 });
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(alert->isVisible()) << "a tap beside the panel does not dismiss an alert";

    // Dismissed with animation, yet the next tap already reaches the button: touch capture ends at
    // the dismissal, not after the fade.
    alert->dismissWithClickedButtonIndex(0, true);
    window->tapAt({ 160, 50 });
    EXPECT_EQ(pressed, 1) << "from the dismissal on, touches reach the screen again";
}

TEST_F(AlertViewTest, ShownAgainWhileItFadesItStays)
{
    auto alert = AlertView::initWithTitle("Again", std::nullopt, recorder, "OK", {});
    alert->show();
    // Show is called again while the animated dismissal is still running.
    alert->dismissWithClickedButtonIndex(0, true);
    alert->show();
    EXPECT_TRUE(alert->isVisible());
    runFor(AlertView::kAnimationDuration);
    // The first showing's did-dismiss still arrives after the animation, but reports the alert in
    // a window because the second show put it back; the alert then stays attached at full alpha.
    EXPECT_EQ(recorder->events.back(), "did dismiss 0 in window true") << "the first showing ended";
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->superview(), window);
    EXPECT_EQ(alert->alpha(), 1);
}

TEST_F(AlertViewTest, KeepsItselfAliveWhileShown)
{
    // Only a weak reference survives the block, so the alert outlives it only by holding itself
    // while shown, and its expiring after the dismissal shows it lets go once it has left.
    std::weak_ptr<AlertView> weakAlert;
    {
        auto alert = AlertView::initWithTitle("Saved", std::nullopt, recorder, "OK", {});
        alert->show();
        weakAlert = alert;
    }
    runFor(AlertView::kAnimationDuration);
    ASSERT_FALSE(weakAlert.expired());
    tapButton(weakAlert.lock()->buttonAtIndex(0));
    runFor(AlertView::kAnimationDuration);
    EXPECT_EQ(recorder->events.back(), "did dismiss 0 in window false");
    EXPECT_TRUE(weakAlert.expired()) << "released once it has left";
}

TEST_F(AlertViewTest, StylesMakeTheirTextFields)
{
    struct Case {
        ui::AlertViewStyle style;
        std::vector<std::pair<std::string, bool>> fields; // placeholder, secure
    };
    // Each style lists the fields it should make, in index order, with their placeholder and
    // whether entry is secure; the default style makes none.
    const std::vector<Case> cases = {
        { ui::AlertViewStyleDefault, {} },
        { ui::AlertViewStyleSecureTextInput, { { "", true } } },
        { ui::AlertViewStylePlainTextInput, { { "", false } } },
        { ui::AlertViewStyleLoginAndPasswordInput, { { "Login", false }, { "Password", true } } },
    };
    for (const auto& test : cases) {
        // Tags any failure with the style's number, since one test runs every style.
        SCOPED_TRACE(static_cast<int>(test.style));
        auto alert = AlertView::initWithTitle("Fields", std::nullopt, recorder, "Cancel", { "OK" });
        alert->setAlertViewStyle(test.style);
        for (std::size_t i = 0; i < test.fields.size(); ++i) {
            auto field = alert->textFieldAtIndex(static_cast<long>(i));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->placeholder(), test.fields[i].first);
            EXPECT_EQ(field->isSecureTextEntry(), test.fields[i].second);
        }
        // Clears the log first so the check below sees only the message from asking for the one
        // index past the style's last field.
        logs().clear();
        EXPECT_EQ(alert->textFieldAtIndex(static_cast<long>(test.fields.size())), nullptr);
        EXPECT_TRUE(logs().contains("text field index")) << "asking for a field the style lacks is logged";
    }
}

TEST_F(AlertViewTest, TheFirstFieldEditsAndTheDelegateEnablesTheFirstOtherButton)
{
    recorder->requireText = true;
    auto alert = AlertView::initWithTitle("Enter title & artist", "", recorder, "Cancel", { "Save" });
    alert->setAlertViewStyle(ui::AlertViewStyleLoginAndPasswordInput);
    alert->show();
    auto title = alert->textFieldAtIndex(0);
    // Showing starts editing the first field, and since it starts empty Save is disabled while
    // Cancel is not.
    EXPECT_TRUE(title->isEditing());
    EXPECT_FALSE(alert->buttonAtIndex(1)->isEnabled());
    EXPECT_TRUE(alert->buttonAtIndex(0)->isEnabled());

    // Four characters in, Save enables; four deletions empty the field and disable it again, so
    // the delegate is consulted after each edit.
    title->insertText("Song");
    EXPECT_TRUE(alert->buttonAtIndex(1)->isEnabled());
    title->deleteBackward();
    title->deleteBackward();
    title->deleteBackward();
    title->deleteBackward();
    EXPECT_FALSE(alert->buttonAtIndex(1)->isEnabled());

    // Waits out the appearing animation so the taps below are not ignored for arriving too early.
    runFor(AlertView::kAnimationDuration);
    tapButton(alert->buttonAtIndex(1));
    EXPECT_TRUE(alert->isVisible()) << "a disabled button does nothing";
    tapButton(alert->buttonAtIndex(0));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(title->isEditing()) << "the dismissal ends the editing";
}

TEST_F(AlertViewTest, WithoutAKeyWindowNothingShows)
{
    // Resets the shared application, leaving no key window for the alert to go into.
    ui::Application::sharedApplication()->reset();
    auto alert = AlertView::initWithTitle("Lost", std::nullopt, recorder, "OK", {});
    alert->show();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(logs().contains("cannot show \"Lost\""));
}

}
