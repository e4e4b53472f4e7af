#include "BrowserVC/UIView+FindUIViewController.h"

#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace UIViewFindUIViewController {

std::shared_ptr<ui::ViewController> firstAvailableUIViewController(const ui::View& view)
{
    return traverseResponderChainForUIViewController(view);
}

std::shared_ptr<ui::ViewController> traverseResponderChainForUIViewController(const ui::View& view)
{
    auto next = view.nextResponder();
    if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(next))
        return controller;
    if (auto superview = std::dynamic_pointer_cast<ui::View>(next))
        return traverseResponderChainForUIViewController(*superview);
    return nullptr;
}

}
