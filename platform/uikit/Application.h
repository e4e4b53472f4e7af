#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PassKey.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/Responder.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {

// The running application: its delegate (found by class name in the class registry and kept
// until the application is torn down), its windows and key window, its state (active, inactive, background) with the
// delegate told of every change and the matching notification posted, the status bar's style,
// and the network activity indicator. Main thread only.
class Application : public Responder {
public:
    static std::shared_ptr<Application> sharedApplication();

    // Creates the delegate of the registered class, finishes launching (the delegate's
    // didFinishLaunching), then becomes active (didBecomeActive). False, logged, when no delegate
    // class has that name or launching was refused. Does not run the run loop.
    bool launch(std::string_view delegateClassName, const ns::Dictionary& launchOptions = {});
    bool launchWithDelegate(std::shared_ptr<ApplicationDelegate> delegate, const ns::Dictionary& launchOptions = {});
    bool isLaunched() const { return m_launched; }

    // Resigns active, enters the background; and back.
    void sendToBackground();
    void bringToForeground();
    // Tells the delegate of the end, stops the main run loop and forgets the launch.
    void terminate();

    // Work the user started that must not be cut short when the application ends (a save):
    // after terminate(), ApplicationMain keeps the run loop going until every task begun here
    // has ended, or until its time has run out, when the expiration handlers of the tasks still
    // open run instead. Main thread.
    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    // Runs the loop until the background tasks have ended; true if they did within `seconds`.
    bool finishBackgroundTasks(double seconds);
    // The end, once the loop has stopped: the windows let their controllers go (which hear that
    // they disappear), then the delegate and the windows go, while the run loop and the
    // notification centre still work; then what the loop still holds is dropped and the engines'
    // worker threads are waited for, so that nothing of the application is left for the
    // process's exit.
    void tearDown();
    ApplicationState applicationState() const { return m_state; }

    // Memory warning: the delegate, then the controllers of every window.
    void simulateMemoryWarning();

    const std::shared_ptr<ApplicationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    std::vector<std::shared_ptr<Window>> windows() const;

    // The application-wide style. The bar itself shows the style of the screen on top
    // (Window::statusBarStyle), as it does on a phone where screens decide their appearance.
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style) { m_statusBarStyle = style; }
    void setStatusBarStyle(StatusBarStyle style, bool animated) { m_statusBarStyle = style; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimationNone) { m_statusBarHidden = hidden; }
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivityIndicatorVisible; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_networkActivityIndicatorVisible = visible; }
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }

    // Rotates the key window (the screen on top decides). True when it rotated.
    bool rotateToInterfaceOrientation(InterfaceOrientation orientation);

    // Windows register themselves; the key window is set by Window::makeKeyWindow.
    void registerWindow(ns::PassKey<Window>, const std::shared_ptr<Window>& window);
    void setKeyWindow(ns::PassKey<Window>, const std::shared_ptr<Window>& window) { m_keyWindow = window; }

    // Tests: forgets the delegate, the windows and every setting.
    void reset();

protected:
    Application() = default;

private:
    void post(const char* name);

    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::map<BackgroundTaskIdentifier, std::function<void()>> m_backgroundTasks; // open tasks and their expiration handlers
    BackgroundTaskIdentifier m_nextBackgroundTask = 1;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::weak_ptr<Window> m_keyWindow;
    ApplicationState m_state = ApplicationStateInactive;
    bool m_launched = false;
    StatusBarStyle m_statusBarStyle = StatusBarStyleDefault;
    bool m_statusBarHidden = false;
    bool m_networkActivityIndicatorVisible = false;
    bool m_idleTimerDisabled = false;
};

// The process's entry into the application: launches with the delegate of the registered class
// `delegateClassName` (the principal class, when given, must be "UIApplication") and runs the
// main run loop until the application terminates; then it lets the background tasks finish
// (kBackgroundTimeAllowance at most) and tears the application down. Returns 0, or 1 when
// launching failed.
inline constexpr double kBackgroundTimeAllowance = 30.0;
int ApplicationMain(int argc, char** argv, std::optional<std::string> principalClassName, std::string delegateClassName);

}
