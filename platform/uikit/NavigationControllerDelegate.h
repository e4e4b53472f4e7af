#pragma once

#include <memory>

#include "platform/uikit/Forward.h"

namespace ui {

// What a navigation controller tells its delegate; every method is optional.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;

    // Before a controller comes on top (with its will-appear).
    virtual void navigationControllerWillShowViewControllerAnimated(const std::shared_ptr<NavigationController>& navigationController,
        const std::shared_ptr<ViewController>& viewController, bool animated)
    {
    }
    // After the transition (with its did-appear).
    virtual void navigationControllerDidShowViewControllerAnimated(const std::shared_ptr<NavigationController>& navigationController,
        const std::shared_ptr<ViewController>& viewController, bool animated)
    {
    }
};

}
