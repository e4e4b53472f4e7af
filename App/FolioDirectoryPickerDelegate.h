#pragma once

#include <memory>
#include <string>

#include "platform/uikit/NavigationControllerDelegate.h"

class FolioDirectoryPickerController;

// What the file picker tells its delegate, which is also the picker's navigation-controller
// delegate. Both operations are optional; the defaults do nothing. The picker has already
// started to dismiss itself when it calls either.
class FolioDirectoryPickerDelegate : public ui::NavigationControllerDelegate {
public:
    // The user picked the item at `path` (a file; or, through the Done action, the folder shown).
    virtual void directoryPickerControllerDidFinishPickingDirectoryAtPath(const std::shared_ptr<FolioDirectoryPickerController>& picker,
        const std::string& path)
    {
    }
    // The user cancelled.
    virtual void directoryPickerControllerDidCancel(const std::shared_ptr<FolioDirectoryPickerController>& picker) { }
};
