/*
 * Runs the application's life: launching with a delegate, moving between active, inactive and
 * background, terminating, keeping background tasks and tearing down. Each change of state calls
 * the delegate, when there is one, before posting the matching notification. ApplicationMain
 * drives the order: launch, run the main loop until terminate stops it, let the background tasks
 * finish, then tear down. Windows are held weakly and registered by the windows themselves.
 */
#include "platform/uikit/Application.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerThreads.h"
#include "platform/uikit/ApplicationDelegate.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace ui {

std::shared_ptr<Application> Application::sharedApplication()
{
    // The run loop is made first so that it outlives the application: the windows that the
    // application's delegate keeps leave the loop when they go, at the process's exit.
    [[maybe_unused]] static auto& loop = ns::RunLoop::main();
    // Created with new because the constructor is protected; as a static made after the loop it is
    // destroyed before the loop.
    static const std::shared_ptr<Application> application(new Application);
    return application;
}

bool Application::launch(std::string_view delegateClassName, const ns::Dictionary& launchOptions)
{
    auto factory = ClassRegistry::shared().applicationDelegateClassNamed(delegateClassName);
    if (!factory) {
        ns::logf("Unable to instantiate the application delegate: no class is named \"{}\"", delegateClassName);
        return false;
    }
    // The delegate made by the registered factory is handed on; a null delegate is allowed, since
    // every delegate call below is guarded.
    return launchWithDelegate(factory(), launchOptions);
}

bool Application::launchWithDelegate(std::shared_ptr<ApplicationDelegate> delegate, const ns::Dictionary& launchOptions)
{
    assertMainThread();
    if (m_launched) {
        ns::log("The application is already launched");
        return false;
    }
    m_delegate = std::move(delegate);
    // The delegate sees a launched, inactive application during didFinishLaunching.
    m_launched = true;
    m_state = ApplicationStateInactive;
    auto self = sharedApplication();
    if (m_delegate && !m_delegate->applicationDidFinishLaunchingWithOptions(self, launchOptions)) {
        ns::log("The application delegate refused to finish launching");
        return false;
    }
    post(kApplicationDidFinishLaunchingNotification);
    m_state = ApplicationStateActive;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(self);
    post(kApplicationDidBecomeActiveNotification);
    return true;
}

void Application::sendToBackground()
{
    assertMainThread();
    // Repeated calls tell nobody anything.
    if (m_state == ApplicationStateBackground)
        return;
    auto self = sharedApplication();
    // Only an active application resigns first; an inactive one goes straight to the background
    // without a will-resign.
    if (m_state == ApplicationStateActive) {
        if (m_delegate)
            m_delegate->applicationWillResignActive(self);
        post(kApplicationWillResignActiveNotification);
    }
    m_state = ApplicationStateBackground;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground(self);
    post(kApplicationDidEnterBackgroundNotification);
}

void Application::bringToForeground()
{
    assertMainThread();
    // Only the background returns to the foreground; active and inactive states ignore the call.
    if (m_state != ApplicationStateBackground)
        return;
    auto self = sharedApplication();
    if (m_delegate)
        m_delegate->applicationWillEnterForeground(self);
    post(kApplicationWillEnterForegroundNotification);
    m_state = ApplicationStateActive;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(self);
    post(kApplicationDidBecomeActiveNotification);
}

void Application::terminate()
{
    assertMainThread();
    auto self = sharedApplication();
    // Without a launch no one is told, but the loop is still stopped.
    if (m_launched) {
        if (m_state == ApplicationStateActive) {
            if (m_delegate)
                m_delegate->applicationWillResignActive(self);
            post(kApplicationWillResignActiveNotification);
        }
        if (m_delegate)
            m_delegate->applicationWillTerminate(self);
        post(kApplicationWillTerminateNotification);
    }
    m_launched = false;
    m_state = ApplicationStateInactive;
    ns::RunLoop::main().stop();
}

BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler)
{
    assertMainThread();
    // Identifiers start at 1 and only grow, reset included, so an ended task's identifier is not
    // handed out again.
    const BackgroundTaskIdentifier identifier = m_nextBackgroundTask++;
    m_backgroundTasks.emplace(identifier, std::move(handler));
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier)
{
    assertMainThread();
    // An unknown or already ended identifier is ignored.
    m_backgroundTasks.erase(identifier);
}

bool Application::finishBackgroundTasks(double seconds)
{
    assertMainThread();
    if (m_backgroundTasks.empty())
        return true;
    ns::logf("Finishing {} background task(s) before the end", m_backgroundTasks.size());
    // The loop runs while tasks call endBackgroundTask; it returns true once the map is empty
    // within the time.
    if (ns::RunLoop::main().runUntil([this] { return m_backgroundTasks.empty(); }, seconds))
        return true;
    ns::logf("{} background task(s) ran out of time", m_backgroundTasks.size());
    // Moved out and then cleared so that handlers calling endBackgroundTask or beginning new tasks
    // work on an empty map, not on the one being walked.
    auto expired = std::move(m_backgroundTasks);
    m_backgroundTasks.clear();
    for (auto& [identifier, handler] : expired) {
        if (handler)
            handler();
    }
    return false;
}

void Application::tearDown()
{
    assertMainThread();
    // Only windows still alive are reached; the controllers are let go while the delegate and the
    // loop are still present.
    for (auto& window : windows())
        window->setRootViewController(nullptr);
    m_delegate = nullptr;
    m_windows.clear();
    m_keyWindow.reset();
    // Timers and queued work hold objects too; the threads' last hand-overs are dropped as well.
    auto& loop = ns::RunLoop::main();
    loop.reset();
    ns::WorkerThreads::joinAll();
    loop.reset();
}

void Application::simulateMemoryWarning()
{
    auto self = sharedApplication();
    if (m_delegate)
        m_delegate->applicationDidReceiveMemoryWarning(self);
    post(kApplicationDidReceiveMemoryWarningNotification);
    // Each live window's root controller is told after the delegate and the notification.
    for (auto& window : windows()) {
        if (auto root = window->rootViewController())
            root->forwardMemoryWarning();
    }
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    std::vector<std::shared_ptr<Window>> result;
    // Expired windows are skipped; the strong copies keep the returned windows alive while callers
    // use them.
    for (auto& weak : m_windows) {
        if (auto window = weak.lock())
            result.push_back(std::move(window));
    }
    return result;
}

void Application::registerWindow(ns::PassKey<Window>, const std::shared_ptr<Window>& window)
{
    // Pruning on each registration keeps the list from gathering windows that are gone.
    std::erase_if(m_windows, [](const std::weak_ptr<Window>& weak) { return weak.expired(); });
    m_windows.push_back(window);
}

bool Application::rotateToInterfaceOrientation(InterfaceOrientation orientation)
{
    auto window = keyWindow();
    // False when there is no key window.
    return window && window->rotateToInterfaceOrientation(orientation);
}

// The background task counter is left as it is, so identifiers keep growing across resets.
void Application::reset()
{
    m_delegate = nullptr;
    m_backgroundTasks.clear();
    m_windows.clear();
    m_keyWindow.reset();
    m_state = ApplicationStateInactive;
    m_launched = false;
    m_statusBarStyle = StatusBarStyleDefault;
    m_statusBarHidden = false;
    m_networkActivityIndicatorVisible = false;
    m_idleTimerDisabled = false;
}

void Application::post(const char* name)
{
    // The shared application is each notification's object.
    ns::NotificationCenter::defaultCenter().postNotificationName(name, sharedApplication());
}

int ApplicationMain(int, char**, std::optional<std::string> principalClassName, std::string delegateClassName)
{
    // No name is accepted, as is exactly this one; any other ends with 1.
    if (principalClassName && *principalClassName != "UIApplication") {
        ns::logf("Unable to instantiate the principal class \"{}\": only the application class itself is available", *principalClassName);
        return 1;
    }
    auto application = Application::sharedApplication();
    // Launched with empty launch options.
    if (!application->launch(delegateClassName))
        return 1;
    ns::RunLoop::main().run();
    // Expired tasks have had their handlers run here; the result does not change the exit code.
    application->finishBackgroundTasks(kBackgroundTimeAllowance);
    application->tearDown();
    return 0;
}

}
