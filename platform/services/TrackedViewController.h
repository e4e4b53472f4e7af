#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/ViewController.h"

namespace services {

class Tracker;

// A screen that reports itself to the analytics client: after each appearance it sets its
// tracker's screen name to its own and sends a screen view. The tracker is the screen's own,
// else the client's default tracker. A screen without a name is only logged. Subclasses set
// their name in their viewDidAppear before calling this one's, so the first appearance counts.
class TrackedViewController : public ui::ViewController {
public:
    static std::shared_ptr<TrackedViewController> init() { return initWithNibName(std::nullopt); }
    static std::shared_ptr<TrackedViewController> initWithNibName(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder = std::nullopt);

    std::string className() const override { return "TrackedViewController"; }

    const std::optional<std::string>& screenName() const { return m_screenName; }
    void setScreenName(std::optional<std::string> name) { m_screenName = std::move(name); }

    // The screen's own tracker; empty to use the client's default tracker.
    const std::shared_ptr<Tracker>& tracker() const { return m_tracker; }
    void setTracker(std::shared_ptr<Tracker> tracker) { m_tracker = std::move(tracker); }

    void viewDidAppear(bool animated) override;

protected:
    using ui::ViewController::ViewController;

private:
    std::optional<std::string> m_screenName;
    std::shared_ptr<Tracker> m_tracker;
};

}
