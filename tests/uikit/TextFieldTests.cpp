/*
 * Tests TextField editing against a window fixture. A recording delegate and the field's
 * control-event actions write into one shared log. This lets each test check the exact order of
 * delegate questions, answers and events as the field is tapped, typed into, resigned or replaced
 * as first responder. DrawnFieldTest snapshots the window to find the tinted caret and selection
 * by pixel. xAfter predicts where the caret should stand after a given prefix.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::TextField;

// A delegate that records each question and answers as told.
class RecordingDelegate : public ui::TextFieldDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    // The answers come from the public flags, so a test can make begin or end fail.
    bool textFieldShouldBeginEditing(const std::shared_ptr<TextField>&) override { return note("should begin", allowBegin); }
    void textFieldDidBeginEditing(const std::shared_ptr<TextField>&) override { m_log.push_back("did begin"); }
    bool textFieldShouldEndEditing(const std::shared_ptr<TextField>&) override { return note("should end", allowEnd); }
    void textFieldDidEndEditing(const std::shared_ptr<TextField>&) override { m_log.push_back("did end"); }
    // Logs the range, the replacement and the text as it was before the change. It refuses only a
    // replacement of "!", so tests can check that a refused change leaves both text and selection
    // alone.
    bool textFieldShouldChangeCharactersInRangeReplacementString(const std::shared_ptr<TextField>& field, ns::Range range,
        const std::string& replacement) override
    {
        m_log.push_back(fmt::format("change {}+{} \"{}\" of \"{}\"", range.location, range.length, replacement, field->text()));
        return replacement != "!";
    }
    // Resigning from inside this question is how a test ends editing on return; answering true
    // alone leaves the field editing.
    bool textFieldShouldReturn(const std::shared_ptr<TextField>& field) override
    {
        m_log.push_back("should return");
        if (resignOnReturn)
            field->resignFirstResponder();
        return true;
    }

    bool allowBegin = true;
    bool allowEnd = true;
    bool resignOnReturn = false;

private:
    bool note(const char* what, bool answer)
    {
        m_log.push_back(what);
        return answer;
    }
    std::vector<std::string>& m_log;
};

class TextFieldTest : public WindowFixture {
protected:
    // The window is made key before the field is added, so the field can become first responder at
    // once. Delegate questions and the three editing events go into the same events log so their
    // interleaving can be checked.
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        field = TextField::initWithFrame({ 10, 100, 300, 31 });
        delegate = std::make_shared<RecordingDelegate>(events);
        field->setDelegate(delegate);
        for (auto [event, name] : { std::pair { ui::ControlEventEditingDidBegin, "event began" },
                 std::pair { ui::ControlEventEditingChanged, "event changed" },
                 std::pair { ui::ControlEventEditingDidEnd, "event ended" } }) {
            // Each action lambda keeps its own copy of its label.
            std::string label = name;
            field->addAction([this, label](const std::shared_ptr<ns::Object>&) { events.push_back(label); }, event);
        }
        window->addSubview(field);
    }

    std::shared_ptr<TextField> field;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(TextFieldTest, ATapStartsEditingAndTypingAsksTheDelegateInThePlatformsOrder)
{
    // The point lies inside the field's frame, x 10 to 310 and y 100 to 131.
    window->tapAt({ 50, 110 });
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), field);

    field->insertText("ab");
    field->insertText("!");
    field->insertText("\u00e9");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "ab");

    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    // The refused "!" leaves no changed event. The delete is asked as 2+2, which covers the whole
    // last character rather than one byte.
    EXPECT_EQ(events, (std::vector<std::string> { "should begin", "did begin", "event began", "change 0+0 \"ab\" of \"\"", "event changed", "change 2+0 \"!\" of \"ab\"", "change 2+0 \"\u00e9\" of \"ab\"", "event changed", "change 2+2 \"\" of \"ab\u00e9\"", "event changed", "should end", "did end", "event ended" }));
}

TEST_F(TextFieldTest, TypingIsIgnoredUnlessEditingAndTheDelegateCanRefuse)
{
    // Before the field is first responder, typing changes nothing.
    field->insertText("x");
    EXPECT_EQ(field->text(), "");

    delegate->allowBegin = false;
    // With the delegate refusing, becoming first responder fails and editing never starts.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());

    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowEnd = false;
    // A refused end keeps the field first responder.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(TextFieldTest, ReturnAsksTheDelegateWhichMayEndEditing)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    events.clear();
    // With resignOnReturn false, only the return question is logged. The second press resigns from
    // inside the delegate, which adds the end-of-editing sequence.
    field->pressReturn();
    EXPECT_TRUE(field->isEditing()) << "returning alone does not end editing";
    delegate->resignOnReturn = true;
    field->pressReturn();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(events, (std::vector<std::string> { "should return", "should return", "should end", "did end", "event ended" }));
}

TEST_F(TextFieldTest, AnotherFieldTakingFirstResponderEndsTheFirstOnesEditing)
{
    // This field has no delegate or actions, so the log holds only the first field's end of
    // editing.
    auto other = TextField::initWithFrame({ 10, 200, 300, 31 });
    window->addSubview(other);
    ASSERT_TRUE(field->becomeFirstResponder());
    events.clear();
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_EQ(window->firstResponder(), other);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(events, (std::vector<std::string> { "should end", "did end", "event ended" }));

    other->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr) << "leaving the window resigns";
    EXPECT_FALSE(other->isEditing());
}

TEST_F(TextFieldTest, TypingPostsTheTextChangeNotification)
{
    int posts = 0;
    // The observer is limited to this field, and its block captures the local posts by reference.
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(ui::kTextFieldTextDidChangeNotification, field.get(),
        [&](const ns::Notification&) { ++posts; });
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("a");
    // Setting the text from code changes it but posts nothing.
    field->setText("programmatic");
    EXPECT_EQ(posts, 1) << "only typing posts";
    // Removed before posts goes out of scope, so no later post reaches the dead local.
    ns::NotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST_F(TextFieldTest, ASecureFieldShowsADotPerCharacter)
{
    // Four characters give four dots, whatever their byte length.
    field->setText("p\u00e4ss");
    EXPECT_EQ(field->displayedText(), "p\u00e4ss");
    field->setSecureTextEntry(true);
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022");
}

TEST_F(TextFieldTest, TheRightViewShowsByItsModeAndNarrowsTheText)
{
    auto reload = ui::View::initWithFrame({ 0, 0, 25, 25 });
    field->setRightView(reload);
    field->setRightViewMode(ui::TextFieldViewModeUnlessEditing);
    field->layoutIfNeeded();
    EXPECT_FALSE(reload->isHidden());
    // The right view sits against the right edge at 300 - 25 = 275 and is centred vertically at
    // (31 - 25) / 2 = 3.
    EXPECT_EQ(reload->frame(), cg::Rect(275, 3, 25, 25));
    EXPECT_LE(field->textRectForBounds(field->bounds()).maxX(), 275);
    // UnlessEditing hides the view once editing starts, and the text rect then takes the full
    // width of 300.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->layoutIfNeeded();
    EXPECT_TRUE(reload->isHidden());
    EXPECT_EQ(field->textRectForBounds(field->bounds()).maxX(), 300);
}

// The field in a window drawn at one pixel per point: whether the pixel at a window point is
// (nearly) the field's tint, which the caret is drawn in.
class DrawnFieldTest : public TextFieldTest {
protected:
    void SetUp() override
    {
        TextFieldTest::SetUp();
        // A white background lets tinted caret and selection pixels stand out.
        field->setBackgroundColor(cg::Color::whiteColor());
    }

    bool isTint(const cg::ImagePtr& image, double x, double y) const
    {
        // Only red, green and blue are compared, each within 0.1; alpha is ignored.
        const cg::Color pixel = image->colorAtPixel(static_cast<int>(x), static_cast<int>(y));
        const cg::Color tint = field->tintColor();
        return std::abs(pixel.redComponent() - tint.redComponent()) < 0.1 && std::abs(pixel.greenComponent() - tint.greenComponent()) < 0.1
            && std::abs(pixel.blueComponent() - tint.blueComponent()) < 0.1;
    }
    // The window x of the first and last columns that show the tint on the field's middle line.
    std::pair<double, double> tintedColumns() const
    {
        // At scale 1 each window point is one pixel, so window x values index the image directly.
        auto image = window->snapshot(1);
        const double y = field->frame().midY();
        // Both stay -1 when no column shows the tint.
        double first = -1, last = -1;
        for (double x = field->frame().minX(); x < field->frame().maxX(); ++x) {
            if (isTint(image, x, y)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return { first, last };
    }
    // The window x where the field's text would put a caret after `prefix`.
    double xAfter(std::string_view prefix) const
    {
        // Adds the field's origin, the text rect's left edge and the prefix's width in the field's
        // font. This only matches the screen while the text is not slid sideways.
        return field->frame().minX() + field->textRectForBounds(field->bounds()).minX()
            + cg::TextLayout::measure(prefix, { .font = field->font() }, { 0, 0 }).width;
    }
};

TEST_F(TextFieldTest, TypingGoesToTheCaretAndReplacesTheSelection)
{
    field->setText("Sng");
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->selectedRange(), (ns::Range { 3, 0 })) << "editing starts with the caret at the end";
    events.clear();
    // Two left moves from 3 put the caret at 1, between "S" and "ng".
    field->moveCaret(ui::TextMotion::Left, false);
    field->moveCaret(ui::TextMotion::Left, false);
    field->insertText("o");
    EXPECT_EQ(field->text(), "Song");
    EXPECT_EQ(field->selectedRange(), (ns::Range { 2, 0 }));

    // Extending to the line end selects 2 to 4, which is "ng".
    field->moveCaret(ui::TextMotion::LineEnd, true);
    EXPECT_EQ(field->textToCopy(), "ng");
    field->insertText("!");
    EXPECT_EQ(field->text(), "Song") << "a refused change keeps the text";
    EXPECT_EQ(field->selectedRange(), (ns::Range { 2, 2 })) << "and the selection";
    // With a selection, delete forward removes the selection instead of one character and is asked
    // as 2+2 with an empty replacement.
    field->deleteForward();
    EXPECT_EQ(field->text(), "So");
    field->selectAll();
    field->insertText("Chime");
    EXPECT_EQ(field->text(), "Chime");
    EXPECT_EQ(events, (std::vector<std::string> { "change 1+0 \"o\" of \"Sng\"", "event changed", "change 2+2 \"!\" of \"Song\"", "change 2+2 \"\" of \"Song\"", "event changed", "change 0+2 \"Chime\" of \"So\"", "event changed" }));

    field->resignFirstResponder();
    // Once editing has ended, selection and typing calls are ignored.
    field->selectAll();
    field->insertText("x");
    EXPECT_EQ(field->text(), "Chime") << "nothing moves or changes once editing has ended";
}

TEST_F(TextFieldTest, PastedLinesBecomeOneAndASecureFieldGivesNothingToCopy)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    // Each of "\r\n", "\n" and "\r" becomes a single space, including the trailing one.
    field->paste("Band\r\nSong\nB-side\r");
    EXPECT_EQ(field->text(), "Band Song B-side ");
    field->selectAll();
    EXPECT_EQ(field->textToCopy(), "Band Song B-side ");
    field->setSecureTextEntry(true);
    // A secure field gives nothing to copy even with everything selected.
    EXPECT_EQ(field->textToCopy(), "");
}

TEST_F(DrawnFieldTest, TheCaretIsDrawnWhereItIsAndATapWhileEditingMovesIt)
{
    field->setText("Band Song");
    window->tapAt(field->frame().center());
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(field->selectedRange(), (ns::Range { 9, 0 })) << "the tap that starts editing puts the caret at the end";
    auto [first, last] = tintedColumns();
    EXPECT_NEAR(first, xAfter("Band Song"), 2) << "the caret after the text";
    EXPECT_LE(last - first, 3) << "a caret is a thin line";

    // One point right of the boundary after "Band" resolves to offset 4.
    window->tapAt({ xAfter("Band") + 1, field->frame().midY() });
    EXPECT_EQ(field->selectedRange(), (ns::Range { 4, 0 }));
    std::tie(first, last) = tintedColumns();
    EXPECT_NEAR(first, xAfter("Band"), 2);

    // Five points in from the field's right edge lies past the text.
    window->tapAt({ field->frame().maxX() - 5, field->frame().midY() });
    EXPECT_EQ(field->selectedRange(), (ns::Range { 9, 0 })) << "past the text: its end";

    // A selection is tinted behind the text it covers.
    field->moveCaret(ui::TextMotion::LineStart, true);
    // After shift-home the selection runs from 0 to 9, so the whole text is selected.
    auto image = window->snapshot(1);
    // Above the "a", within its line.
    const cg::Color behind = image->colorAtPixel(static_cast<int>(xAfter("B") + 3), static_cast<int>(field->frame().midY() - 7));
    EXPECT_LT(behind.redComponent(), 0.95) << "selected: no longer white";
    EXPECT_GT(behind.blueComponent(), behind.redComponent()) << "in a tint of the field's colour";
}

TEST_F(DrawnFieldTest, ALongTextSlidesToKeepTheCaretInView)
{
    // Eighty W's are far wider than the 300-point field.
    field->setText(std::string(80, 'W'));
    ASSERT_TRUE(field->becomeFirstResponder());
    auto [first, last] = tintedColumns();
    EXPECT_GT(first, field->frame().maxX() - 8) << "at the end, by the right edge";
    EXPECT_LE(last, field->frame().maxX());
    field->moveCaret(ui::TextMotion::LineStart, false);
    std::tie(first, last) = tintedColumns();
    EXPECT_LT(first, field->frame().minX() + 4) << "at the start, by the left edge";
    field->moveCaret(ui::TextMotion::Right, false);
    std::tie(first, last) = tintedColumns();
    // xAfter assumes no slide, so matching it shows the text is back at its start and one Right
    // step did not move it.
    EXPECT_NEAR(first, xAfter("W"), 2) << "moving within the view does not slide it";
}

}
