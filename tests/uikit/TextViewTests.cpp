/*
 * Tests TextView, the multi-line editor, in a 300 by 200 view inside a shown window. A recording
 * delegate logs each begin, end and change question and each did-change with the resulting text.
 * One test checks how return, refused changes and growth in fitted height follow typing. The other
 * checks caret motion over the laid-out lines and tap placement, using windowPoint to turn view
 * points into the window points tapAt takes.
 */
#include <gtest/gtest.h>

#include "platform/uikit/TextView.h"
#include "platform/uikit/TextViewDelegate.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::TextMotion;
using ui::TextView;

class RecordingTextViewDelegate : public ui::TextViewDelegate {
public:
    explicit RecordingTextViewDelegate(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    // Begin and end questions are all answered yes; only a replacement of "!" is refused.
    bool textViewShouldBeginEditing(const std::shared_ptr<TextView>&) override { return note("should begin"); }
    void textViewDidBeginEditing(const std::shared_ptr<TextView>&) override { note("did begin"); }
    bool textViewShouldEndEditing(const std::shared_ptr<TextView>&) override { return note("should end"); }
    void textViewDidEndEditing(const std::shared_ptr<TextView>&) override { note("did end"); }
    bool textViewShouldChangeTextInRangeReplacementText(const std::shared_ptr<TextView>&, ns::Range range, const std::string& text) override
    {
        m_log.push_back(fmt::format("change {}+{} \"{}\"", range.location, range.length, text));
        return text != "!";
    }
    // Logs the text after each accepted change, so a refused change leaves no entry.
    void textViewDidChange(const std::shared_ptr<TextView>& view) override { m_log.push_back("did change to \"" + view->text() + "\""); }

private:
    bool note(const char* what)
    {
        m_log.push_back(what);
        return true;
    }
    std::vector<std::string>& m_log;
};

class TextViewTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        view = TextView::initWithFrame({ 10, 100, 300, 200 });
        delegate = std::make_shared<RecordingTextViewDelegate>(events);
        view->setDelegate(delegate);
        window->addSubview(view);
    }

    // tapAt takes window points, so this maps a point given in the view's own coordinates.
    cg::Point windowPoint(cg::Point inView) const { return view->convertPointToView(inView, nullptr); }

    std::shared_ptr<TextView> view;
    std::shared_ptr<RecordingTextViewDelegate> delegate;
};

TEST_F(TextViewTest, ReturnBreaksTheLineTheDelegateSeesEachChangeAndTheViewGrows)
{
    // The height for one line is measured before any text is typed.
    const double oneLine = view->sizeThatFits({ 300, 0 }).height;
    ASSERT_TRUE(view->becomeFirstResponder());
    view->insertText("Two tones");
    // The delegate refuses this change, so no did-change follows it.
    view->insertText("!");
    // Return is asked as a change inserting "\n" at the caret, 9.
    EXPECT_TRUE(view->pressReturn());
    view->insertText("Me");
    EXPECT_EQ(view->text(), "Two tones\nMe");
    EXPECT_GT(view->sizeThatFits({ 300, 0 }).height, oneLine + 10) << "a line more";
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(view->pressReturn()) << "not while it does not edit";
    EXPECT_EQ(events, (std::vector<std::string> { "should begin", "did begin", "change 0+0 \"Two tones\"", "did change to \"Two tones\"", "change 9+0 \"!\"", "change 9+0 \"\n\"", "did change to \"Two tones\n\"", "change 10+0 \"Me\"", "did change to \"Two tones\nMe\"", "should end", "did end" }));
}

TEST_F(TextViewTest, UpAndDownFollowTheLaidOutLinesAndATapPutsTheCaret)
{
    view->setText("First line\nSecond line\nThird");
    ASSERT_TRUE(view->becomeFirstResponder());
    // In "First line\nSecond line\nThird", the second line starts at 11 and the last runs from 23
    // to the end at 28.
    view->setSelectedRange({ 14, 0 }); // "Sec|ond"
    const cg::Rect before = view->caretRect();
    view->moveCaret(TextMotion::Up, false);
    EXPECT_LE(view->selectedRange().location, 10u) << "on the line above";
    EXPECT_NEAR(view->caretRect().minX(), before.minX(), 5) << "at about the same place";
    // One line up, the caret's top rises by one caret height.
    EXPECT_NEAR(view->caretRect().minY(), before.minY() - before.height(), 1);
    view->moveCaret(TextMotion::Up, false);
    EXPECT_EQ(view->selectedRange(), (ns::Range { 0, 0 })) << "up from the first line: its start";
    view->moveCaret(TextMotion::Down, true);
    // From 0, moving down lands at 11, the start of the second line, and Shift keeps the anchor at
    // 0.
    EXPECT_EQ(view->selectedRange(), (ns::Range { 0, 11 })) << "Shift extends down to the line below";
    // 27 lies before the final "d"; moving down from the last line goes to the end, 28.
    view->setSelectedRange({ 27, 0 });
    view->moveCaret(TextMotion::Down, false);
    EXPECT_EQ(view->selectedRange(), (ns::Range { 28, 0 })) << "down from the last line: the end";

    // A tap on the second line puts the caret there; a tap below the text, at its end.
    const cg::Rect second = view->caretRect();
    // Only the caret height is taken from second. A y of 1.5 heights below the top inset lands mid
    // second line, and an x just inside the left inset picks its start, 11.
    window->tapAt(windowPoint({ view->textContainerInset().left + 1, view->textContainerInset().top + second.height() * 1.5 }));
    EXPECT_EQ(view->selectedRange(), (ns::Range { 11, 0 }));
    // (150, 190) is near the bottom of the 200-tall view, below all three lines.
    window->tapAt(windowPoint({ 150, 190 }));
    EXPECT_EQ(view->selectedRange(), (ns::Range { 28, 0 }));
}

}
