/*
 * Sends a screen view through analytics each time the screen appears, after the base class has
 * handled the appearance.
 */
#include "platform/services/TrackedViewController.h"

#include "platform/foundation/Log.h"
#include "platform/services/Analytics.h"
#include "platform/services/HitBuilder.h"
#include "platform/services/Tracker.h"

namespace services {

std::shared_ptr<TrackedViewController> TrackedViewController::initWithNibName(std::optional<std::string> nibName,
    std::optional<std::filesystem::path> bundleFolder)
{
    // Built with new because the constructors are protected, where std::make_shared cannot reach
    // them.
    return std::shared_ptr<TrackedViewController>(new TrackedViewController(std::move(nibName), std::move(bundleFolder)));
}

void TrackedViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    if (!m_screenName) {
        // The name is read at each appearance, so a name set after one appearance counts from the
        // next one.
        ns::logf("{} appeared without a screen name; no screen view sent", className());
        return;
    }
    auto tracker = m_tracker ? m_tracker : Analytics::sharedInstance().defaultTracker();
    if (!tracker) {
        ns::logf("No analytics tracker for the screen view of {}", *m_screenName);
        return;
    }
    // The screen name stays set on the tracker, so every later hit from that tracker carries it
    // until another screen replaces it.
    tracker->set(kScreenName, *m_screenName);
    tracker->send(HitBuilder::createScreenView().build());
}

}
