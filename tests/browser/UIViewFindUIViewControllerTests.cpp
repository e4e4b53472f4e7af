#include <memory>

#include <gtest/gtest.h>

#include "BrowserVC/UIView+FindUIViewController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/MainLoopFixture.h"

namespace {

class UIViewFindUIViewControllerTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        ui::Application::sharedApplication()->reset();
    }

    void TearDown() override
    {
        ui::Application::sharedApplication()->reset();
        MainLoopFixture::TearDown();
    }

    // Both operations give the same answer, which is the one expected.
    static void expectOwner(const ui::View& view, const std::shared_ptr<ui::ViewController>& expected)
    {
        EXPECT_EQ(UIViewFindUIViewController::traverseResponderChainForUIViewController(view), expected);
        EXPECT_EQ(UIViewFindUIViewController::firstAvailableUIViewController(view), expected);
    }

    // A chain of `depth` views below `top`; returns the deepest.
    static std::shared_ptr<ui::View> nestViews(const std::shared_ptr<ui::View>& top, int depth)
    {
        auto parent = top;
        for (int level = 0; level < depth; ++level) {
            auto child = ui::View::init();
            parent->addSubview(child);
            parent = child;
        }
        return parent;
    }
};

TEST_F(UIViewFindUIViewControllerTest, AControllersRootViewYieldsThatController)
{
    auto controller = ui::ViewController::init();
    expectOwner(*controller->view(), controller);

    auto window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
    auto root = ui::ViewController::init();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    ASSERT_EQ(root->view()->superview(), window);
    expectOwner(*root->view(), root);
}

TEST_F(UIViewFindUIViewControllerTest, AViewSeveralLevelsDownYieldsTheNearestControllerAbove)
{
    auto parent = ui::ViewController::init();
    auto deep = nestViews(parent->view(), 3);
    expectOwner(*deep, parent);

    // A contained controller's view inside the parent's: views below it belong to the child.
    auto child = ui::ViewController::init();
    parent->addChildViewController(child);
    deep->addSubview(child->view());
    auto belowChild = nestViews(child->view(), 2);
    expectOwner(*belowChild, child);
    expectOwner(*child->view(), child);
    expectOwner(*deep, parent);
}

TEST_F(UIViewFindUIViewControllerTest, AViewOwnedByNoControllerYieldsNothing)
{
    auto loose = ui::View::init();
    expectOwner(*loose, nullptr);
    expectOwner(*nestViews(loose, 2), nullptr);

    // The walk passes the window on to the application, where it ends.
    auto window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
    auto content = ui::View::init();
    window->addSubview(content);
    ASSERT_EQ(window->nextResponder(), ui::Application::sharedApplication());
    expectOwner(*content, nullptr);
    expectOwner(*window, nullptr);
}

}
