/*
 * Builds the instructions screen: once the view loads, the content view from the interface file
 * goes into the root scroll view and its size becomes the scroll extent.
 */
#include "App/CHMTutorialViewController.h"

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/ScrollView.h"

namespace {

constexpr const char* kTitle = "Instructions";

}

std::shared_ptr<CHMTutorialViewController> CHMTutorialViewController::initWithNibName(std::optional<std::string> nibName,
    std::optional<std::filesystem::path> bundleFolder)
{
    return std::shared_ptr<CHMTutorialViewController>(new CHMTutorialViewController(std::move(nibName), std::move(bundleFolder)));
}

void CHMTutorialViewController::declareBindings(ui::NibBindings& bindings)
{
    ui::ViewController::declareBindings(bindings);
    bindings.outlet("contentView", &CHMTutorialViewController::setContentView);
}

void CHMTutorialViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setTitle(std::string(kTitle));
    auto content = contentView();
    // The content is installed only when the root view really is a scroll view and the weakly held
    // content still exists; otherwise the screen stays empty.
    auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(view());
    if (!content || !scrollView)
        return;
    scrollView->addSubview(content);
    // The content's frame size becomes the scrollable area; for example, a content 1200 points
    // high in a view 480 high scrolls by 720.
    scrollView->setContentSize(content->frame().size);
}

void CHMTutorialViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // The launch screen hides the bar, so this screen shows it again each time it appears, without
    // animation.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}
