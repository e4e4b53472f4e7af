/*
 * Runs the launch screen, which routes each way of picking audio into the editor. The interface
 * file's buttons, bound in declareBindings, open the source sheet, the tone library or the
 * recorder. The sheet's choice leads to the media picker, the browser or the downloads file
 * picker, and each of their answers ends in showMakerWithCVItem, which pushes the editor on the
 * navigation stack. The download notification, observed from viewDidLoad, and the media picker
 * first dismiss what is presented and push the editor only when that dismissal completes. Screens
 * defined elsewhere are reached through routes that may give nothing.
 */
#include "App/CHMLaunchViewController.h"

#include "App/AppSettings.h"
#include "App/BrowserRoute.h"
#include "App/FolioDirectoryPickerController.h"
#include "App/RecorderRoute.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/MP3DownloadedNotification.h"
#include "Editor/ToneLibraryRoute.h"
#include "Media/CVMediaItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/URL.h"
#include "platform/mediaplayer/MediaItemCollection.h"
#include "platform/mediaplayer/MediaPickerController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NibBindings.h"

namespace {

constexpr const char* kScreenName = "CHMLaunchViewController";
constexpr const char* kSourceSheetTitle = "Media Source";
constexpr const char* kCancelTitle = "Cancel";
constexpr const char* kLibrarySource = "iPod Library";
constexpr const char* kWebSource = "Web";
constexpr const char* kDownloadedSource = "Downloaded";
constexpr const char* kPickerPromptKey = "Pick a song to make ringtone";
constexpr const char* kDownloadsFolder = "/var/mobile/Downloads";
constexpr const char* kFilePickerPrompt = "Please choose an MP3 or MP4 file";
constexpr const char* kFilePickerCancelled = "Cancelled!";

}

std::shared_ptr<CHMLaunchViewController> CHMLaunchViewController::initWithNibName(std::optional<std::string> nibName,
    std::optional<std::filesystem::path> bundleFolder)
{
    return std::shared_ptr<CHMLaunchViewController>(new CHMLaunchViewController(std::move(nibName), std::move(bundleFolder)));
}

void CHMLaunchViewController::declareBindings(ui::NibBindings& bindings)
{
    // The base class's bindings are declared first, so its own outlets and actions stay bound next
    // to this screen's.
    services::TrackedViewController::declareBindings(bindings);
    bindings.outlet("beginButton", &CHMLaunchViewController::setBeginButton);
    bindings.action("selectMusic", &CHMLaunchViewController::selectMusic);
    bindings.action("didPressToneManagerButton", &CHMLaunchViewController::didPressToneManagerButton);
    bindings.action("didPressRecorderButton", &CHMLaunchViewController::didPressRecorderButton);
}

// MARK: Life cycle

void CHMLaunchViewController::viewDidLoad()
{
    services::TrackedViewController::viewDidLoad();
    // The observer's block holds the screen weakly, so the notification center does not keep it
    // alive; a notification after the screen is gone does nothing.
    std::weak_ptr<CHMLaunchViewController> weakSelf = sharedAs<CHMLaunchViewController>();
    ns::NotificationCenter::defaultCenter().addObserver(weakSelf, std::string(MP3_DOWNLOADED_NOTIFICATION),
        [weakSelf](const ns::Notification& notification) {
            if (auto screen = weakSelf.lock())
                screen->showMakerWithURL(notification);
        });
}

void CHMLaunchViewController::viewWillAppear(bool animated)
{
    services::TrackedViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, true);
}

void CHMLaunchViewController::viewDidAppear(bool animated)
{
    // The name is set before the base's viewDidAppear runs, so that call already sees it.
    setScreenName(std::string(kScreenName));
    services::TrackedViewController::viewDidAppear(animated);
}

// MARK: Actions

void CHMLaunchViewController::selectMusic(const std::shared_ptr<ns::Object>&)
{
    // This screen is the sheet's delegate; the three source titles are matched back by text in
    // actionSheetDidDismissWithButtonIndex, so they must stay equal to these constants.
    auto sheet = ui::ActionSheet::initWithTitle(kSourceSheetTitle, sharedAs<CHMLaunchViewController>(), kCancelTitle, std::nullopt,
        { kLibrarySource, kWebSource, kDownloadedSource });
    sheet->showInView(view());
}

void CHMLaunchViewController::didPressToneManagerButton(const std::shared_ptr<ns::Object>&)
{
    auto navigation = navigationController();
    // A route with no registered screen gives nothing and the tap then does nothing; so does a
    // screen outside a navigation controller.
    if (auto toneLibrary = ToneLibraryRoute::makeToneLibrary(); toneLibrary && navigation)
        navigation->pushViewController(toneLibrary, true);
}

void CHMLaunchViewController::didPressRecorderButton(const std::shared_ptr<ns::Object>&)
{
    auto navigation = navigationController();
    if (auto recorder = RecorderRoute::make(); recorder && navigation)
        navigation->pushViewController(recorder, true);
}

void CHMLaunchViewController::actionSheetDidDismissWithButtonIndex(const std::shared_ptr<ui::ActionSheet>& actionSheet, long buttonIndex)
{
    // Matching by title keeps the choice right whatever index the sheet gives each button; Cancel
    // matches no source and does nothing.
    const auto title = actionSheet->buttonTitleAtIndex(buttonIndex);
    if (title == kLibrarySource)
        showMediaItemPicker();
    else if (title == kWebSource)
        showBrowser();
    else if (title == kDownloadedSource)
        showDownloadedFilePicker();
}

void CHMLaunchViewController::showBrowser()
{
    // The start page is read from the user defaults on each opening, so a changed value takes
    // effect the next time.
    auto browser = BrowserRoute::make(AppSettings::browserStartPage());
    if (!browser) {
        ns::log("The web browser is not part of this build");
        return;
    }
    // The browser is presented modally inside its own navigation controller; showMakerWithURL
    // dismisses it when a download finishes.
    presentViewController(ui::NavigationController::initWithRootViewController(browser), true);
}

void CHMLaunchViewController::showDownloadedFilePicker()
{
    // The picker starts at the fixed downloads folder, and its answers come back to this screen as
    // its delegate.
    auto picker = FolioDirectoryPickerController::initWithRootDirectory(kDownloadsFolder);
    picker->setDelegate(sharedAs<CHMLaunchViewController>());
    picker->setPrompt(std::string(kFilePickerPrompt));
    picker->setModalPresentationStyle(ui::ModalPresentationFormSheet);
    presentViewController(picker, true);
}

// MARK: Media library

void CHMLaunchViewController::showMediaItemPicker()
{
    auto picker = mp::MediaPickerController::initWithMediaTypes(mp::MediaTypeAnyAudio);
    picker->setDelegate(sharedAs<CHMLaunchViewController>());
    // Single choice only, since mediaPickerDidPickMediaItems uses just the collection's
    // representative item.
    picker->setAllowsPickingMultipleItems(false);
    picker->setPrompt(ns::localizedString(kPickerPromptKey));
    presentViewController(picker, true);
}

void CHMLaunchViewController::mediaPickerDidPickMediaItems(const std::shared_ptr<mp::MediaPickerController>&,
    const std::shared_ptr<mp::MediaItemCollection>& mediaItemCollection)
{
    // A missing collection or item returns before any dismissal, so the picker stays on screen.
    auto item = mediaItemCollection ? mediaItemCollection->representativeItem() : nullptr;
    if (!item)
        return;
    std::weak_ptr<CHMLaunchViewController> weakSelf = sharedAs<CHMLaunchViewController>();
    // The editor is pushed only after the picker's dismissal completes; the item is captured by
    // value and the screen weakly.
    dismissViewControllerAnimated(true, [weakSelf, item] {
        if (auto screen = weakSelf.lock())
            screen->showMakerWithItem(item);
    });
}

void CHMLaunchViewController::mediaPickerDidCancel(const std::shared_ptr<mp::MediaPickerController>&)
{
    dismissViewControllerAnimated(true);
}

// MARK: Into the editor

void CHMLaunchViewController::showMakerWithItem(const std::shared_ptr<mp::MediaItem>& item)
{
    // Library items are wrapped as CVMediaItem so that every source reaches the editor through
    // showMakerWithCVItem.
    showMakerWithCVItem(CVMediaItem::initWithMPMediaItem(item));
}

void CHMLaunchViewController::showMakerWithCVItem(const std::shared_ptr<CVMediaItem>& item)
{
    if (auto navigation = navigationController())
        navigation->pushViewController(CHMMakerViewController::initWithMediaItem(item), true);
}

void CHMLaunchViewController::showMakerWithURL(const ns::Notification& notification)
{
    // A notification without a file URL is logged and leaves the browser presented.
    auto url = downloadedFileURL(notification);
    if (!url) {
        ns::log("A finished download without a file URL");
        return;
    }
    auto item = CVMediaItem::initWithRemoteURL(*url);
    std::weak_ptr<CHMLaunchViewController> weakSelf = sharedAs<CHMLaunchViewController>();
    // What this screen presents, the browser, is dismissed first, and the editor is pushed from
    // the dismissal's completion.
    dismissViewControllerAnimated(true, [weakSelf, item] {
        if (auto screen = weakSelf.lock())
            screen->showMakerWithCVItem(item);
    });
}

// MARK: File picker

void CHMLaunchViewController::directoryPickerControllerDidFinishPickingDirectoryAtPath(const std::shared_ptr<FolioDirectoryPickerController>&,
    const std::string& path)
{
    // The picked file's path is wrapped as a CVMediaItem and handed to showMakerWithCVItem.
    showMakerWithCVItem(CVMediaItem::initWithFilePath(path));
}

void CHMLaunchViewController::directoryPickerControllerDidCancel(const std::shared_ptr<FolioDirectoryPickerController>&)
{
    // A cancel is only logged.
    ns::log(kFilePickerCancelled);
}
