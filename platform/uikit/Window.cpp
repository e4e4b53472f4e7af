/*
 * Implements the top-level view. It installs the root controller's view, keeps overlay views above
 * everything else, and runs a queue of transitions one at a time, handing each a finish callback
 * that starts the next. A run-loop end-of-pass observer lays out, runs work deferred with
 * runAtEndOfPass, refreshes the status bar style and hands the accumulated damage to the display
 * handler. Touches enter through beginTouch, moveTouch, endTouch and cancelTouch; each is
 * hit-tested once, bound to the gesture recognisers on the path up from the hit view, and
 * delivered to those recognisers before the view. Rotation resizes the window, and snapshots draw
 * the hierarchy with a drawn status bar on top.
 */
#include "platform/uikit/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/ViewController.h"

namespace ui {

namespace {

// Two taps this close in time and place make a double tap.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 20;

// Began and Changed are a continuous gesture's running states; a touch can join a recogniser in
// these states or in Possible.
bool isActive(GestureRecognizerState state)
{
    return state == GestureRecognizerStateBegan || state == GestureRecognizerStateChanged;
}

// Either recogniser's delegate can allow both to recognise at once; with no delegate agreeing,
// they exclude each other.
bool mayRecognizeTogether(const std::shared_ptr<GestureRecognizer>& a, const std::shared_ptr<GestureRecognizer>& b)
{
    if (auto delegate = a->delegate(); delegate && delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b))
        return true;
    if (auto delegate = b->delegate(); delegate && delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a))
        return true;
    return false;
}

}

// Record kept per touch ID: the touch, plus the recognisers chosen for it at touch-down, a list
// that delivery never extends.
struct Window::TrackedTouch {
    std::shared_ptr<Touch> touch;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    bool viewCancelled = false; // a recogniser took the touch away from the view
};

std::shared_ptr<Window> Window::initWithFrame(const cg::Rect& frame)
{
    // Set up in two steps because initializeWithFrame calls sharedAs, which needs the shared_ptr
    // to exist already.
    std::shared_ptr<Window> window(new Window);
    window->initializeWithFrame(frame);
    return window;
}

Window::~Window()
{
    // The observer is removed on destruction so the run loop stops calling a closure for this
    // window.
    if (m_endOfPassToken)
        ns::RunLoop::main().removeEndOfPassObserver(m_endOfPassToken);
}

void Window::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    auto self = sharedAs<Window>();
    std::weak_ptr<Window> weakSelf = self;
    // Captured weakly so the run loop's observer does not keep the window alive.
    m_endOfPassToken = ns::RunLoop::main().addEndOfPassObserver([weakSelf] {
        if (auto window = weakSelf.lock())
            window->endOfPass();
    });
    Application::sharedApplication()->registerWindow({}, self);
}

std::shared_ptr<Responder> Window::nextResponder() const
{
    // After the window, the responder chain ends at the application.
    return Application::sharedApplication();
}

// MARK: Controllers

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller)
{
    if (controller == m_rootViewController)
        return;
    // The old root's view is removed only if it is still a direct subview; the disappear hooks
    // fire around the removal, synchronously and outside the transition queue, and only while the
    // window is visible.
    if (auto old = m_rootViewController; old && old->isViewLoaded() && old->view()->superview().get() == this) {
        if (m_visible)
            old->beginAppearanceTransition({}, false, false);
        old->view()->removeFromSuperview();
        if (m_visible)
            old->endAppearanceTransition({});
    }
    m_rootViewController = controller;
    // A window that is not yet visible only remembers the controller; makeKeyAndVisible installs
    // it later.
    if (m_visible && controller)
        installRootView();
}

void Window::installRootView()
{
    std::weak_ptr<Window> weakSelf = sharedAs<Window>();
    auto controller = m_rootViewController;
    // Queued like presentations, so a root set during a running presentation waits for it; if the
    // root has changed again by the time this runs, the stale install just finishes.
    enqueueTransition([weakSelf, controller](ns::PassKey<Window>, std::function<void()> finish) {
        auto self = weakSelf.lock();
        if (!self || self->m_rootViewController != controller) {
            finish();
            return;
        }
        controller->beginAppearanceTransition({}, true, false);
        auto view = controller->view();
        view->setFrame(self->bounds());
        view->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
        // Index 0 puts it beneath any presented views and overlays already in the window.
        self->insertSubviewAtIndex(view, 0);
        // Did-appear waits for the end of the pass, where layout runs before the deferred work.
        self->runAtEndOfPass([controller, finish] {
            controller->endAppearanceTransition({});
            finish();
        });
    });
}

void Window::makeKeyAndVisible()
{
    assertMainThread();
    makeKeyWindow();
    setHidden(false);
    // A second call only makes the window key and unhides it; the root is installed only the first
    // time.
    if (m_visible)
        return;
    m_visible = true;
    if (m_rootViewController)
        installRootView();
}

void Window::makeKeyWindow()
{
    Application::sharedApplication()->setKeyWindow({}, sharedAs<Window>());
}

bool Window::isKeyWindow() const
{
    return Application::sharedApplication()->keyWindow().get() == this;
}

std::shared_ptr<ViewController> Window::topmostViewController() const
{
    auto controller = m_rootViewController;
    while (controller) {
        auto presented = controller->presentedViewController();
        // Follows presentedViewController, which also looks through parents, and stops at a
        // controller that presents nothing or reports itself.
        if (!presented || presented == controller)
            break;
        controller = presented;
    }
    return controller;
}

std::shared_ptr<ViewController> Window::statusBarStyleController() const
{
    auto decider = topmostViewController();
    // At most 32 steps down childViewControllerForStatusBarStyle, so a cycle between controllers
    // cannot loop forever; a child that is null or the controller itself ends the walk.
    for (int depth = 0; decider && depth < 32; ++depth) {
        auto child = decider->childViewControllerForStatusBarStyle();
        if (!child || child == decider)
            break;
        decider = child;
    }
    return decider;
}

StatusBarStyle Window::statusBarStyle() const
{
    auto decider = statusBarStyleController();
    return decider ? decider->preferredStatusBarStyle() : StatusBarStyleDefault;
}

cg::Rect Window::statusBarFrame() const
{
    if (Application::sharedApplication()->isStatusBarHidden())
        return {};
    // A strip kStatusBarHeight tall across the full width at the window's top; empty when the
    // application hides the bar.
    return { 0, 0, bounds().size.width, kStatusBarHeight };
}

void Window::setNeedsStatusBarAppearanceUpdate()
{
    const StatusBarStyle style = statusBarStyle();
    // Damage is added only when the style actually changes; endOfPass calls this on every pass, so
    // a changed preference is noticed even without an explicit request.
    if (style == m_shownStatusBarStyle)
        return;
    m_shownStatusBarStyle = style;
    addDamage(statusBarFrame());
}

void Window::addOverlayView(const std::shared_ptr<View>& view)
{
    // Prunes expired entries and any existing entry for this view, so adding an overlay again
    // moves it to the end without duplicates.
    std::erase_if(m_overlays, [&](const std::weak_ptr<View>& weak) { return weak.expired() || weak.lock() == view; });
    m_overlays.push_back(view);
    addSubview(view);
}

void Window::addPresentedView(const std::shared_ptr<View>& view)
{
    // Inserts just below the first overlay among the subviews, or at the end when there is none;
    // subviews of root and overlay put the presented view at index 1.
    std::size_t index = subviews().size();
    for (std::size_t i = 0; i < subviews().size(); ++i) {
        if (isOverlayView(subviews()[i].get())) {
            index = i;
            break;
        }
    }
    insertSubviewAtIndex(view, index);
}

bool Window::isOverlayView(const View* view) const
{
    return std::any_of(m_overlays.begin(), m_overlays.end(), [&](const std::weak_ptr<View>& weak) {
        auto locked = weak.lock();
        return locked && locked.get() == view;
    });
}

void Window::didAddSubview(const std::shared_ptr<View>& subview)
{
    // Adding an overlay itself triggers no reordering.
    if (isOverlayView(subview.get()))
        return;
    // Overlays stay on top of whatever else comes into the window.
    for (auto& weak : m_overlays) {
        if (auto overlay = weak.lock(); overlay && overlay->superview().get() == this)
            bringSubviewToFront(overlay);
    }
}

// MARK: Transitions and the end of the pass

void Window::enqueueTransition(Transition transition)
{
    assertMainThread();
    // Runs at once when the queue is idle, so the transition may execute before enqueueTransition
    // returns.
    m_pendingTransitions.push_back(std::move(transition));
    if (!m_transitionRunning)
        startNextTransition();
}

void Window::startNextTransition()
{
    if (m_pendingTransitions.empty()) {
        m_transitionRunning = false;
        return;
    }
    // The front is popped before it runs, so a transition that enqueues another appends it behind
    // the rest.
    m_transitionRunning = true;
    auto transition = std::move(m_pendingTransitions.front());
    m_pendingTransitions.erase(m_pendingTransitions.begin());
    std::weak_ptr<Window> weakSelf = sharedAs<Window>();
    // finished makes finish idempotent: a second call is ignored, so the next transition starts
    // exactly once.
    auto finished = std::make_shared<bool>(false);
    // A transition that calls finish synchronously starts the next one inside this call.
    transition({}, [weakSelf, finished] {
        if (*finished)
            return;
        *finished = true;
        if (auto self = weakSelf.lock())
            self->startNextTransition();
    });
}

void Window::runAtEndOfPass(std::function<void()> work)
{
    m_endOfPassWork.push_back(std::move(work));
    auto& loop = ns::RunLoop::main();
    // Outside a pass the run loop is woken so the end-of-pass observer runs soon; work added
    // during a pass is picked up by the next round of endOfPass.
    if (!loop.isInPass())
        loop.wakeUp();
}

void Window::runAfterTransition(bool animated, double duration, std::function<void()> end)
{
    // Animated: after duration seconds. Not animated: at the end of the current pass, after
    // layout.
    if (animated)
        ns::dispatchAfter(duration, std::move(end));
    else
        runAtEndOfPass(std::move(end));
}

void Window::endOfPass()
{
    auto self = sharedAs<Window>();
    // Repeats layout and deferred work for up to 16 rounds, because deferred work can dirty the
    // layout or queue more work; anything still queued after 16 rounds waits for the next pass.
    for (int round = 0; round < 16; ++round) {
        layoutSubtreeIfNeeded({});
        if (m_endOfPassWork.empty())
            break;
        // Swapped out before running, so items queued by the work go into a fresh list for the
        // next round.
        auto work = std::move(m_endOfPassWork);
        m_endOfPassWork.clear();
        for (auto& item : work)
            item();
    }
    setNeedsStatusBarAppearanceUpdate();
    // Display is asked for only when something was damaged and a handler is set; the handler is
    // copied first so it may replace m_onDisplay while running.
    if (!m_damage.isNull() && m_onDisplay) {
        auto handler = m_onDisplay;
        handler(takeDamage());
    }
}

// MARK: Touches

int Window::beginTouch(cg::Point location)
{
    assertMainThread();
    auto self = sharedAs<Window>();
    double now = ns::Clock::now();
    int tapCount = 1;
    // A touch-down within kMultiTapInterval seconds and kMultiTapDistance points of the last
    // lifted touch continues the count: a lift at t=1.00 and a down at t=1.30 within 20 points
    // gives tapCount 2, while a down at t=1.40 starts over at 1.
    if (m_lastTapTime >= 0 && now - m_lastTapTime <= kMultiTapInterval
        && std::hypot(location.x - m_lastTapLocation.x, location.y - m_lastTapLocation.y) <= kMultiTapDistance)
        tapCount = m_lastTapCount + 1;
    auto touch = Touch::touchInWindow(self, location, tapCount, now);

    // The event given to hit-testing holds every touch currently down, including the new one.
    TouchSet all;
    for (auto& [id, tracked] : m_touches)
        all.push_back(tracked->touch);
    all.push_back(touch);
    Event event(all, now);
    auto hit = hitTest(convertPointFromView(location, nullptr), &event);
    touch->setView(hit);

    auto tracked = std::make_shared<TrackedTouch>();
    tracked->touch = touch;
    // Recognisers are collected from the hit view up through its superviews, innermost first;
    // disabled ones, ones not Possible, Began or Changed, and ones refusing the touch are left
    // out.
    for (auto view = hit; view; view = view->superview()) {
        for (auto& recognizer : view->gestureRecognizers()) {
            auto state = recognizer->state();
            if (!recognizer->isEnabled() || (state != GestureRecognizerStatePossible && !isActive(state)))
                continue;
            if (!recognizer->shouldReceiveTouch(touch))
                continue;
            recognizer->addTrackedTouch({}, touch);
            tracked->recognizers.push_back(recognizer);
        }
    }
    touch->setGestureRecognizers(tracked->recognizers);
    // IDs count up from m_nextTouchId and are not handed out again when touches end.
    int id = m_nextTouchId++;
    m_touches[id] = tracked;
    deliver(TouchPhaseBegan, touch);
    return id;
}

void Window::moveTouch(int touchId, cg::Point location)
{
    auto it = m_touches.find(touchId);
    // An unknown ID, such as one already ended, is ignored.
    if (it == m_touches.end())
        return;
    it->second->touch->moveTo(location, ns::Clock::now());
    deliver(TouchPhaseMoved, it->second->touch);
}

void Window::endTouch(int touchId)
{
    auto it = m_touches.find(touchId);
    if (it == m_touches.end())
        return;
    auto touch = it->second->touch;
    // Moves to the current location, giving the touch the lift time as its timestamp before the
    // end phase.
    touch->moveTo(touch->locationInWindow(), ns::Clock::now());
    deliver(TouchPhaseEnded, touch);
    // The lift is recorded for tap counting in beginTouch.
    m_lastTapLocation = touch->locationInWindow();
    m_lastTapTime = touch->timestamp();
    m_lastTapCount = touch->tapCount();
    m_touches.erase(touchId);
}

void Window::cancelTouch(int touchId)
{
    auto it = m_touches.find(touchId);
    if (it == m_touches.end())
        return;
    auto touch = it->second->touch;
    // A cancelled touch leaves the tap history unchanged, so it does not count toward a multiple
    // tap.
    deliver(TouchPhaseCancelled, touch);
    m_touches.erase(touchId);
}

void Window::tapAt(cg::Point location)
{
    // Down and up in one call, so the tap counting applies as it would to a real tap.
    endTouch(beginTouch(location));
}

std::shared_ptr<Touch> Window::touch(int touchId) const
{
    auto it = m_touches.find(touchId);
    return it == m_touches.end() ? nullptr : it->second->touch;
}

void Window::deliver(TouchPhase phase, const std::shared_ptr<Touch>& touch)
{
    auto self = sharedAs<Window>();
    std::shared_ptr<TrackedTouch> tracked;
    TouchSet all;
    for (auto& [id, entry] : m_touches) {
        all.push_back(entry->touch);
        if (entry->touch == touch)
            tracked = entry;
    }
    // Touches not in m_touches are dropped, which is why endTouch and cancelTouch deliver before
    // erasing.
    if (!tracked)
        return;
    touch->setPhase(phase);
    Event event(all, touch->timestamp());
    TouchSet touches { touch };
    auto view = touch->view();

    // The recognisers see the touch first.
    auto recognizers = tracked->recognizers;
    for (auto& recognizer : recognizers) {
        auto before = recognizer->state();
        // Failed and Cancelled recognisers receive nothing more; an Ended one still hears only the
        // touch's end or cancel.
        if (before == GestureRecognizerStateFailed || before == GestureRecognizerStateCancelled)
            continue;
        if (before == GestureRecognizerStateEnded && phase != TouchPhaseEnded && phase != TouchPhaseCancelled)
            continue;
        switch (phase) {
        case TouchPhaseBegan:
            recognizer->touchesBegan(touches, event);
            break;
        case TouchPhaseMoved:
        case TouchPhaseStationary:
            recognizer->touchesMoved(touches, event);
            break;
        case TouchPhaseEnded:
            recognizer->touchesEnded(touches, event);
            break;
        case TouchPhaseCancelled:
            recognizer->touchesCancelled(touches, event);
            break;
        }
        auto after = recognizer->state();
        // Recognition means leaving Possible for Began (continuous) or Ended (discrete) during
        // this call.
        bool recognized = before == GestureRecognizerStatePossible
            && (after == GestureRecognizerStateBegan || after == GestureRecognizerStateEnded);
        if (!recognized)
            continue;
        // Every other recogniser on this touch still in Possible fails, unless a delegate lets the
        // two recognise together; ones already past Possible are left alone.
        for (auto& other : recognizers) {
            if (other != recognizer && other->state() == GestureRecognizerStatePossible && !mayRecognizeTogether(recognizer, other))
                other->failIfPossible();
        }
        // Done once, for the first recogniser that cancels view touches: the view hears
        // touchesCancelled, except in the Began phase, when the view has not yet been told of the
        // touch.
        if (recognizer->cancelsTouchesInView() && !tracked->viewCancelled) {
            tracked->viewCancelled = true;
            if (view && phase != TouchPhaseBegan)
                view->touchesCancelled(touches, event);
        }
    }

    // Then the view, unless a recogniser took the touch.
    if (view && !tracked->viewCancelled) {
        switch (phase) {
        case TouchPhaseBegan:
            view->touchesBegan(touches, event);
            break;
        case TouchPhaseMoved:
        case TouchPhaseStationary:
            view->touchesMoved(touches, event);
            break;
        case TouchPhaseEnded:
            view->touchesEnded(touches, event);
            break;
        case TouchPhaseCancelled:
            view->touchesCancelled(touches, event);
            break;
        }
    }

    // After the touch's last phase each recogniser drops it; one left with no tracked touches is
    // reset, failing first if it never left Possible.
    if (phase == TouchPhaseEnded || phase == TouchPhaseCancelled) {
        for (auto& recognizer : recognizers) {
            recognizer->removeTrackedTouch({}, touch.get());
            if (recognizer->hasTrackedTouches({}))
                continue;
            // A gesture still going when its last touch lifted did not end: it fails.
            if (recognizer->state() == GestureRecognizerStatePossible)
                recognizer->failIfPossible();
            recognizer->reset();
        }
    }
}

// MARK: Rotation

bool Window::rotateToInterfaceOrientation(InterfaceOrientation orientation)
{
    assertMainThread();
    // Returns false and changes nothing when the orientation is unchanged or unknown, when no
    // controller is shown, or when the top controller refuses it.
    if (orientation == m_orientation || orientation == InterfaceOrientationUnknown)
        return false;
    auto top = topmostViewController();
    if (!top)
        return false;
    // The supported mask has one bit per orientation, tested at the bit given by the orientation's
    // value.
    if (!top->shouldAutorotate() || !(top->supportedInterfaceOrientations() & (1u << orientation))
        || !top->shouldAutorotateToInterfaceOrientation(orientation))
        return false;
    auto from = m_orientation;
    // Will-rotate sees the old frame; the window is then resized to the screen with width and
    // height swapped for landscape, so a 320 by 480 screen gives 480 by 320, laid out, and
    // will-animate sees the new layout.
    top->forwardWillRotate({}, orientation, kRotationDuration);
    m_orientation = orientation;
    cg::Rect screen = Screen::mainScreen().bounds();
    cg::Size size = isLandscape(orientation) ? cg::Size { screen.size.height, screen.size.width } : screen.size;
    setFrame({ frame().origin, size });
    layoutSubtreeIfNeeded({});
    top->forwardWillAnimateRotation({}, orientation, kRotationDuration);
    // Did-rotate arrives kRotationDuration later, with the orientation rotated from; the closure
    // holds top strongly until then.
    ns::dispatchAfter(kRotationDuration, [top, from] { top->forwardDidRotate({}, from); });
    return true;
}

// MARK: Drawing

void Window::addDamage(const cg::Rect& rect)
{
    // Damage is clipped to the bounds and merged into one rectangle: (0,0,10,10) and (20,20,10,10)
    // become (0,0,30,30).
    cg::Rect visible = rect.intersection(bounds());
    if (visible.isNull() || visible.isEmpty())
        return;
    m_damage = m_damage.isNull() ? visible : m_damage.united(visible);
}

cg::Rect Window::takeDamage()
{
    // Returns and clears; a null rect means nothing needs redrawing.
    cg::Rect damage = m_damage;
    m_damage = cg::Rect::null();
    return damage;
}

cg::ImagePtr Window::snapshot()
{
    return snapshot(Screen::mainScreen().scale());
}

cg::ImagePtr Window::snapshot(double scale)
{
    assertMainThread();
    // Lays out first so pending layout changes show; returns null when no bitmap context can be
    // made.
    layoutSubtreeIfNeeded({});
    auto context = cg::Context::bitmapContext(bounds().size, scale);
    if (!context)
        return nullptr;
    bool hidden = isHidden();
    // The snapshot shows the window as if it were on screen.
    if (hidden)
        setHidden(false);
    drawWindowRect(*context, { {}, bounds().size });
    // Restores the hidden state, so taking a snapshot leaves visibility as it was.
    if (hidden)
        setHidden(true);
    return context->image();
}

void Window::drawWindowRect(cg::Context& context, const cg::Rect& rect)
{
    assertMainThread();
    layoutSubtreeIfNeeded({});
    auto guard = context.saveScope();
    context.clipToRect(rect);
    // The clipped area is filled black first, so anything the views leave uncovered draws as
    // black.
    context.setFillColor(cg::Color::blackColor());
    context.fillRect(rect);
    {
        auto originGuard = context.saveScope();
        // Shifts by the bounds origin so content is drawn relative to the window's bounds.
        context.translateCTM(-bounds().origin.x, -bounds().origin.y);
        drawHierarchy(context);
    }
    // The status bar is drawn last, over the views and outside the origin shift.
    drawStatusBar(context);
}

void Window::drawStatusBar(cg::Context& context)
{
    auto application = Application::sharedApplication();
    if (application->isStatusBarHidden())
        return;
    // Dark content unless the screen asks for light content (the old opaque black style is light too).
    const StatusBarStyle style = statusBarStyle();
    const bool light = style == StatusBarStyleLightContent || style == StatusBarStyleBlackOpaque;
    cg::Color color = light ? cg::Color::whiteColor() : cg::Color::blackColor();
    auto font = cg::Font::systemFontOfSize(12);
    auto bold = cg::Font::boldSystemFontOfSize(12);
    // Positions are fixed offsets from the left edge, except the battery shapes, which are placed
    // from the right using the width.
    double width = bounds().size.width;
    context.setFillColor(color);
    // Signal dots and the carrier, the time in the middle, the battery at the right.
    for (int i = 0; i < 5; ++i)
        context.fillEllipseInRect({ 6.0 + i * 6.5, 7, 5.5, 5.5 });
    context.drawTextAtPoint("Carrier", { 41, 3 }, font);
    if (application->isNetworkActivityIndicatorVisible())
        context.drawTextAtPoint("\u25CC", { 92, 3 }, font);
    cg::TextStyle timeStyle { bold, cg::LineBreakMode::Clip, cg::TextAlignment::Center, 1 };
    // The time is a fixed string centred across the full width.
    context.drawText("9:41 AM", { 0, 3, width, 16 }, timeStyle);
    context.setStrokeColor(color);
    context.setLineWidth(1);
    context.strokeRoundedRect({ width - 31.5, 6.5, 24, 10 }, cg::CornerRadii(2));
    context.fillRect({ width - 30, 8, 21, 7 });
    context.fillRect({ width - 7, 9.5, 1.5, 4 });
}

bool Window::writeSnapshotPNG(const std::filesystem::path& hostPath)
{
    auto image = snapshot();
    // False when either the snapshot or the file write fails.
    return image && image->writePNG(hostPath);
}

}
