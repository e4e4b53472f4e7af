#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/NavigationController.h"

class FolioDirectoryListViewController;
class FolioDirectoryPickerDelegate;
class FolioDirectoryPickerEntry;

// The file picker: a navigation controller, presented modally, that walks a folder tree from
// its root folder one list (FolioDirectoryListViewController) per folder and lets the user pick
// one file. Every list shows the picker's prompt and a toolbar with "Cancel". Picking and
// cancelling both dismiss the picker first and then tell the delegate. Only items listed under
// the root can be reached: entries are made from the names a folder listing gives.
// Main thread only.
class FolioDirectoryPickerController : public ui::NavigationController {
public:
    // The picker over a device folder, its first list pushed and its toolbar shown. The caller
    // then sets the prompt and the delegate and presents it.
    static std::shared_ptr<FolioDirectoryPickerController> initWithRootDirectory(std::string rootDirectory);
    // The picker over the user's documents folder.
    static std::shared_ptr<FolioDirectoryPickerController> init();

    std::string className() const override { return "FolioDirectoryPickerController"; }

    // The folder where the walk started; a later change shows nothing new.
    const std::string& rootDirectory() const { return m_rootDirectory; }
    void setRootDirectory(std::string rootDirectory) { m_rootDirectory = std::move(rootDirectory); }
    // The line shown above the title of every list; none by default.
    const std::optional<std::string>& prompt() const { return m_prompt; }
    void setPrompt(std::optional<std::string> prompt) { m_prompt = std::move(prompt); }
    // "Done" from creation on; no screen shows it.
    const std::string& doneButtonTitle() const { return m_doneButtonTitle; }
    void setDoneButtonTitle(std::string title) { m_doneButtonTitle = std::move(title); }

    // The delegate is the navigation controller's own delegate (held weakly).
    std::shared_ptr<FolioDirectoryPickerDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<FolioDirectoryPickerDelegate>& delegate);

    // Dismisses the picker, animated, then tells the delegate of the cancellation.
    void cancelButtonTapped();
    // Dismisses the picker, animated, then hands the entry's path to the delegate.
    void doneWithEntry(const std::shared_ptr<FolioDirectoryPickerEntry>& entry);
    // Dismisses the picker, animated, then hands the path of the folder on top to the delegate.
    // No button carries this action.
    void doneButtonTapped();

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override { return true; }

protected:
    FolioDirectoryPickerController() = default;

private:
    void finishWithPath(const std::string& path);

    std::string m_rootDirectory;
    std::optional<std::string> m_prompt;
    std::string m_doneButtonTitle;
};
