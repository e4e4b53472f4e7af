#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/FolioDirectoryPickerDelegate.h"
#include "platform/mediaplayer/MediaPickerControllerDelegate.h"
#include "platform/services/TrackedViewController.h"
#include "platform/uikit/ActionSheetDelegate.h"

class CVMediaItem;

namespace mp {
class MediaItem;
}
namespace ns {
class Notification;
class Object;
}
namespace ui {
class Button;
}

// The launch screen, root of the navigation stack (laid out by the interface file
// "CHMLaunchViewController"). Its source button offers the "Media Source" sheet: a song of the
// media library ("iPod Library"), the in-app browser ("Web") or a file of /var/mobile/Downloads
// ("Downloaded"); every source ends with the editor pushed on a CVMediaItem of the chosen audio.
// A download that the browser finishes (MP3_DOWNLOADED_NOTIFICATION) opens the editor too. The
// other two buttons push the tone library and the recorder. The navigation bar is hidden while
// this screen shows; the screen reports "CHMLaunchViewController" on each appearance.
//
// The tone library, the recorder and the browser are built on top of this screen and reach it
// through their routes (ToneLibraryRoute, RecorderRoute, BrowserRoute); a route without a
// registered screen leads nowhere. Main thread only.
class CHMLaunchViewController : public services::TrackedViewController,
                                public FolioDirectoryPickerDelegate,
                                public mp::MediaPickerControllerDelegate,
                                public ui::ActionSheetDelegate {
public:
    static std::shared_ptr<CHMLaunchViewController> initWithNibName(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder = std::nullopt);

    std::string className() const override { return "CHMLaunchViewController"; }
    // The screen is a night sky: dark text in the status bar would vanish into it.
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyleLightContent; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Actions of the interface file.
    void selectMusic(const std::shared_ptr<ns::Object>& sender);
    void didPressToneManagerButton(const std::shared_ptr<ns::Object>& sender);
    void didPressRecorderButton(const std::shared_ptr<ns::Object>& sender);

    // The source sheet's choice, told apart by the button's title.
    void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<ui::ActionSheet>& actionSheet, long buttonIndex) override;

    // The media-library road.
    void showMediaItemPicker();
    void mediaPickerDidPickMediaItems(const std::shared_ptr<mp::MediaPickerController>& mediaPicker,
        const std::shared_ptr<mp::MediaItemCollection>& mediaItemCollection) override;
    void mediaPickerDidCancel(const std::shared_ptr<mp::MediaPickerController>& mediaPicker) override;

    // Into the editor.
    void showMakerWithItem(const std::shared_ptr<mp::MediaItem>& item);
    void showMakerWithCVItem(const std::shared_ptr<CVMediaItem>& item);
    // A finished download: its object is the file's URL (an ns::URL). Dismisses the browser,
    // then opens the editor on the file.
    void showMakerWithURL(const ns::Notification& notification);

    // The file picker's answers.
    void directoryPickerControllerDidFinishPickingDirectoryAtPath(const std::shared_ptr<FolioDirectoryPickerController>& picker,
        const std::string& path) override;
    void directoryPickerControllerDidCancel(const std::shared_ptr<FolioDirectoryPickerController>& picker) override;

    // An outlet of the interface file that no code reads.
    const std::shared_ptr<ui::Button>& beginButton() const { return m_beginButton; }
    void setBeginButton(const std::shared_ptr<ui::Button>& button) { m_beginButton = button; }

    void declareBindings(ui::NibBindings& bindings) override;

protected:
    using services::TrackedViewController::TrackedViewController;

private:
    void showBrowser();
    void showDownloadedFilePicker();

    std::shared_ptr<ui::Button> m_beginButton;
};
