/*
 * Sets up the application at launch and marks analytics session boundaries on activation changes.
 * The launch callback configures app events, the crash reporter, analytics and the audio session,
 * then builds the window, the launch screen and the navigation controller and keeps each in the
 * delegate's members. The activation callbacks do not use the stored tracker: they ask the
 * analytics singleton for its default tracker, and both do nothing when there is none.
 */
#include "App/CHMAppDelegate.h"

#include <string>

#include "App/AppSettings.h"
#include "App/CHMLaunchViewController.h"
#include "platform/graphics/Color.h"
#include "platform/media/AudioSession.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppEvents.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/HitBuilder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/Tracker.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"

namespace {

constexpr const char* kLaunchScreenNib = "CHMLaunchViewController";
constexpr const char* kStartEventCategory = "UX";
constexpr const char* kStartEventAction = "appstart";
constexpr const char* kSessionStart = "start";
constexpr const char* kSessionEnd = "end";

}

std::shared_ptr<CHMAppDelegate> CHMAppDelegate::init()
{
    return std::shared_ptr<CHMAppDelegate>(new CHMAppDelegate);
}

bool CHMAppDelegate::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<ui::Application>&, const ns::Dictionary&)
{
    // The default app ID is set first so that activateApp runs with it.
    services::AppEvents::setDefaultAppID(services::appEventsAppID());
    services::AppEvents::activateApp();

    initializeAudioSession();

    // A reporter that cannot be enabled changes nothing for the user.
    (void)services::CrashReporter::enableWithAppID(services::crashReporterAppID());

    auto& analytics = services::Analytics::sharedInstance();
    analytics.setDispatchInterval(AppSettings::kAnalyticsDispatchInterval);
    analytics.setTrackUncaughtExceptions(false);
    // Created before any other tracker, this one is the default tracker that the activation
    // callbacks look up later.
    m_tracker = analytics.trackerWithNameTrackingId(std::string(AppSettings::kAnalyticsTrackerName), services::analyticsTrackingID());

    // The window covers the main screen. The launch screen comes from its interface file and
    // becomes the navigation controller's root, which becomes the window's root before the window
    // is made key and visible.
    m_window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
    m_window->setBackgroundColor(cg::Color::whiteColor());
    m_viewController = CHMLaunchViewController::initWithNibName(std::string(kLaunchScreenNib));
    m_navigationController = ui::NavigationController::initWithRootViewController(m_viewController);
    m_window->setRootViewController(m_navigationController);
    m_window->makeKeyAndVisible();
    return true;
}

void CHMAppDelegate::initializeAudioSession()
{
    // A refused category leaves the session as it was; playback still works in the default one.
    (void)av::AudioSession::sharedInstance()->setCategory(av::AudioSessionCategoryPlayback);
}

void CHMAppDelegate::applicationWillResignActive(const std::shared_ptr<ui::Application>&)
{
    // Only sets the tracker's session-control field to end; nothing is sent here.
    if (auto tracker = services::Analytics::sharedInstance().defaultTracker())
        tracker->set(services::kSessionControl, std::string(kSessionEnd));
}

void CHMAppDelegate::applicationDidBecomeActive(const std::shared_ptr<ui::Application>&)
{
    // No default tracker means no start event is sent for this activation.
    auto tracker = services::Analytics::sharedInstance().defaultTracker();
    if (!tracker)
        return;
    // The start event (category "UX", action "appstart") carries the session start on the same
    // hit, so each activation both logs the event and opens a session.
    auto hit = services::HitBuilder::createEventWithCategory(kStartEventCategory, kStartEventAction);
    hit.set(services::kSessionControl, std::string(kSessionStart));
    tracker->send(hit.build());
}
