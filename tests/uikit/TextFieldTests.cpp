#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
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
    bool textFieldShouldBeginEditing(const std::shared_ptr<TextField>&) override { return note("should begin", allowBegin); }
    void textFieldDidBeginEditing(const std::shared_ptr<TextField>&) override { m_log.push_back("did begin"); }
    bool textFieldShouldEndEditing(const std::shared_ptr<TextField>&) override { return note("should end", allowEnd); }
    void textFieldDidEndEditing(const std::shared_ptr<TextField>&) override { m_log.push_back("did end"); }
    bool textFieldShouldChangeCharactersInRangeReplacementString(const std::shared_ptr<TextField>& field, ns::Range range,
        const std::string& replacement) override
    {
        m_log.push_back(fmt::format("change {}+{} \"{}\" of \"{}\"", range.location, range.length, replacement, field->text()));
        return replacement != "!";
    }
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
    EXPECT_EQ(events, (std::vector<std::string> {
                          "should begin", "did begin", "event began",
                          "change 0+0 \"ab\" of \"\"", "event changed",
                          "change 2+0 \"!\" of \"ab\"",
                          "change 2+0 \"\u00e9\" of \"ab\"", "event changed",
                          "change 2+2 \"\" of \"ab\u00e9\"", "event changed",
                          "should end", "did end", "event ended" }));
}

TEST_F(TextFieldTest, TypingIsIgnoredUnlessEditingAndTheDelegateCanRefuse)
{
    field->insertText("x");
    EXPECT_EQ(field->text(), "");

    delegate->allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());

    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowEnd = false;
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(TextFieldTest, ReturnAsksTheDelegateWhichMayEndEditing)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    events.clear();
    field->pressReturn();
    EXPECT_TRUE(field->isEditing()) << "returning alone does not end editing";
    delegate->resignOnReturn = true;
    field->pressReturn();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(events, (std::vector<std::string> { "should return", "should return", "should end", "did end", "event ended" }));
}

TEST_F(TextFieldTest, AnotherFieldTakingFirstResponderEndsTheFirstOnesEditing)
{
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
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(ui::kTextFieldTextDidChangeNotification, field.get(),
        [&](const ns::Notification&) { ++posts; });
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("a");
    field->setText("programmatic");
    EXPECT_EQ(posts, 1) << "only typing posts";
    ns::NotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST_F(TextFieldTest, ASecureFieldShowsADotPerCharacter)
{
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
    EXPECT_EQ(reload->frame(), cg::Rect(275, 3, 25, 25));
    EXPECT_LE(field->textRectForBounds(field->bounds()).maxX(), 275);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->layoutIfNeeded();
    EXPECT_TRUE(reload->isHidden());
    EXPECT_EQ(field->textRectForBounds(field->bounds()).maxX(), 300);
}

}
