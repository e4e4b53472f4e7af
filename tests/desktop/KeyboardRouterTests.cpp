/*
 * Calls the keyboard router directly with GDK key values and modifier masks, over the shared input
 * scene. Text and editing keys are expected to be taken only while the text field edits, which
 * starts with a tap at 160,435. The close shortcuts work without it, and each one calls the
 * counting callback given to the router.
 */
#include <gtest/gtest.h>

#include "InputScene.h"
#include "desktop/KeyboardRouter.h"

namespace {

// The keyboard without a display: keys and committed text, no clipboard.
class KeyboardRouterTest : public InputSceneFixture {
protected:
    void SetUp() override
    {
        InputSceneFixture::SetUp();
        // The close callback only counts, so tests check how many close requests a key produced.
        keyboard = std::make_unique<desktop::KeyboardRouter>(window, nullptr, [this] { ++closeRequests; });
    }

    void TearDown() override
    {
        // The router goes before the scene and window it was given.
        keyboard.reset();
        InputSceneFixture::TearDown();
    }

    std::unique_ptr<desktop::KeyboardRouter> keyboard;
    int closeRequests = 0;
};

TEST_F(KeyboardRouterTest, TypingAndKeysGoToTheEditingFieldOnly)
{
    EXPECT_FALSE(keyboard->commitText("lost"));
    EXPECT_FALSE(keyboard->keyPressed(GDK_KEY_Return, GdkModifierType(0)));
    EXPECT_FALSE(keyboard->keyPressed(GDK_KEY_BackSpace, GdkModifierType(0)));
    EXPECT_FALSE(keyboard->keyPressed(GDK_KEY_a, GDK_CONTROL_MASK)) << "nothing to select in";
    EXPECT_EQ(keyboard->editingView(), nullptr);

    window->tapAt({ 160, 435 });
    ASSERT_EQ(keyboard->editingView(), scene->field);
    EXPECT_TRUE(keyboard->commitText("Caf\u00e9"));
    EXPECT_TRUE(keyboard->commitText("s"));
    EXPECT_TRUE(keyboard->keyPressed(GDK_KEY_BackSpace, GdkModifierType(0)));
    EXPECT_EQ(scene->field->text(), "Caf\u00e9");
    // The second Backspace removes é, two bytes in UTF-8, in one step.
    EXPECT_TRUE(keyboard->keyPressed(GDK_KEY_BackSpace, GdkModifierType(0)));
    EXPECT_EQ(scene->field->text(), "Caf") << "a character, not a byte";
    // The keypad's Enter acts as Return and reaches the delegate, which logs the field's text.
    EXPECT_TRUE(keyboard->keyPressed(GDK_KEY_KP_Enter, GdkModifierType(0)));
    EXPECT_EQ(scene->events.back(), "return \"Caf\"");

    scene->field->resignFirstResponder();
    // Once the field resigns, committed text is refused again and the text stays as it was.
    EXPECT_FALSE(keyboard->commitText("after"));
    EXPECT_EQ(scene->field->text(), "Caf");
}

TEST_F(KeyboardRouterTest, TheDesktopsKeysAndShortcutsMeanWhatTheyMeanThere)
{
    struct Case {
        const char* name;
        guint keyval;
        GdkModifierType state;
        bool taken;
        ns::Range selection; // in "Band - Song", the caret at first after "Band"
        std::string text = "Band - Song";
    };
    const auto none = GdkModifierType(0);
    const auto shift = GDK_SHIFT_MASK;
    // Selections are location and length. From caret 4, Shift-End selects the 7 characters up to
    // the end at 11, and Delete removes the space after the caret. Keys the router does not take
    // leave the caret and text as they were.
    const std::vector<Case> cases = {
        { "Left", GDK_KEY_Left, none, true, { 3, 0 } },
        { "Shift-Left", GDK_KEY_Left, shift, true, { 3, 1 } },
        { "Right on the keypad", GDK_KEY_KP_Right, none, true, { 5, 0 } },
        { "Shift-Right", GDK_KEY_Right, shift, true, { 4, 1 } },
        { "Home", GDK_KEY_Home, none, true, { 0, 0 } },
        { "Shift-Home", GDK_KEY_Home, shift, true, { 0, 4 } },
        { "End", GDK_KEY_End, none, true, { 11, 0 } },
        { "Shift-End", GDK_KEY_End, shift, true, { 4, 7 } },
        { "Delete", GDK_KEY_Delete, none, true, { 4, 0 }, "Band- Song" },
        { "Ctrl+A", GDK_KEY_a, GDK_CONTROL_MASK, true, { 0, 11 } },
        { "Ctrl+A with Caps Lock", GDK_KEY_A, GdkModifierType(GDK_CONTROL_MASK | GDK_LOCK_MASK), true, { 0, 11 } },
        { "Ctrl+B is the desktop's", GDK_KEY_b, GDK_CONTROL_MASK, false, { 4, 0 } },
        { "Alt+Left is the desktop's", GDK_KEY_Left, GDK_ALT_MASK, false, { 4, 0 } },
        { "F1 is the desktop's", GDK_KEY_F1, none, false, { 4, 0 } },
    };
    window->tapAt({ 160, 435 });
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from the same text and caret, so no case depends on the one before.
        scene->field->setText("Band - Song");
        scene->field->setSelectedRange({ 4, 0 });
        EXPECT_EQ(keyboard->keyPressed(test.keyval, test.state), test.taken);
        EXPECT_EQ(scene->field->selectedRange(), test.selection);
        EXPECT_EQ(scene->field->text(), test.text);
    }
    // None of these keys, Ctrl+A included, counts as a close request.
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(KeyboardRouterTest, CtrlWAndCtrlQCloseTheWindowAsItsCloseButtonDoes)
{
    EXPECT_TRUE(keyboard->keyPressed(GDK_KEY_w, GDK_CONTROL_MASK));
    // Q with Shift held arrives as the upper-case key value and still closes.
    EXPECT_TRUE(keyboard->keyPressed(GDK_KEY_Q, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    EXPECT_EQ(closeRequests, 2);
}

}
