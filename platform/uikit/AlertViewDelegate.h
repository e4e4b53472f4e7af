#pragma once

#include <memory>

namespace ui {

class AlertView;

// What an alert view tells and asks its delegate; every method is optional.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;

    // A button was pressed (before the alert is dismissed with its index).
    virtual void alertViewClickedButtonAtIndex(const std::shared_ptr<AlertView>& alertView, long buttonIndex) { }
    virtual void alertViewWillDismissWithButtonIndex(const std::shared_ptr<AlertView>& alertView, long buttonIndex) { }
    // After the dismissal's animation: the alert has left the screen.
    virtual void alertViewDidDismissWithButtonIndex(const std::shared_ptr<AlertView>& alertView, long buttonIndex) { }
    // Asked when the alert shows and after each change of its text fields' text: whether the
    // first button other than cancel can be pressed.
    virtual bool alertViewShouldEnableFirstOtherButton(const std::shared_ptr<AlertView>& alertView) { return true; }
};

}
