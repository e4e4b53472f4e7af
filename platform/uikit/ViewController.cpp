/*
 * Implements the screen controller. The root view is made lazily by loadViewIfNeeded, either from
 * an interface file through Nib or as a plain screen-sized view, and is tied back to the
 * controller through setView. Containment keeps strong children and a weak parent. Presentation
 * keeps a strong m_presented on the outermost parent and a weak m_presenting pointing back, so
 * rootParent decides who presents for a whole family. Presenting and dismissing are queued on the
 * window's transitions; each one calls the appearance hooks, moves views in or out of the window,
 * and calls finish once so the window can start the next. Appearance, rotation and memory warnings
 * then recurse into children.
 */
#include "platform/uikit/ViewController.h"

#include <algorithm>
#include <cassert>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Nib.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace ui {

namespace {

// Formats a controller as its class name plus its address, so log messages can tell two instances
// of the same class apart.
std::string describe(const ViewController& controller)
{
    return fmt::format("<{}: {}>", controller.className(), static_cast<const void*>(&controller));
}

}

// Only stores the nib name and bundle folder; nothing is loaded until the view is first asked for.
ViewController::ViewController(std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
    : m_nibName(std::move(nibName))
    , m_bundleFolder(std::move(bundleFolder))
{
}

ViewController::~ViewController() = default;

std::shared_ptr<ViewController> ViewController::initWithNibName(std::optional<std::string> nibName,
    std::optional<std::filesystem::path> bundleFolder)
{
    // Built with new rather than make_shared because the constructor is protected.
    return std::shared_ptr<ViewController>(new ViewController(std::move(nibName), std::move(bundleFolder)));
}

// MARK: The view

std::shared_ptr<View> ViewController::view()
{
    // Asking for the view loads it, so calling view() runs loadView and viewDidLoad on an unloaded
    // controller; isViewLoaded tests without loading.
    loadViewIfNeeded();
    return m_view;
}

void ViewController::loadViewIfNeeded()
{
    // m_loadingView stops re-entry: a view() call made from inside loadView returns the current,
    // possibly null, view instead of starting a second load.
    if (m_view || m_loadingView)
        return;
    assertMainThread();
    m_loadingView = true;
    loadView();
    // A loadView override that sets no view still ends up with a view the size of the main
    // screen's bounds.
    if (!m_view)
        setView(View::initWithFrame(Screen::mainScreen().bounds()));
    // Cleared before viewDidLoad, so viewDidLoad runs once, with the view already in place.
    m_loadingView = false;
    viewDidLoad();
    // After viewDidLoad, the nib's top-level objects live on only if something else holds them.
    m_nibObjects.clear();
}

void ViewController::loadView()
{
    // Without a nib name the class name is tried, so the base class looks for a file named
    // "UIViewController" and a subclass looks for its own className().
    std::string name = m_nibName.value_or(className());
    auto nib = Nib::nibWithNibName(name, m_bundleFolder);
    if (!nib) {
        // A missing file is logged only when a nib name was given explicitly; a missing file named
        // after the class is the normal case for views built in code and stays silent.
        if (m_nibName)
            ns::logf("Could not load the interface file \"{}\" for {}; its view is a plain view", name, describe(*this));
        return;
    }
    // The controller is passed as owner so outlets such as "view", declared in declareBindings,
    // are wired to it during instantiation; setView may already have run by the time this returns.
    auto contents = nib->instantiateWithOwner(sharedAs<ViewController>());
    // A view assigned through the outlet wins; the file's own view is used only when no outlet set
    // one.
    if (!m_view && contents.view)
        setView(contents.view);
    m_nibObjects = std::move(contents.topLevelObjects);
}

void ViewController::setView(std::shared_ptr<View> view)
{
    // Setting the same view again does nothing, so the view's back-pointer is not cleared and
    // reset.
    if (view == m_view)
        return;
    // The old view's back-pointer is cleared only if it still points here, so a view already
    // adopted by another controller is left alone.
    if (m_view && m_view->viewController().get() == this)
        m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(sharedAs<ViewController>());
}

// MARK: Items

void ViewController::setTitle(std::optional<std::string> title)
{
    // Stored before navigationItem() is called, so an item created lazily there starts with the
    // new title.
    m_title = title;
    navigationItem()->setTitle(std::move(title));
}

std::shared_ptr<NavigationItem> ViewController::navigationItem()
{
    // Created on first request from the current title; later title changes reach it through
    // setTitle.
    if (!m_navigationItem)
        m_navigationItem = NavigationItem::initWithTitle(m_title);
    return m_navigationItem;
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    m_toolbarItems = std::move(items);
    // The navigation controller refreshes its bars only when it currently shows this controller;
    // otherwise the items are just stored.
    if (auto navigation = navigationController(); navigation && navigation->shownViewController().get() == this)
        navigation->updateBars({});
}

void ViewController::setEdgesForExtendedLayout(RectEdges edges)
{
    m_edgesForExtendedLayout = edges;
    // Any enclosing navigation controller re-lays out its container so the new edges take effect.
    if (auto navigation = navigationController())
        navigation->layoutContainer({});
}

// MARK: Containment

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    // A null child, or one already under this parent, is ignored, so a child appears at most once
    // in m_children.
    if (!child || child->parentViewController().get() == this)
        return;
    // A child that has another parent is detached first, which fires its
    // didMoveToParentViewController(nullptr) before willMoveToParentViewController for the new
    // parent.
    child->removeFromParentViewController();
    auto self = sharedAs<ViewController>();
    child->willMoveToParentViewController(self);
    m_children.push_back(child);
    // The parent link is weak and the children list is strong, so a parent keeps its children
    // alive but a child does not keep its parent alive.
    child->m_parent = self;
}

void ViewController::removeFromParentViewController()
{
    auto parent = m_parent.lock();
    if (!parent)
        return;
    auto self = sharedAs<ViewController>(); // the parent's reference goes below
    // std::erase compares pointers and removes every entry for this controller.
    std::erase(parent->m_children, self);
    m_parent.reset();
    // Called after the link is cleared, so parentViewController() already returns null inside the
    // hook.
    didMoveToParentViewController(nullptr);
}

void ViewController::reorderChildViewControllers(std::vector<std::shared_ptr<ViewController>> order)
{
    // The caller must pass the current children in a new order; the assert compares only the
    // counts.
    assert(order.size() == m_children.size());
    m_children = std::move(order);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    // Walks the weak parent links upward; a parent that has already been destroyed ends the walk.
    for (auto parent = m_parent.lock(); parent; parent = parent->m_parent.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(parent))
            return navigation;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::rootParent()
{
    auto current = sharedAs<ViewController>();
    // Climbs until a parent link is empty or expired; a controller with no parent is its own root.
    while (auto parent = current->m_parent.lock())
        current = parent;
    return current;
}

std::shared_ptr<const ViewController> ViewController::rootParent() const
{
    auto current = sharedAs<const ViewController>();
    while (auto parent = current->m_parent.lock())
        current = parent;
    return current;
}

// MARK: Modal presentation

std::shared_ptr<ViewController> ViewController::presentingViewController() const
{
    // Checks this controller and then each ancestor, so a child inside a presented container
    // reports the controller that presented the container.
    for (auto current = sharedAs<const ViewController>(); current; current = current->m_parent.lock()) {
        if (auto presenting = current->m_presenting.lock())
            return presenting;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const
{
    // The first of self or its ancestors holding a presented controller answers;
    // presentViewController records the presentation on the outermost parent.
    for (auto current = sharedAs<const ViewController>(); current; current = current->m_parent.lock()) {
        if (current->m_presented)
            return current->m_presented;
    }
    return nullptr;
}

void ViewController::presentModalViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    presentViewController(controller, animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    dismissViewControllerAnimated(animated);
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated, Completion completion)
{
    assertMainThread();
    if (!controller)
        return;
    // The outermost parent presents, so a child asking to present acts as if its family's root had
    // asked.
    auto presenter = rootParent();
    // One presentation per presenter: a second request, whether the first is shown or still
    // queued, is logged and dropped, and its completion does not run.
    if (presenter->m_presented) {
        ns::logf("Warning: Attempt to present {} on {} which is already presenting {}", describe(*controller),
            describe(*presenter), describe(*presenter->m_presented));
        return;
    }
    // Presenting needs a window to queue on; a presenter whose view is unloaded or not in a window
    // is refused, and the check does not load the view.
    auto window = presenter->isViewLoaded() ? presenter->m_view->window() : nullptr;
    if (!window) {
        ns::logf("Warning: Attempt to present {} on {} whose view is not in the window hierarchy!", describe(*controller), describe(*presenter));
        return;
    }
    // The links and the flag are set now, before the queued transition runs, so
    // presentedViewController and isBeingPresented answer at once and a dismissal requested
    // meanwhile can cancel the showing.
    presenter->m_presented = controller;
    controller->m_presenting = presenter;
    controller->m_beingPresented = true;
    // Captured weakly so the queued closure does not itself keep the window alive.
    std::weak_ptr<Window> weakWindow = window;
    // finish must be called on every path through the closure, because the window starts its next
    // queued transition only from finish.
    window->enqueueTransition({}, [presenter, controller, animated, completion, weakWindow](ns::PassKey<Window> key, std::function<void()> finish) {
        auto window = weakWindow.lock();
        if (!window || presenter->m_presented != controller) {
            // Dismissed before it could show.
            controller->m_beingPresented = false;
            finish();
            return;
        }
        // The presenter gets will-disappear before the presented controller gets will-appear;
        // beginAppearanceTransition loads the presented view, so its viewDidLoad runs before
        // viewWillAppear.
        presenter->beginAppearanceTransition(key, false, animated);
        controller->beginAppearanceTransition(key, true, animated);
        auto view = controller->view();
        // Sized to the whole window and made to resize with it, so a later window resize on
        // rotation carries it along.
        view->setFrame(window->bounds());
        view->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
        // addPresentedView inserts the view below any overlay views, keeping the overlays on top.
        window->addPresentedView(view);
        // Animated transitions end after kModalTransitionDuration on the clock; unanimated ones
        // end at the end of the current run-loop pass.
        window->runAfterTransition(animated, kModalTransitionDuration, [key, presenter, controller, completion, finish] {
            // On a phone every presentation covers the screen: the presenter's view leaves it.
            if (presenter->m_presented == controller && presenter->isViewLoaded())
                presenter->m_view->removeFromSuperview();
            // The did-hooks fire after the presenter's view has left the window; then the
            // completion runs, then finish lets the next queued transition start.
            presenter->endAppearanceTransition(key);
            controller->endAppearanceTransition(key);
            controller->m_beingPresented = false;
            if (completion)
                completion();
            finish();
        });
    });
}

void ViewController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    assertMainThread();
    // Acts for the outermost parent: first it dismisses what the root presents; otherwise, if the
    // root is itself presented, the root is dismissed from its presenter.
    auto root = rootParent();
    std::shared_ptr<ViewController> presenter;
    std::shared_ptr<ViewController> presented;
    if (root->m_presented) {
        presenter = root;
        presented = root->m_presented;
    } else if (auto presenting = root->m_presenting.lock()) {
        presenter = presenting;
        presented = root;
    } else {
        // With nothing to dismiss, the completion still runs, but asynchronously on the main queue
        // rather than before this returns.
        if (completion)
            ns::dispatchAsyncMain(std::move(completion));
        return;
    }
    // The presenter's view is tried first and then the presented view, because a covered
    // presenter's view has been taken out of the window.
    auto window = presenter->isViewLoaded() ? presenter->m_view->window() : nullptr;
    if (!window && presented->isViewLoaded())
        window = presented->m_view->window();
    // Without a window the links are cut at once, with no appearance calls, and the completion is
    // posted asynchronously.
    if (!window) {
        presenter->m_presented = nullptr;
        presented->m_presenting.reset();
        if (completion)
            ns::dispatchAsyncMain(std::move(completion));
        return;
    }
    // Flagged now so isBeingDismissed answers before the queued transition starts.
    presented->m_beingDismissed = true;
    std::weak_ptr<Window> weakWindow = window;
    window->enqueueTransition({}, [presenter, presented, animated, completion, weakWindow](ns::PassKey<Window> key, std::function<void()> finish) {
        auto window = weakWindow.lock();
        if (!window || presenter->m_presented != presented) {
            // Already dismissed by an earlier request: only the completion is left to run.
            presented->m_beingDismissed = false;
            if (completion)
                completion();
            finish();
            return;
        }
        // Whatever `presented` presents goes with it.
        std::vector<std::shared_ptr<ViewController>> chain { presented };
        // Collects the presented controller and everything it presents in turn: if the root
        // presents A and A presents B, the chain is A then B, and top is B, the visible one.
        while (chain.back()->m_presented)
            chain.push_back(chain.back()->m_presented);
        auto top = chain.back();
        // Only the top of the chain gets the disappear hooks; each lower controller already went
        // through disappearing when it presented the next.
        top->beginAppearanceTransition(key, false, animated);
        presenter->beginAppearanceTransition(key, true, animated);
        auto presenterView = presenter->view();
        // The presenter's view is put back beneath the lowest chain view still in the window, so
        // it shows underneath while the chain leaves; with none found it goes in as a presented
        // view.
        if (presenterView->window() != window) {
            presenterView->setFrame(window->bounds());
            auto lowest = std::find_if(chain.begin(), chain.end(), [&](auto& c) { return c->isViewLoaded() && c->m_view->superview() == window; });
            if (lowest != chain.end())
                window->insertSubviewBelowSubview(presenterView, (*lowest)->m_view);
            else
                window->addPresentedView(presenterView);
        }
        window->runAfterTransition(animated, kModalTransitionDuration, [key, presenter, presented, chain, top, completion, finish] {
            for (auto& controller : chain) {
                if (controller->isViewLoaded())
                    controller->m_view->removeFromSuperview();
            }
            top->endAppearanceTransition(key);
            presenter->endAppearanceTransition(key);
            // Links are cleared from the top of the chain down and then the presenter's own, which
            // drops the strong references holding the chain once this closure is released.
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                (*it)->m_presented = nullptr;
                (*it)->m_presenting.reset();
            }
            presenter->m_presented = nullptr;
            presented->m_beingDismissed = false;
            if (completion)
                completion();
            finish();
        });
    });
}

// MARK: Appearance

void ViewController::beginAppearanceTransition(ns::PassKey<Window> key, bool appearing, bool animated)
{
    // Repeated begins in the same direction do not fire the hooks again: appearing is ignored
    // while Appearing or Appeared, and disappearing is ignored while Disappearing or Disappeared.
    if (appearing) {
        if (m_appearance != Appearance::Appearing && m_appearance != Appearance::Appeared) {
            m_appearance = Appearance::Appearing;
            m_appearanceAnimated = animated;
            // Loaded before viewWillAppear, so the hook can use the view.
            loadViewIfNeeded();
            viewWillAppear(animated);
        }
    } else if (m_appearance != Appearance::Disappearing && m_appearance != Appearance::Disappeared) {
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    // Children from childrenForAppearance are forwarded to every time, whether or not this
    // controller's own state changed; their own state checks keep the hooks from repeating.
    for (auto& child : childrenForAppearance())
        child->beginAppearanceTransition(key, appearing, animated);
}

void ViewController::endAppearanceTransition(ns::PassKey<Window> key)
{
    // End completes whichever direction began, using the animated flag saved at begin; with no
    // transition under way it only forwards to the children.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    }
    for (auto& child : childrenForAppearance())
        child->endAppearanceTransition(key);
}

// MARK: Status bar, rotation, memory

void ViewController::setNeedsStatusBarAppearanceUpdate()
{
    // Without a view in a window nothing happens; the window redraws the bar only if the computed
    // style changed.
    if (auto window = responderWindow())
        window->setNeedsStatusBarAppearanceUpdate();
}

InterfaceOrientation ViewController::interfaceOrientation() const
{
    auto window = responderWindow();
    // Portrait when the controller is not in a window.
    return window ? window->interfaceOrientation() : InterfaceOrientationPortrait;
}

// The hook runs on this controller first, then recursively on each child from
// childrenForAppearance; the two methods below follow the same order.
void ViewController::forwardWillRotate(ns::PassKey<Window> key, InterfaceOrientation orientation, double duration)
{
    willRotateToInterfaceOrientation(orientation, duration);
    for (auto& child : childrenForAppearance())
        child->forwardWillRotate(key, orientation, duration);
}

void ViewController::forwardWillAnimateRotation(ns::PassKey<Window> key, InterfaceOrientation orientation, double duration)
{
    willAnimateRotationToInterfaceOrientation(orientation, duration);
    for (auto& child : childrenForAppearance())
        child->forwardWillAnimateRotation(key, orientation, duration);
}

void ViewController::forwardDidRotate(ns::PassKey<Window> key, InterfaceOrientation fromOrientation)
{
    didRotateFromInterfaceOrientation(fromOrientation);
    for (auto& child : childrenForAppearance())
        child->forwardDidRotate(key, fromOrientation);
}

void ViewController::forwardMemoryWarning()
{
    // self holds this controller alive while the hooks run, in case one of them removes it from
    // its parent.
    auto self = sharedAs<ViewController>();
    didReceiveMemoryWarning();
    // Iterates over a copy, so a hook that adds or removes children does not disturb the loop.
    auto children = m_children;
    for (auto& child : children)
        child->forwardMemoryWarning();
    // Presented controllers are reached too, so a warning sent to the root reaches controllers
    // linked by presentation as well as by containment.
    if (auto presented = m_presented)
        presented->forwardMemoryWarning();
}

// MARK: Responder

std::shared_ptr<Responder> ViewController::nextResponder() const
{
    // Next responder: the view's superview when the view is in a hierarchy, otherwise the
    // presenter, otherwise the parent, which is null when there is none.
    if (m_view) {
        if (auto superview = m_view->superview())
            return superview;
    }
    if (auto presenting = m_presenting.lock())
        return presenting;
    return m_parent.lock();
}

std::shared_ptr<Window> ViewController::responderWindow() const
{
    // Only an already loaded view is asked, so this never triggers loading.
    return m_view ? m_view->window() : nullptr;
}

void ViewController::declareBindings(NibBindings& bindings)
{
    Responder::declareBindings(bindings);
    // Binds the nib's "view" outlet to setView, which is how instantiation in loadView can set the
    // root view before loadView checks contents.view.
    bindings.outlet("view", &ViewController::setView);
}

}
