#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PassKey.h"
#include "platform/uikit/Responder.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {

// A screen: it owns a root view, made on first use from the interface file named after it
// (the nib name given, else the class's name; a plain view when there is no file) or by
// loadView in code, then viewDidLoad runs once. It hears of its appearance in the phone's
// order — will-appear and will-disappear before a transition, did-appear and did-disappear
// after it (after the animation on the clock when animated, at the end of the run-loop pass
// when not) — and of rotations and memory warnings.
//
// It presents other controllers modally (every presentation style covers the screen on a
// phone) and may be contained by a parent (a navigation controller's children). Transitions
// asked for while another runs in the same window wait their turn. Main thread only.
class ViewController : public Responder {
public:
    using Completion = std::function<void()>;

    static std::shared_ptr<ViewController> init() { return initWithNibName(std::nullopt); }
    // `bundleFolder` holds the interface files ("Interface/<name>.json"); the main bundle when none.
    static std::shared_ptr<ViewController> initWithNibName(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder = std::nullopt);
    ~ViewController() override;

    // The class's name, which names its interface file when no nib name is given.
    virtual std::string className() const { return "UIViewController"; }
    const std::optional<std::string>& nibName() const { return m_nibName; }

    // The root view, loaded on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded();
    void setView(std::shared_ptr<View> view);
    // Makes the root view: the interface file's, else a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }

    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillDisappear(bool animated) { }
    virtual void viewDidDisappear(bool animated) { }
    // Whether the controller has appeared (from did-appear to the next will-disappear).
    bool isVisible() const { return m_appearance == Appearance::Appeared; }

    const std::optional<std::string>& title() const { return m_title; }
    // Also the navigation item's title.
    virtual void setTitle(std::optional<std::string> title);
    std::shared_ptr<NavigationItem> navigationItem();
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }
    RectEdges edgesForExtendedLayout() const { return m_edgesForExtendedLayout; }
    void setEdgesForExtendedLayout(RectEdges edges);

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) { }
    virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) { }
    // The nearest navigation controller up the parent chain.
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal presentation.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated, Completion completion = {});
    // Dismisses what this controller presents; when it presents nothing, asks its presenter to
    // dismiss it (a presented controller dismissing itself).
    void dismissViewControllerAnimated(bool animated, Completion completion = {});
    void presentModalViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    // The controller that presents this one (or one of its parents); empty when none.
    std::shared_ptr<ViewController> presentingViewController() const;
    // The controller this one (or one of its parents) presents; empty when none.
    std::shared_ptr<ViewController> presentedViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_modalPresentationStyle = style; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    // Status bar.
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyleDefault; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // Which child decides the status bar's style (none: this controller).
    virtual std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const { return nullptr; }
    // Tells the window that the preferred style may have changed (see Window::statusBarStyle).
    void setNeedsStatusBarAppearanceUpdate();

    // Rotation. The screen on top decides: the orientation must be in its supported set and
    // accepted by shouldAutorotateToInterfaceOrientation.
    virtual bool shouldAutorotate() const { return true; }
    virtual InterfaceOrientationMask supportedInterfaceOrientations() const { return InterfaceOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
    {
        return orientation == InterfaceOrientationPortrait;
    }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) { }
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) { }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation fromOrientation) { }
    InterfaceOrientation interfaceOrientation() const;

    virtual void didReceiveMemoryWarning() { }

    // Responder.
    std::shared_ptr<Responder> nextResponder() const override;
    std::shared_ptr<Window> responderWindow() const override;
    void declareBindings(NibBindings& bindings) override;

    // The appearance bookkeeping that the window's transitions drive (each is handed the key).
    // Each call reaches this controller's hooks and then the children that show with it.
    void beginAppearanceTransition(ns::PassKey<Window>, bool appearing, bool animated);
    void endAppearanceTransition(ns::PassKey<Window>);
    // The children whose views show with this controller's (a navigation controller's top).
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const { return {}; }
    // Rotation, which the window forwards down the visible controllers.
    void forwardWillRotate(ns::PassKey<Window>, InterfaceOrientation orientation, double duration);
    void forwardWillAnimateRotation(ns::PassKey<Window>, InterfaceOrientation orientation, double duration);
    void forwardDidRotate(ns::PassKey<Window>, InterfaceOrientation fromOrientation);
    // Set by the presentation machinery.
    void setPresentedViewController(ns::PassKey<ViewController>, const std::shared_ptr<ViewController>& presented) { m_presented = presented; }
    void setPresentingViewController(ns::PassKey<ViewController>, const std::shared_ptr<ViewController>& presenting) { m_presenting = presenting; }
    void setBeingPresented(ns::PassKey<ViewController>, bool being) { m_beingPresented = being; }
    void setBeingDismissed(ns::PassKey<ViewController>, bool being) { m_beingDismissed = being; }
    void setParentViewController(ns::PassKey<ViewController>, const std::shared_ptr<ViewController>& parent) { m_parent = parent; }
    // Memory warnings reach every controller of the window's tree.
    void forwardMemoryWarning();

protected:
    ViewController(std::optional<std::string> nibName = std::nullopt, std::optional<std::filesystem::path> bundleFolder = std::nullopt);

    // The outermost parent, which presents and is presented for the whole family.
    std::shared_ptr<ViewController> rootParent();
    std::shared_ptr<const ViewController> rootParent() const;
    // Between will-appear and will-disappear: the view is on screen or coming.
    bool isOnScreen() const { return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared; }
    // Puts the children in a new order (the same controllers).
    void reorderChildViewControllers(std::vector<std::shared_ptr<ViewController>> order);

private:
    // The navigation controller enqueues its pushes and pops on the window's transitions as the
    // presentations do: the window takes transitions only from the controllers' own machinery.
    friend class NavigationController;
    static ns::PassKey<ViewController> transitionKey() { return {}; }

    enum class Appearance {
        Disappeared,
        Appearing,
        Appeared,
        Disappearing,
    };

    std::optional<std::string> m_nibName;
    std::optional<std::filesystem::path> m_bundleFolder;
    std::shared_ptr<View> m_view;
    bool m_loadingView = false;
    // The interface file's top-level objects, kept until viewDidLoad has run (weak outlets to
    // views outside the tree can be used there).
    std::vector<std::shared_ptr<View>> m_nibObjects;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;

    std::optional<std::string> m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;
    std::vector<std::shared_ptr<BarButtonItem>> m_toolbarItems;
    bool m_hidesBottomBarWhenPushed = false;
    RectEdges m_edgesForExtendedLayout = RectEdgeAll;

    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented; // strong: the presenter owns what it presents
    std::weak_ptr<ViewController> m_presenting;
    ModalPresentationStyle m_modalPresentationStyle = ModalPresentationFullScreen;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
};

}
