#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Rect.h"
#include "platform/uikit/ViewController.h"

namespace ui {

// A stack of screens under a navigation bar (and a toolbar, hidden unless asked for). The
// stack changes at once when asked (viewControllers tells the new stack right away); the screen
// shown follows with a transition: 0.35 s when animated, at the end of the run-loop pass when
// not, appearance callbacks in the phone's order, the delegate told will-show and did-show.
// The bar shows the top screen's navigation item, with a back button that pops; the toolbar
// shows the top screen's toolbar items. A pan from the screen's left edge pops too, while the
// interactive pop recogniser is enabled.
class NavigationController : public ViewController {
public:
    static std::shared_ptr<NavigationController> init();
    static std::shared_ptr<NavigationController> initWithRootViewController(const std::shared_ptr<ViewController>& root);
    ~NavigationController() override;

    std::string className() const override { return "UINavigationController"; }

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The controller popped; empty when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    // The controllers popped; empty when `controller` is not on the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::vector<std::shared_ptr<ViewController>> viewControllers() const;
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    std::shared_ptr<ViewController> topViewController() const;
    // The top controller, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
    void setNavigationBarHidden(bool hidden, bool animated);
    std::shared_ptr<Toolbar> toolbar();
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden) { setToolbarHidden(hidden, false); }
    void setToolbarHidden(bool hidden, bool animated);

    std::shared_ptr<GestureRecognizer> interactivePopGestureRecognizer();

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { m_delegate = delegate; }

    // Rotation and the status bar follow the top screen.
    bool shouldAutorotate() const override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    // The screen on show decides the status bar (the one being pushed, as soon as it shows).
    std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override { return m_shown ? m_shown : topViewController(); }

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

    // Lays out the bars and the top screen's view for the current orientation (when a screen's
    // extended edges change).
    void layoutContainer(ns::PassKey<ViewController>) { layoutContainer(); }
    // The bars show the stack's items and the shown screen's toolbar items (when the shown
    // screen's toolbar items change).
    void updateBars(ns::PassKey<ViewController>) { updateBars(); }
    // The controller whose view is on screen (the top one once its transition has run).
    const std::shared_ptr<ViewController>& shownViewController() const { return m_shown; }
    // The area the top screen's view takes in the controller's view.
    cg::Rect frameForContentController(const ViewController& controller);

protected:
    NavigationController();

private:
    class ContainerView;
    friend class ContainerView;

    void layoutContainer();
    void updateBars();

    void stackDidChange(bool animated);
    // Shows the top controller with the appearance callbacks, then calls `finish`.
    void transitionToTop(ns::PassKey<Window> appearance, bool animated, std::function<void()> finish);
    // Shows the top controller at once, without callbacks (off screen).
    void showTopImmediately();
    void installContentView(const std::shared_ptr<ViewController>& controller);
    void handleEdgePan(const std::shared_ptr<ScreenEdgePanGestureRecognizer>& recognizer);

    std::weak_ptr<NavigationControllerDelegate> m_delegate;
    std::shared_ptr<NavigationBar> m_navigationBar;
    std::shared_ptr<Toolbar> m_toolbar;
    std::shared_ptr<ScreenEdgePanGestureRecognizer> m_popRecognizer;
    bool m_navigationBarHidden = false;
    bool m_toolbarHidden = true;
    std::shared_ptr<ViewController> m_shown; // the controller whose view is on screen
};

}
