#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Forward.h"
#include "platform/uikit/View.h"

namespace ui {

// The view at the root of the screen: it holds the root controller's view, above it the views
// of the controllers presented modally, and above those the overlay views (alerts, sheets).
// It delivers touches (hit-testing, gesture recognisers first, then the views), keeps the
// first responder (weakly), runs the layout pass and collects what needs redrawing at the end of
// every run-loop pass, serialises controller transitions, and draws itself into an image.
// Main thread only.
class Window : public View {
public:
    static std::shared_ptr<Window> initWithFrame(const cg::Rect& frame);
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    // Shows the window, makes it the application's key window and lets its root appear.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // The responder that receives typed text; set by Responder::becomeFirstResponder.
    std::shared_ptr<Responder> firstResponder() const { return m_firstResponder.lock(); }
    void setFirstResponder(const std::shared_ptr<Responder>& responder) { m_firstResponder = responder; }

    // Overlays stay above every other view of the window.
    void addOverlayView(const std::shared_ptr<View>& view);
    // Where a presented controller's view goes: above the others, below the overlays.
    void addPresentedView(const std::shared_ptr<View>& view);
    bool isOverlayView(const View* view) const;

    // The controller on top of the screen: the last presented one, else the root.
    std::shared_ptr<ViewController> topmostViewController() const;

    // The status bar shows the style of the screen the user sees: the topmost controller, or the
    // child it hands the decision to (a navigation controller's shown screen). The style the
    // application sets for itself does not change the bar, as on a phone whose screens decide
    // their status bar appearance. The bar is drawn anew at the end of the pass in which the
    // decision changes (a push, a presentation, or setNeedsStatusBarAppearanceUpdate).
    StatusBarStyle statusBarStyle() const;
    std::shared_ptr<ViewController> statusBarStyleController() const;
    // The part of the window the status bar takes (empty while it is hidden).
    cg::Rect statusBarFrame() const;
    // Marks the status bar for drawing when the style it shows is no longer the one decided.
    void setNeedsStatusBarAppearanceUpdate();

    // Touches, in window coordinates. A touch is followed by its id until it ends.
    int beginTouch(cg::Point location);
    void moveTouch(int touchId, cg::Point location);
    void endTouch(int touchId);
    void cancelTouch(int touchId);
    // A tap: down and up at one point.
    void tapAt(cg::Point location);
    std::shared_ptr<Touch> touch(int touchId) const;

    // Rotation: the screen on top decides whether to follow. Returns whether the window rotated.
    bool rotateToInterfaceOrientation(InterfaceOrientation orientation);
    InterfaceOrientation interfaceOrientation() const { return m_orientation; }

    // Drawing.
    cg::ImagePtr snapshot(double scale);
    cg::ImagePtr snapshot();
    bool writeSnapshotPNG(const std::filesystem::path& hostPath);
    // Draws the part `rect` (window coordinates) of the screen, the status bar included, into a
    // context whose origin is the window's top-left corner; nothing outside `rect` is touched.
    void drawWindowRect(cg::Context& context, const cg::Rect& rect);
    // What changed since the last takeDamage (window coordinates), null when nothing did.
    const cg::Rect& damage() const { return m_damage; }
    cg::Rect takeDamage();
    void addDamage(const cg::Rect& rect);
    // Called at the end of a pass in which something changed, with the changed area.
    void setDisplayHandler(std::function<void(const cg::Rect&)> handler) { m_onDisplay = std::move(handler); }

    // Controller transitions, which the controllers' presentation and navigation enqueue. A
    // transition starts at once when none runs, else after the ones before it; it calls `finish`
    // when it is over, which starts the next. It is handed the key to the controllers' appearance
    // bookkeeping, which only transitions (and the window) drive.
    using Transition = std::function<void(ns::PassKey<Window> appearance, std::function<void()> finish)>;
    void enqueueTransition(ns::PassKey<ViewController>, Transition transition) { enqueueTransition(std::move(transition)); }
    bool isTransitionRunning() const { return m_transitionRunning; }
    // Runs `work` at the end of the current run-loop pass (after the layout pass).
    void runAtEndOfPass(std::function<void()> work);
    // Ends a transition: after `duration` on the clock when animated, else at the end of the pass.
    void runAfterTransition(bool animated, double duration, std::function<void()> end);
    // The end-of-pass work: layout, the transitions' ends, display.
    void endOfPass();

    std::shared_ptr<Responder> nextResponder() const override;

protected:
    Window() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void didAddSubview(const std::shared_ptr<View>& subview) override;

private:
    // The transitions' queue itself, for the controllers' key and the window's own root screen.
    void enqueueTransition(Transition transition);

    struct TrackedTouch;

    void startNextTransition();
    void deliver(TouchPhase phase, const std::shared_ptr<Touch>& touch);
    void installRootView();
    void drawStatusBar(cg::Context& context);

    std::shared_ptr<ViewController> m_rootViewController;
    std::weak_ptr<Responder> m_firstResponder;
    std::vector<std::weak_ptr<View>> m_overlays;
    bool m_visible = false;

    std::map<int, std::shared_ptr<TrackedTouch>> m_touches;
    int m_nextTouchId = 1;
    cg::Point m_lastTapLocation;
    double m_lastTapTime = -1;
    int m_lastTapCount = 0;

    InterfaceOrientation m_orientation = InterfaceOrientationPortrait;
    StatusBarStyle m_shownStatusBarStyle = StatusBarStyleDefault; // as last marked for drawing

    cg::Rect m_damage = cg::Rect::null();
    std::function<void(const cg::Rect&)> m_onDisplay;

    std::vector<Transition> m_pendingTransitions;
    bool m_transitionRunning = false;
    std::vector<std::function<void()>> m_endOfPassWork;
    int m_endOfPassToken = 0;
};

}
