/*
 * Tests the action sheet on its own, in a window holding one full-size view to show it in. A
 * SheetRecorder delegate logs every callback as a line of text, so each test compares the exact
 * sequence of click, cancel and dismiss events. Showing takes ActionSheet::kAnimationDuration to
 * finish, and the tests run the loop for that long before touching the sheet and again after a tap
 * before checking the result.
 */
#include <gtest/gtest.h>

#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/Button.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::ActionSheet;

class SheetRecorder : public ns::Object, public ui::ActionSheetDelegate {
public:
    // The constructor is private, so a recorder exists only inside a shared_ptr, which is how it
    // is handed to a sheet as its delegate.
    static std::shared_ptr<SheetRecorder> make() { return std::shared_ptr<SheetRecorder>(new SheetRecorder); }

    void actionSheetClickedButtonAtIndex(const std::shared_ptr<ActionSheet>&, long index) override
    {
        events.push_back(fmt::format("clicked {}", index));
    }
    void actionSheetCancel(const std::shared_ptr<ActionSheet>&) override { events.push_back("cancel"); }
    void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<ActionSheet>&, long index) override
    {
        events.push_back(fmt::format("will dismiss {}", index));
    }
    void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<ActionSheet>& sheet, long index) override
    {
        // Index -1, meaning no button, has no title and prints as none.
        events.push_back(fmt::format("did dismiss {} \"{}\"", index, sheet->buttonTitleAtIndex(index).value_or("none")));
    }

    std::vector<std::string> events;

private:
    SheetRecorder() = default;
};

class ActionSheetTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        screen = ui::View::initWithFrame(window->bounds());
        window->addSubview(screen);
        recorder = SheetRecorder::make();
    }

    std::shared_ptr<ui::View> screen;
    std::shared_ptr<SheetRecorder> recorder;
};

TEST_F(ActionSheetTest, DestructiveComesFirstTheOthersInOrderAndCancelLast)
{
    // With destructive Erase, three others and Cancel: Erase is 0, the others are 1 to 3, and
    // Cancel is 4.
    auto sheet = ActionSheet::initWithTitle("Media Source", recorder, "Cancel", "Erase", { "iPod Library", "Web", "Downloaded" });
    EXPECT_EQ(sheet->numberOfButtons(), 5);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 4);
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Web");

    auto plain = ActionSheet::initWithTitle("", recorder, std::nullopt, std::nullopt, { "Edit" });
    // Without cancel or destructive titles, both indices are -1.
    EXPECT_EQ(plain->cancelButtonIndex(), -1);
    EXPECT_EQ(plain->destructiveButtonIndex(), -1);
    EXPECT_EQ(plain->title(), "") << "an empty title is kept as such";
}

TEST_F(ActionSheetTest, ShownAtTheBottomWithCancelApart)
{
    auto sheet = ActionSheet::initWithTitle("Options...\n", recorder, "Cancel", std::nullopt, { "Make Tone" });
    sheet->showInView(screen);
    runPass();
    EXPECT_TRUE(sheet->isVisible());
    // The sheet is placed in the window, not in the view passed to showInView.
    EXPECT_EQ(sheet->superview(), window);
    auto cancel = sheet->buttonAtIndex(sheet->cancelButtonIndex());
    auto makeTone = sheet->buttonAtIndex(0);
    const cg::Rect cancelFrame = cancel->convertRectToView(cancel->bounds(), nullptr);
    const cg::Rect makeToneFrame = makeTone->convertRectToView(makeTone->bounds(), nullptr);
    // Frames are in window coordinates; Cancel sits 8 points above the window's bottom, with Make
    // Tone above it in a separate panel.
    EXPECT_NEAR(cancelFrame.maxY(), window->bounds().maxY() - 8, 0.01);
    EXPECT_LT(makeToneFrame.maxY(), cancelFrame.minY());
    EXPECT_NE(cancel->superview(), makeTone->superview()) << "the cancel button has a panel of its own";
}

TEST_F(ActionSheetTest, AButtonIsClickedThenDismissesTheSheet)
{
    auto sheet = ActionSheet::initWithTitle("Media Source", recorder, "Cancel", std::nullopt, { "iPod Library", "Web" });
    sheet->showInView(screen);
    runFor(ActionSheet::kAnimationDuration);
    auto web = sheet->buttonAtIndex(1);
    window->tapAt(web->convertRectToView(web->bounds(), nullptr).center());
    runFor(ActionSheet::kAnimationDuration);
    // The delegate hears clicked, then will dismiss, then did dismiss after the animation, each
    // with the button's index.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "clicked 1", "will dismiss 1", "did dismiss 1 \"Web\"" }));
    EXPECT_EQ(sheet->superview(), nullptr);
}

TEST_F(ActionSheetTest, ATapOutsideDismissesWithoutAButton)
{
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> events;
    };
    // A tap outside reports cancel, then dismissal with the cancel index: 2 after Edit and Rename,
    // or -1 when there is no cancel button.
    const std::vector<Case> cases = {
        { "Cancel", { "cancel", "will dismiss 2", "did dismiss 2 \"Cancel\"" } },
        { std::nullopt, { "cancel", "will dismiss -1", "did dismiss -1 \"none\"" } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.cancel.value_or("no cancel button"));
        recorder->events.clear();
        auto sheet = ActionSheet::initWithTitle("", recorder, test.cancel, std::nullopt, { "Edit", "Rename" });
        sheet->showInView(screen);
        runFor(ActionSheet::kAnimationDuration);
        // Near the top of the window, away from the sheet.
        window->tapAt({ 160, 30 });
        runFor(ActionSheet::kAnimationDuration);
        EXPECT_EQ(recorder->events, test.events);
        EXPECT_FALSE(sheet->isVisible());
    }
}

TEST_F(ActionSheetTest, ATapOnThePanelOutsideTheButtonsKeepsTheSheet)
{
    auto sheet = ActionSheet::initWithTitle("A title of some length", recorder, "Cancel", std::nullopt, { "Edit" });
    sheet->showInView(screen);
    runFor(ActionSheet::kAnimationDuration);
    auto edit = sheet->buttonAtIndex(0);
    const cg::Rect editFrame = edit->convertRectToView(edit->bounds(), nullptr);
    window->tapAt({ editFrame.midX(), editFrame.minY() - 10 }); // on the title
    runFor(ActionSheet::kAnimationDuration);
    // Only a tap on a button or outside the sheet acts on it.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(ActionSheetTest, UntilItHasAppearedItsButtonsAndTheSpaceAroundItTakeNoTouch)
{
    // What opened the sheet was the first click of a double click: the second lands on the sheet.
    auto sheet = ActionSheet::initWithTitle("Media Source", recorder, "Cancel", std::nullopt, { "iPod Library", "Web" });
    sheet->showInView(screen);
    runPass();
    EXPECT_TRUE(sheet->isPresenting());
    auto web = sheet->buttonAtIndex(1);
    const cg::Point onWeb = web->convertRectToView(web->bounds(), nullptr).center();
    // Taps made while the sheet is still presenting are ignored, both on a button and outside it.
    window->tapAt(onWeb);
    window->tapAt({ 160, 30 });
    // A press outside during the presentation that lifts after it is no tap outside either.
    const int touch = window->beginTouch({ 160, 40 });
    runFor(ActionSheet::kAnimationDuration);
    EXPECT_FALSE(sheet->isPresenting());
    window->endTouch(touch);
    runFor(ActionSheet::kAnimationDuration);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(recorder->events.empty());

    window->tapAt(onWeb);
    // Once shown, the same tap works; did dismiss is not yet logged because the dismiss animation
    // has not been run.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "clicked 1", "will dismiss 1" }));
}

}
