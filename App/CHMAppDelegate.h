#pragma once

#include <memory>

#include "platform/uikit/ApplicationDelegate.h"

class CHMLaunchViewController;

namespace services {
class Tracker;
}
namespace ui {
class NavigationController;
}

// The application delegate. Once per launch it configures the outside services (app events,
// crash reporter, analytics) and the shared audio session, and builds the one window with the
// one navigation controller whose root is the launch screen. Each activation sends the analytics
// start event with a session start; each deactivation marks the session's end on the default
// tracker. Everything it makes lives as long as the process. Main thread only.
class CHMAppDelegate : public ui::ApplicationDelegate {
public:
    static std::shared_ptr<CHMAppDelegate> init();

    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<ui::Application>& application,
        const ns::Dictionary& launchOptions) override;
    void applicationWillResignActive(const std::shared_ptr<ui::Application>& application) override;
    void applicationDidBecomeActive(const std::shared_ptr<ui::Application>& application) override;

    // Sets the shared audio session's category to playback (without activating it); a refusal
    // is ignored and the session keeps its category.
    void initializeAudioSession();

    std::shared_ptr<ui::Window> window() const override { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) { m_window = std::move(window); }
    const std::shared_ptr<services::Tracker>& tracker() const { return m_tracker; }
    void setTracker(std::shared_ptr<services::Tracker> tracker) { m_tracker = std::move(tracker); }
    const std::shared_ptr<CHMLaunchViewController>& viewController() const { return m_viewController; }
    void setViewController(std::shared_ptr<CHMLaunchViewController> controller) { m_viewController = std::move(controller); }
    const std::shared_ptr<ui::NavigationController>& navigationController() const { return m_navigationController; }
    void setNavigationController(std::shared_ptr<ui::NavigationController> controller) { m_navigationController = std::move(controller); }

protected:
    CHMAppDelegate() = default;

private:
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<services::Tracker> m_tracker;
    std::shared_ptr<CHMLaunchViewController> m_viewController;
    std::shared_ptr<ui::NavigationController> m_navigationController;
};
