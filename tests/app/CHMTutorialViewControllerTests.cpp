/*
 * Pushes the tutorial on the launch screen and checks that the bar then shows, with the tutorial's
 * title and a back button. Long instructions scroll until their lowest label is visible. Short
 * content, built from an interface file written by the test, stays at the top however far it is
 * dragged. The tutorial loads its interface by nib name, either from the application's own files
 * or from a bundle folder it is given.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "App/CHMTutorialViewController.h"
#include "app/AppFixture.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/ScrollView.h"

namespace {

class CHMTutorialViewControllerTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        launch();
        driver->advance(kTransition);
    }

    std::shared_ptr<CHMTutorialViewController> pushTutorial(std::optional<std::filesystem::path> bundleFolder = std::nullopt)
    {
        // With no bundle folder the application's interface file is used. A folder given here
        // supplies the file instead, as the short-content test does.
        auto tutorial = CHMTutorialViewController::initWithNibName(std::string("CHMTutorialViewController"), std::move(bundleFolder));
        navigation()->pushViewController(tutorial, true);
        driver->advance(kTransition);
        return tutorial;
    }

    // Drags the content up by far more than it holds and lets it settle.
    void scrollFarDown(const std::shared_ptr<ui::ScrollView>& scrollView)
    {
        // Six drags of 400 points each, 2400 in all, each followed by a second to settle. The
        // offset ends at whatever limit the scroll view clamps it to.
        for (int i = 0; i < 6; ++i) {
            driver->scroll(scrollView, 0, 400);
            driver->advance(1.0);
        }
    }
};

TEST_F(CHMTutorialViewControllerTest, ComingFromTheLaunchScreenShowsTheBarAtOnceWithTheTitleAndABackButton)
{
    ASSERT_TRUE(navigation()->isNavigationBarHidden());
    auto tutorial = pushTutorial();

    EXPECT_EQ(driver->topScreen(), tutorial);
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    EXPECT_EQ(tutorial->title(), "Instructions");
    EXPECT_TRUE(driver->findByText("Instructions"));
    EXPECT_EQ(navigation()->navigationBar()->backButtonTitle(), "Back");

    navigation()->popViewControllerAnimated(true);
    driver->advance(kTransition);
    EXPECT_TRUE(navigation()->isNavigationBarHidden()) << "the launch screen hides it again";
}

TEST_F(CHMTutorialViewControllerTest, TheInstructionsScrollToTheirLastLine)
{
    auto tutorial = pushTutorial();
    auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(tutorial->view());
    ASSERT_TRUE(scrollView);
    auto content = tutorial->contentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->superview(), scrollView);
    // The scroll view's content size must equal the content view's frame size for the whole of the
    // instructions to be reachable.
    EXPECT_EQ(scrollView->contentSize(), content->frame().size);
    ASSERT_GT(content->frame().size.height, scrollView->bounds().size.height) << "more than a screen of instructions";

    std::shared_ptr<ui::Label> lastLine;
    for (const auto& view : content->subviews()) {
        // The lowest label is the one with the greatest top edge; on a tie, the first one found is
        // kept.
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && (!lastLine || label->frame().origin.y > lastLine->frame().origin.y))
            lastLine = label;
    }
    ASSERT_TRUE(lastLine);
    EXPECT_FALSE(driver->isVisible(lastLine));
    scrollFarDown(scrollView);
    EXPECT_TRUE(driver->isVisible(lastLine));
    // After the drags the offset rests exactly at its maximum, not beyond it.
    EXPECT_EQ(scrollView->contentOffset().y, scrollView->maximumContentOffset().y);
}

TEST_F(CHMTutorialViewControllerTest, ShortInstructionsDoNotScrollBeyondTheirEnd)
{
    auto bundle = root() / "short-bundle";
    std::filesystem::create_directories(bundle / "Interface");
    // The interface file gives a 568-point tall scroll view and a 300-point tall content view
    // holding a single label.
    std::ofstream(bundle / "Interface" / "CHMTutorialViewController.json") << R"({
        "view": { "class": "ScrollView", "frame": [0, 0, 320, 568] },
        "objects": [ { "class": "View", "outlet": "contentView", "frame": [0, 0, 320, 300],
                       "subviews": [ { "class": "Label", "frame": [16, 100, 288, 20], "text": "One line" } ] } ]
    })";
    auto tutorial = pushTutorial(bundle);
    auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(tutorial->view());
    ASSERT_TRUE(scrollView);
    // The content size follows the content view's frame in the file, 320 by 300, which is shorter
    // than the view.
    EXPECT_EQ(scrollView->contentSize(), (cg::Size { 320, 300 }));

    scrollFarDown(scrollView);
    // Content shorter than the view cannot scroll, so the offset stays at its minimum.
    EXPECT_EQ(scrollView->contentOffset().y, scrollView->minimumContentOffset().y);
    EXPECT_TRUE(driver->findByText("One line"));
}

}
