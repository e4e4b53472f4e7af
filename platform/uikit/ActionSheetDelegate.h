#pragma once

#include <memory>

namespace ui {

class ActionSheet;

// What an action sheet tells its delegate; every method is optional.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;

    // A button was pressed (before the sheet is dismissed with its index).
    virtual void actionSheetClickedButtonAtIndex(const std::shared_ptr<ActionSheet>& actionSheet, long buttonIndex) { }
    // The sheet goes away without a button: a tap outside its panels. It is then dismissed with
    // the cancel button's index (-1 when it has none).
    virtual void actionSheetCancel(const std::shared_ptr<ActionSheet>& actionSheet) { }
    virtual void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<ActionSheet>& actionSheet, long buttonIndex) { }
    // After the dismissal's animation: the sheet has left the screen.
    virtual void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<ActionSheet>& actionSheet, long buttonIndex) { }
};

}
