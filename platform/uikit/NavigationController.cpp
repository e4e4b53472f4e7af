/*
 * Keeps a stack of child view controllers and shows the top one's view inside a container view,
 * under a navigation bar and above a toolbar. A push, pop or set edits the children at once and
 * then calls stackDidChange. That either swaps the shown view straight away (view not loaded, no
 * window, or off screen) or queues a transition on the window, which sends appearance callbacks
 * and delegate messages and then calls finish. m_shown names the controller whose view is
 * installed and can lag behind topViewController until the queued transition runs; updateBars and
 * layoutContainer follow m_shown, not the stack top. The bar and toolbar are made on first access,
 * and the bar calls back through weak pointers.
 */
#include "platform/uikit/NavigationController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationControllerDelegate.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/ScreenEdgePanGestureRecognizer.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/Window.h"

namespace ui {

namespace {

// A pan from the left edge pops once it has gone this far across the screen.
constexpr double kInteractivePopFraction = 0.3;

}

// The navigation controller's own view: it lays out the bars and the shown screen.
class NavigationController::ContainerView : public View {
public:
    // The owner is set before initializeWithFrame, so it is already in place if that call lays the
    // view out.
    static std::shared_ptr<ContainerView> make(const std::shared_ptr<NavigationController>& owner, const cg::Rect& frame)
    {
        std::shared_ptr<ContainerView> view(new ContainerView);
        view->m_owner = owner;
        view->initializeWithFrame(frame);
        return view;
    }

    void layoutSubviews() override
    {
        // Layout of the container is the controller's own layoutContainer; once the controller is
        // gone it does nothing.
        if (auto owner = m_owner.lock())
            owner->layoutContainer();
    }

private:
    ContainerView() = default;

    std::weak_ptr<NavigationController> m_owner;
};

NavigationController::NavigationController() = default;

NavigationController::~NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::init()
{
    // The constructor is protected, so std::make_shared can't reach it and the pointer is built
    // from new.
    return std::shared_ptr<NavigationController>(new NavigationController);
}

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(const std::shared_ptr<ViewController>& root)
{
    auto navigation = init();
    // The root is pushed before any view exists; stackDidChange then returns early, and loadView
    // installs the root's view later.
    navigation->pushViewController(root, false);
    return navigation;
}

// MARK: The stack

std::vector<std::shared_ptr<ViewController>> NavigationController::viewControllers() const
{
    // Root first, top last: topViewController reads back() and popToRootViewControllerAnimated
    // reads front().
    return childViewControllers();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    const auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    // A presented controller wins over the stack's top, so this can name a controller that is not
    // on the stack.
    if (auto presented = presentedViewController())
        return presented;
    return topViewController();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    assertMainThread();
    if (!controller)
        return;
    const auto& stack = childViewControllers();
    // A controller already on the stack is logged and refused, leaving the stack and the shown
    // screen unchanged.
    if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
        ns::logf("Pushing the same view controller instance more than once is not supported ({})", controller->className());
        return;
    }
    addChildViewController(controller);
    // Pushing pairs addChildViewController with didMoveToParentViewController(self); popping
    // mirrors it with willMove(nullptr) before removal.
    controller->didMoveToParentViewController(sharedAs<ViewController>());
    stackDidChange(animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    assertMainThread();
    const auto& stack = childViewControllers();
    // With fewer than two controllers nothing is popped, so the root always stays and an empty
    // stack also gives null.
    if (stack.size() < 2)
        return nullptr;
    // A copy of the top is taken before removal, so the popped controller stays alive for the
    // caller.
    auto popped = stack.back();
    popped->willMoveToParentViewController(nullptr);
    popped->removeFromParentViewController();
    stackDidChange(animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    assertMainThread();
    // The stack is copied by value because the loop below removes children while the popped range
    // is still in use.
    auto stack = childViewControllers();
    auto it = std::find(stack.begin(), stack.end(), controller);
    if (it == stack.end())
        return {};
    // Example: stack [A, B, C, D] and popToViewController(B) gives popped [C, D]; the loop removes
    // D, then C, and [C, D] is returned in stack order.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
    // When the controller is already on top nothing is removed and no transition is queued.
    if (popped.empty())
        return {};
    for (auto rit = popped.rbegin(); rit != popped.rend(); ++rit) {
        (*rit)->willMoveToParentViewController(nullptr);
        (*rit)->removeFromParentViewController();
    }
    stackDidChange(animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    const auto& stack = childViewControllers();
    if (stack.empty())
        return {};
    // With only the root on the stack this returns empty, because popToViewController finds
    // nothing above it.
    return popToViewController(stack.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    assertMainThread();
    auto self = sharedAs<ViewController>();
    auto old = childViewControllers();
    // Controllers missing from the new list are removed first, each told willMove(nullptr) before
    // removal.
    for (auto& controller : old) {
        if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end()) {
            controller->willMoveToParentViewController(nullptr);
            controller->removeFromParentViewController();
        }
    }
    for (auto& controller : controllers) {
        // Controllers already children of this one stay without callbacks; only newcomers are
        // added and told didMove.
        if (controller->parentViewController() != self) {
            addChildViewController(controller);
            controller->didMoveToParentViewController(self);
        }
    }
    // The adds leave kept children in their old order with newcomers after them, so the children
    // are put in the caller's order. Example: old [A, B] and new [B, C, A] give [A, B, C] after
    // the adds and [B, C, A] after reordering.
    reorderChildViewControllers(controllers);
    // The whole replacement makes a single transition, whatever the number of controllers added or
    // removed.
    stackDidChange(animated);
}

void NavigationController::stackDidChange(bool animated)
{
    if (!isViewLoaded())
        return; // the top screen shows when the view loads
    auto window = view()->window();
    // Off screen there is nobody to see a transition, so the top is shown at once, without
    // appearance callbacks.
    if (!window || !isOnScreen()) {
        showTopImmediately();
        return;
    }
    // The queued work holds the controller weakly; if the controller is gone by the time it runs,
    // finish is still called so the window's queue is not left waiting.
    std::weak_ptr<NavigationController> weakSelf = sharedAs<NavigationController>();
    window->enqueueTransition(transitionKey(), [weakSelf, animated](ns::PassKey<Window> key, std::function<void()> finish) {
        auto self = weakSelf.lock();
        if (!self) {
            finish();
            return;
        }
        self->transitionToTop(key, animated, std::move(finish));
    });
}

void NavigationController::showTopImmediately()
{
    auto to = topViewController();
    // m_shown is set before installing and updateBars, since updateBars takes the bar items up to
    // m_shown.
    auto from = m_shown;
    m_shown = to;
    // The old view is removed only if it is still a subview of this controller's view; a view
    // moved elsewhere is left alone.
    if (from && from != to && from->isViewLoaded() && from->view()->superview() == view())
        from->view()->removeFromSuperview();
    if (to)
        installContentView(to);
    updateBars();
}

void NavigationController::transitionToTop(ns::PassKey<Window> key, bool animated, std::function<void()> finish)
{
    // The window and on-screen checks are made again, because things may have changed between
    // queueing and running.
    auto window = isViewLoaded() ? view()->window() : nullptr;
    if (!window || !isOnScreen()) {
        showTopImmediately();
        finish();
        return;
    }
    auto to = topViewController();
    auto from = m_shown;
    // The stack can change with the same top (for example a controller lower down replaced); the
    // bars are refreshed anyway because the back button depends on the item below.
    if (to == from) {
        updateBars();
        finish();
        return;
    }
    auto self = sharedAs<NavigationController>();
    auto delegate = m_delegate.lock();
    // The delegate hears will-show before either appearance callback, and only when there is a top
    // controller.
    if (delegate && to)
        delegate->navigationControllerWillShowViewControllerAnimated(self, to, animated);
    if (from)
        from->beginAppearanceTransition(key, false, animated);
    if (to)
        to->beginAppearanceTransition(key, true, animated);
    // m_shown moves to the new top before the bars update, so the bar shows its item and the
    // status bar follows it from the start of the transition.
    m_shown = to;
    if (to)
        installContentView(to);
    updateBars();
    // The end step holds the controller strongly until the transition is over. The old view is
    // removed only if a later change has not made it the shown one again; then the end callbacks,
    // did-show and finish run in that order.
    auto end = [key, self, from, to, animated, finish] {
        if (from && from != self->m_shown && from->isViewLoaded() && from->view()->superview() == self->view())
            from->view()->removeFromSuperview();
        if (from)
            from->endAppearanceTransition(key);
        if (to)
            to->endAppearanceTransition(key);
        if (auto delegate = self->m_delegate.lock(); delegate && to)
            delegate->navigationControllerDidShowViewControllerAnimated(self, to, animated);
        finish();
    };
    window->runAfterTransition(animated, kNavigationTransitionDuration, std::move(end));
}

void NavigationController::installContentView(const std::shared_ptr<ViewController>& controller)
{
    auto content = controller->view();
    // The frame is set before insertion; the flexible mask keeps it fitted as the container
    // resizes, and layoutContainer sets it again after bar changes.
    content->setFrame(frameForContentController(*controller));
    content->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    // Above the screens below it, under the bars.
    view()->insertSubviewBelowSubview(content, m_navigationBar);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const
{
    // Appearance callbacks go only to the controller on screen, never to the controllers below it.
    if (m_shown)
        return { m_shown };
    return {};
}

// MARK: The view and the bars

void NavigationController::loadView()
{
    auto self = sharedAs<NavigationController>();
    auto container = ContainerView::make(self, Screen::mainScreen().bounds());
    container->setBackgroundColor(cg::Color::whiteColor());
    // The bar and toolbar are added before any content, so inserting content below the bar gives
    // the order [content, bar, toolbar] and both bars stay on top.
    container->addSubview(navigationBar());
    container->addSubview(toolbar());
    container->addGestureRecognizer(interactivePopGestureRecognizer());
    // The view is set before showTopImmediately, which calls view() and inserts the top's view
    // into it.
    setView(container);
    if (topViewController())
        showTopImmediately();
    // Layout runs even with an empty stack so the bars get their frames.
    layoutContainer();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    if (!m_navigationBar) {
        m_navigationBar = NavigationBar::init();
        m_navigationBar->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
        std::weak_ptr<NavigationController> weakSelf = sharedAs<NavigationController>();
        // The handlers capture the controller weakly, since the controller holds the bar strongly
        // and a strong capture would form a shared_ptr cycle.
        m_navigationBar->setBackHandler([weakSelf] {
            if (auto self = weakSelf.lock())
                self->popViewControllerAnimated(true);
        });
        m_navigationBar->setHeightChangeHandler([weakSelf] {
            if (auto self = weakSelf.lock())
                self->layoutContainer();
        });
    }
    return m_navigationBar;
}

std::shared_ptr<Toolbar> NavigationController::toolbar()
{
    if (!m_toolbar) {
        m_toolbar = Toolbar::init();
        m_toolbar->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleTopMargin);
        // The toolbar starts with the current hidden flag, which is true until someone asks for
        // the toolbar.
        m_toolbar->setHidden(m_toolbarHidden);
    }
    return m_toolbar;
}

std::shared_ptr<GestureRecognizer> NavigationController::interactivePopGestureRecognizer()
{
    if (!m_popRecognizer) {
        m_popRecognizer = ScreenEdgePanGestureRecognizer::initWithTarget(sharedAs<NavigationController>(), &NavigationController::handleEdgePan);
        m_popRecognizer->setEdges(RectEdgeLeft);
    }
    return m_popRecognizer;
}

void NavigationController::handleEdgePan(const std::shared_ptr<ScreenEdgePanGestureRecognizer>& recognizer)
{
    // Nothing happens while the pan moves; only an ended pan with at least two controllers on the
    // stack can pop.
    if (!recognizer || recognizer->state() != GestureRecognizerStateEnded || childViewControllers().size() < 2)
        return;
    // Example: in a 320-point-wide view the translation's x must be at least 96 points for the pan
    // to pop.
    if (recognizer->translationInView(view()).x >= view()->bounds().size.width * kInteractivePopFraction)
        popViewControllerAnimated(true);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    // Setting the same value does nothing; a change relayouts, which hides or shows the bar and
    // resizes the content.
    if (hidden == m_navigationBarHidden)
        return;
    m_navigationBarHidden = hidden;
    layoutContainer();
}

void NavigationController::setToolbarHidden(bool hidden, bool)
{
    if (hidden == m_toolbarHidden)
        return;
    m_toolbarHidden = hidden;
    layoutContainer();
}

cg::Rect NavigationController::frameForContentController(const ViewController& controller)
{
    // Before the view loads, the main screen's bounds stand for the container's bounds.
    cg::Rect rect = isViewLoaded() ? view()->bounds() : Screen::mainScreen().bounds();
    auto orientation = interfaceOrientation();
    // Example: in portrait with the status bar shown and a prompt, top is kStatusBarHeight + 74,
    // and the content moves down and shrinks by that much. A controller that extends under the top
    // edge keeps the full height.
    if (!m_navigationBarHidden && !(controller.edgesForExtendedLayout() & RectEdgeTop)) {
        double statusBar = Application::sharedApplication()->isStatusBarHidden() ? 0 : kStatusBarHeight;
        double top = statusBar + navigationBar()->heightForOrientation(orientation);
        rect.origin.y += top;
        rect.size.height -= top;
    }
    if (!m_toolbarHidden && !(controller.edgesForExtendedLayout() & RectEdgeBottom))
        rect.size.height -= isLandscape(orientation) ? kToolbarLandscapeHeight : kToolbarHeight;
    return rect;
}

void NavigationController::layoutContainer()
{
    if (!isViewLoaded())
        return;
    cg::Rect bounds = view()->bounds();
    auto orientation = interfaceOrientation();
    double statusBar = Application::sharedApplication()->isStatusBarHidden() ? 0 : kStatusBarHeight;
    auto bar = navigationBar();
    // The bar sits just below the status bar and gets its frame even while hidden, so it is placed
    // right when shown again.
    bar->setFrame({ bounds.minX(), bounds.minY() + statusBar, bounds.size.width, bar->heightForOrientation(orientation) });
    bar->setHidden(m_navigationBarHidden);
    auto tools = toolbar();
    double toolbarHeight = isLandscape(orientation) ? kToolbarLandscapeHeight : kToolbarHeight;
    tools->setFrame({ bounds.minX(), bounds.maxY() - toolbarHeight, bounds.size.width, toolbarHeight });
    tools->setHidden(m_toolbarHidden);
    // Only a shown view still inside this container is resized.
    if (m_shown && m_shown->isViewLoaded() && m_shown->view()->superview() == view())
        m_shown->view()->setFrame(frameForContentController(*m_shown));
}

void NavigationController::updateBars()
{
    std::vector<std::shared_ptr<NavigationItem>> items;
    // Items run from the root up to m_shown inclusive. Example: stack [A, B, C] with m_shown still
    // B (the push of C not yet run) gives [A, B]; with m_shown null every item is taken.
    for (auto& controller : childViewControllers()) {
        items.push_back(controller->navigationItem());
        if (controller == m_shown)
            break;
    }
    navigationBar()->setItems(std::move(items));
    toolbar()->setItems(m_shown ? m_shown->toolbarItems() : std::vector<std::shared_ptr<BarButtonItem>> {});
    // The new top item may bring or drop a prompt, changing the bar height, so the content is laid
    // out again.
    layoutContainer();
}

// MARK: Rotation

bool NavigationController::shouldAutorotate() const
{
    // These read topViewController, not m_shown, so a controller just pushed decides rotation
    // before its transition has run; with an empty stack the base class decides.
    auto top = topViewController();
    return top ? top->shouldAutorotate() : ViewController::shouldAutorotate();
}

InterfaceOrientationMask NavigationController::supportedInterfaceOrientations() const
{
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    auto top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation) : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

}
