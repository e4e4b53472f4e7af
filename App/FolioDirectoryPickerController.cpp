#include "App/FolioDirectoryPickerController.h"

#include "App/FolioDirectoryListViewController.h"
#include "App/FolioDirectoryPickerDelegate.h"
#include "App/FolioDirectoryPickerEntry.h"
#include "platform/foundation/FileManager.h"

namespace {

constexpr const char* kDoneButtonTitle = "Done";

}

std::shared_ptr<FolioDirectoryPickerController> FolioDirectoryPickerController::initWithRootDirectory(std::string rootDirectory)
{
    auto picker = std::shared_ptr<FolioDirectoryPickerController>(new FolioDirectoryPickerController);
    picker->m_rootDirectory = std::move(rootDirectory);
    picker->pushViewController(FolioDirectoryListViewController::initWithDirectoryAtPath(picker->m_rootDirectory), false);
    picker->m_doneButtonTitle = kDoneButtonTitle;
    picker->setToolbarHidden(false);
    return picker;
}

std::shared_ptr<FolioDirectoryPickerController> FolioDirectoryPickerController::init()
{
    return initWithRootDirectory(ns::FileManager::defaultManager().documentsDirectory());
}

std::shared_ptr<FolioDirectoryPickerDelegate> FolioDirectoryPickerController::delegate() const
{
    return std::dynamic_pointer_cast<FolioDirectoryPickerDelegate>(ui::NavigationController::delegate());
}

void FolioDirectoryPickerController::setDelegate(const std::shared_ptr<FolioDirectoryPickerDelegate>& delegate)
{
    ui::NavigationController::setDelegate(delegate);
}

void FolioDirectoryPickerController::cancelButtonTapped()
{
    auto self = sharedAs<FolioDirectoryPickerController>();
    dismissViewControllerAnimated(true);
    if (auto delegate = this->delegate())
        delegate->directoryPickerControllerDidCancel(self);
}

void FolioDirectoryPickerController::doneWithEntry(const std::shared_ptr<FolioDirectoryPickerEntry>& entry)
{
    if (entry)
        finishWithPath(entry->path());
}

void FolioDirectoryPickerController::doneButtonTapped()
{
    if (auto list = std::dynamic_pointer_cast<FolioDirectoryListViewController>(topViewController()))
        finishWithPath(list->path());
}

void FolioDirectoryPickerController::finishWithPath(const std::string& path)
{
    auto self = sharedAs<FolioDirectoryPickerController>();
    dismissViewControllerAnimated(true);
    if (auto delegate = this->delegate())
        delegate->directoryPickerControllerDidFinishPickingDirectoryAtPath(self, path);
}
