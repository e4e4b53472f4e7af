/*
 * Lists one folder for the file picker as a table and turns taps into navigation or a pick.
 * rebuildFileList reads the directory into m_files, and rows map one to one onto it through
 * entryAt, which the cell, selection and deletion callbacks use. Selecting a folder pushes a new
 * list for it onto the enclosing picker, which is itself the navigation controller; selecting a
 * file hands its entry to the picker. Deleting an item or creating a folder changes the disk first
 * and then rebuilds the list, so m_files follows the disk only at those points.
 */
#include "App/FolioDirectoryListViewController.h"

#include "App/FolioDirectoryPickerController.h"
#include "App/FolioDirectoryPickerEntry.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TextField.h"

namespace {

constexpr const char* kCellIdentifier = "Cell";
constexpr const char* kDeleteTitle = "Delete";
constexpr const char* kCancelTitle = "Cancel";
constexpr const char* kNewFolderTitle = "New Folder";
constexpr const char* kCreateTitle = "Create";
constexpr long kCreateButtonIndex = 1;

// A name that stands for one item inside the folder: not empty, no separator, not "." or "..".
bool isPlainName(const std::string& name)
{
    // Rejects names that would not name a direct child once appended to the folder's path, such as
    // "..", "a/b" or an empty name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool isHidden(const std::string& name)
{
    // Any leading dot counts as hidden, which already drops "." and "..".
    return name.starts_with('.');
}

// Whether the item is a folder that the walk may enter: a real folder, not a link to one.
bool isFolderToWalk(const std::string& path)
{
    const auto& fileManager = ns::FileManager::defaultManager();
    bool isDirectory = false;
    if (!fileManager.fileExistsAtPath(path, isDirectory) || !isDirectory)
        return false;
    // Both checks must say folder; the item's own attributes are what keep a link to a folder from
    // counting, so the walk stays under the root.
    auto attributes = fileManager.attributesOfItemAtPath(path);
    return attributes && attributes->isDirectory;
}

}

std::shared_ptr<FolioDirectoryListViewController> FolioDirectoryListViewController::initWithDirectoryAtPath(std::string path)
{
    auto list = std::shared_ptr<FolioDirectoryListViewController>(new FolioDirectoryListViewController(std::move(path)));
    // The list is read here, before any view exists, so the first table load already has its rows.
    list->rebuildFileList();
    return list;
}

FolioDirectoryListViewController::FolioDirectoryListViewController(std::string path)
    : ui::TableViewController(ui::TableViewStylePlain)
    , m_path(std::move(path))
{
    // The title is the path's last component; for /var/mobile/Downloads it is "Downloads".
    setTitle(ns::lastPathComponent(m_path));
}

std::shared_ptr<FolioDirectoryPickerController> FolioDirectoryListViewController::picker() const
{
    // A list is shown inside a FolioDirectoryPickerController, which is its navigation controller;
    // anywhere else the cast gives empty.
    return std::dynamic_pointer_cast<FolioDirectoryPickerController>(navigationController());
}

void FolioDirectoryListViewController::rebuildFileList()
{
    std::vector<std::shared_ptr<FolioDirectoryPickerEntry>> files;
    auto names = ns::FileManager::defaultManager().contentsOfDirectoryAtPath(m_path);
    // A folder that cannot be read gives no names, so the list ends empty instead of failing.
    for (const auto& name : names.value_or(std::vector<std::string> {})) {
        if (isHidden(name) || !isPlainName(name))
            continue;
        auto path = ns::stringByAppendingPathComponent(m_path, name);
        // Each item is tested once here; isDir is not refreshed until the next rebuild.
        const bool dir = isFolderToWalk(path);
        files.push_back(FolioDirectoryPickerEntry::initWithPathNameDir(std::move(path), name, dir));
    }
    m_files = std::move(files);
}

void FolioDirectoryListViewController::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    auto picker = this->picker();
    if (!picker)
        return;
    // Without a picker the view gets no prompt and no toolbar.
    navigationItem()->setPrompt(picker->prompt());
    // Cancel targets the picker, not this list, so cancelling at any depth reaches the same
    // handler; the flexible space after it keeps it at the left.
    setToolbarItems({
        ui::BarButtonItem::initWithTitle(kCancelTitle, ui::BarButtonItemStyleBordered, picker, &FolioDirectoryPickerController::cancelButtonTapped),
        ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItemFlexibleSpace),
    });
}

// MARK: New folder

void FolioDirectoryListViewController::newFolderButtonTapped()
{
    auto alert = ui::AlertView::initWithTitle(kNewFolderTitle, std::nullopt, sharedAs<FolioDirectoryListViewController>(), kCancelTitle, { kCreateTitle });
    alert->setAlertViewStyle(ui::AlertViewStylePlainTextInput);
    if (auto field = alert->textFieldAtIndex(0))
        field->setPlaceholder(kNewFolderTitle);
    alert->show();
}

void FolioDirectoryListViewController::alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex)
{
    // Index 0 is Cancel, so only Create, index 1, goes on.
    if (buttonIndex != kCreateButtonIndex)
        return;
    auto field = alertView->textFieldAtIndex(0);
    const std::string name = field ? field->text() : std::string();
    // The same rule as for listing keeps the new folder a direct child of this one; a rejected
    // name is only logged.
    if (!isPlainName(name)) {
        ns::logf("Not a folder name: \"{}\"", name);
        return;
    }
    // The creation's result is not checked: the rebuild lists whatever is on disk, and the table
    // then reloads in full.
    ns::FileManager::defaultManager().createDirectoryAtPath(ns::stringByAppendingPathComponent(m_path, name), true);
    rebuildFileList();
    if (auto table = tableView())
        table->reloadData();
}

// MARK: Table

std::shared_ptr<FolioDirectoryPickerEntry> FolioDirectoryListViewController::entryAt(const ui::IndexPath& indexPath) const
{
    // Only section 0 exists; a row outside m_files gives empty, which the callbacks treat as no
    // entry.
    if (indexPath.section() != 0 || indexPath.row() < 0 || indexPath.row() >= static_cast<long>(m_files.size()))
        return nullptr;
    return m_files[static_cast<std::size_t>(indexPath.row())];
}

long FolioDirectoryListViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<ui::TableView>&, long)
{
    return static_cast<long>(m_files.size());
}

std::shared_ptr<ui::TableViewCell> FolioDirectoryListViewController::tableViewCellForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
    const ui::IndexPath& indexPath)
{
    // Cells are reused under one identifier and made only when none is free.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = ui::TableViewCell::initWithStyle(ui::TableViewCellStyleDefault, std::string(kCellIdentifier));
    if (auto entry = entryAt(indexPath)) {
        cell->textLabel()->setText(entry->name());
        cell->setAccessoryType(entry->isDir() ? ui::TableViewCellAccessoryDisclosureIndicator : ui::TableViewCellAccessoryNone);
    }
    return cell;
}

void FolioDirectoryListViewController::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<ui::TableView>&, const ui::IndexPath& indexPath)
{
    auto entry = entryAt(indexPath);
    auto picker = this->picker();
    if (!entry || !picker)
        return;
    // A folder pushes a new list built for its path, so the picker's stack grows one level per
    // folder entered.
    if (entry->isDir())
        picker->pushViewController(initWithDirectoryAtPath(entry->path()), true);
    else
        picker->doneWithEntry(entry);
}

std::string FolioDirectoryListViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>&,
    const ui::IndexPath&)
{
    return kDeleteTitle;
}

void FolioDirectoryListViewController::tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
    ui::TableViewCellEditingStyle editingStyle, const ui::IndexPath& indexPath)
{
    if (editingStyle != ui::TableViewCellEditingStyleDelete)
        return;
    auto entry = entryAt(indexPath);
    if (!entry)
        return;
    const auto& fileManager = ns::FileManager::defaultManager();
    // A failed removal is not reported: the item stays listed and its row stays.
    fileManager.removeItemAtPath(entry->path());
    // The list is rebuilt before the row is removed, so the row count the table asks for next
    // already matches.
    rebuildFileList();
    // The disk, not the removal call, decides whether the row animates away.
    if (!fileManager.fileExistsAtPath(entry->path()))
        tableView->deleteRowsAtIndexPaths({ indexPath }, ui::TableViewRowAnimationFade);
}
