#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/AlertViewDelegate.h"
#include "platform/uikit/TableViewController.h"

class FolioDirectoryPickerController;
class FolioDirectoryPickerEntry;

// One folder of the file picker as a plain table: its items in the order the file system lists
// them (hidden names left out), folders with a disclosure indicator. Tapping a folder pushes its
// list; tapping a file picks it. A swipe deletes an item (a folder with everything in it). The
// list is read once, when the screen is made, and again only after a deletion (or a new folder).
// The screen's title is the folder's name, its prompt the picker's, its toolbar "Cancel".
// Main thread only.
class FolioDirectoryListViewController : public ui::TableViewController, public ui::AlertViewDelegate {
public:
    static std::shared_ptr<FolioDirectoryListViewController> initWithDirectoryAtPath(std::string path);

    std::string className() const override { return "FolioDirectoryListViewController"; }

    // The device folder listed; fixed at creation.
    const std::string& path() const { return m_path; }
    // The listed items, in listing order.
    const std::vector<std::shared_ptr<FolioDirectoryPickerEntry>>& files() const { return m_files; }

    // Reads the folder anew into files(): names in the file system's order, hidden ones (and
    // anything that is not a plain name) skipped, each asked whether it is a folder. A folder
    // reached through a symbolic link counts as a file, so the walk never leaves the root. A
    // folder that cannot be read gives an empty list.
    void rebuildFileList();

    void viewDidLoad() override;

    // The New Folder dialog: "New Folder" with a text field and "Cancel" / "Create". No button
    // opens it.
    void newFolderButtonTapped();
    // "Create" (index 1) makes the typed folder in the listed one and lists it.
    void alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex) override;

    // Table data and the user's touches.
    long tableViewNumberOfRowsInSection(const std::shared_ptr<ui::TableView>& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath) override;
    bool tableViewCanEditRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath) override { return true; }
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        ui::TableViewCellEditingStyle editingStyle, const ui::IndexPath& indexPath) override;

protected:
    explicit FolioDirectoryListViewController(std::string path);

private:
    // The picker this list is shown in; empty outside one.
    std::shared_ptr<FolioDirectoryPickerController> picker() const;
    std::shared_ptr<FolioDirectoryPickerEntry> entryAt(const ui::IndexPath& indexPath) const;

    const std::string m_path;
    std::vector<std::shared_ptr<FolioDirectoryPickerEntry>> m_files;
};
