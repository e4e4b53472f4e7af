#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/SwipeMoreTableViewCellDelegate.h"
#include "platform/foundation/URL.h"
#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/media/AudioPlayer.h"
#include "platform/uikit/ActionSheetDelegate.h"
#include "platform/uikit/AlertViewDelegate.h"
#include "platform/uikit/TableViewController.h"

class CHMRingtone;

namespace components {
class CircularProgressView;
}
namespace ns {
class Timer;
}

// The tone library: a table of the user's tones in /Library/Ringtones (the phone's built-in
// tones, named in the tone registry, left out), one 65-point row per tone with its artwork, its
// title and its duration. A tap plays the tone once with a ring in its row that fills in a
// hundred ticks over the tone's duration; a second tap stops it. A row's swipe offers "Delete"
// (the file goes) and "More", a sheet with "Edit" (the tone opens in the editor), "Rename"
// (a new title and artist by the tone file name rule) and "Share" (a mail with the tone
// attached). The list is rebuilt from the folder each time the screen is about to appear.
//
// Main thread only. The screen owns its list, its player and its tick timer; the timer holds
// the screen while it runs and is stopped on every stop and at the end of every play.
class CHMToneManagerTableViewController : public ui::TableViewController,
                                          public components::SwipeMoreTableViewCellDelegate,
                                          public ui::ActionSheetDelegate,
                                          public ui::AlertViewDelegate,
                                          public mf::MailComposeViewControllerDelegate,
                                          public av::AudioPlayerDelegate {
public:
    // The phone's tone registry: a dictionary whose arrays "classic" and "modern" name the
    // built-in tones as "system:<file name without extension>".
    static constexpr std::string_view kToneRegistryPath = "/System/Library/PrivateFrameworks/ToneKit.framework/TKRingtones.plist";
    static constexpr double kRowHeight = 65;
    static constexpr std::string_view kShareSubject = "Check out these cool ringtones I got with Corvchime!";
    static constexpr std::string_view kAttachmentMimeType = "audio/aac";

    static std::shared_ptr<CHMToneManagerTableViewController> initWithStyle(ui::TableViewStyle style);
    ~CHMToneManagerTableViewController() override;

    // Makes the editor's tone-list button open this screen (with the plain table style).
    static void registerToneLibraryRoute();

    std::string className() const override { return "CHMToneManagerTableViewController"; }

    // View life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The list: rebuilt from the folder and the registry (the model only; callers then bring
    // the table in line). A tone is a regular file, or a link to one, named "*.m4r" anywhere
    // below the folder, that the registry does not name.
    void reloadTableData();
    const std::vector<std::shared_ptr<CHMRingtone>>& fileList() const { return m_fileList; }

    // Table data source and delegate.
    long numberOfSectionsInTableView(const std::shared_ptr<ui::TableView>& tableView) override { return 1; }
    long tableViewNumberOfRowsInSection(const std::shared_ptr<ui::TableView>& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath) override;
    bool tableViewCanEditRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        ui::TableViewCellEditingStyle editingStyle, const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath) override;

    // The cells' second swipe button.
    std::optional<std::string> tableViewTitleForSwipeAccessoryButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;
    void tableViewSwipeAccessoryButtonPushedForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;

    // Playback.
    void audioPlayerDidFinishPlaying(av::AudioPlayer& player, bool successfully) override;
    void deselectRowAndPausePlayer();
    // Resets the ring and starts the tick timer at the player's duration / 100.
    void startProgressView(const std::shared_ptr<components::CircularProgressView>& progressView);
    void updateProgress(ns::Timer& timer);
    // Lowers the player's volume by 0.01 every 0.01 s down to 0.1, then stops it, rewinds it,
    // prepares it again and puts its volume back to full.
    void doVolumeFade();

    // The "More" sheet and the actions on its tone.
    void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<ui::ActionSheet>& actionSheet, long buttonIndex) override;
    // The tone whose "More" was pressed; none when none is chosen (or its row is gone).
    std::shared_ptr<CHMRingtone> actionSheetObj() const;
    std::optional<ns::URL> getActionSheetObjURL() const;
    // The chosen tone's title read back: the part after its first " - " (all of it without one).
    std::string getActionSheetTrackTitle() const;
    // The part before the first " - "; empty without one.
    std::string getActionSheetTrackArtist() const;
    void editTone();
    void showRenameAlert();
    void alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex) override;
    // The tone file name rule applied to one half of a name.
    std::optional<std::string> makeNameReady(const std::optional<std::string>& text) const;
    void share();
    void mailComposeControllerDidFinishWithResult(const std::shared_ptr<mf::MailComposeViewController>& controller,
        mf::MailComposeResult result, const std::optional<ns::Error>& error) override;

    // State.
    const std::shared_ptr<av::AudioPlayer>& player() const { return m_player; }
    const std::optional<ui::IndexPath>& currentIndex() const { return m_currentIndex; }
    std::shared_ptr<components::CircularProgressView> progressView() const { return m_progressView.lock(); }
    const std::shared_ptr<ns::Timer>& updateTimer() const { return m_updateTimer; }
    const std::optional<ui::IndexPath>& actionSheetObjIndex() const { return m_actionSheetObjIndex; }

protected:
    explicit CHMToneManagerTableViewController(ui::TableViewStyle style);

private:
    std::shared_ptr<CHMToneManagerTableViewController> self() { return sharedAs<CHMToneManagerTableViewController>(); }
    // The cell of the row being played, when it is on screen.
    std::shared_ptr<ui::TableViewCell> currentCell();
    void clearCurrentAccessory();
    void stopUpdateTimer();
    // The rename of the chosen tone to the name made of the typed artist and title.
    void renameChosenTone(const std::string& artist, const std::string& title);

    std::vector<std::shared_ptr<CHMRingtone>> m_fileList;
    std::shared_ptr<av::AudioPlayer> m_player; // kept after it stops, until the next play replaces it
    std::optional<ui::IndexPath> m_currentIndex;
    std::weak_ptr<components::CircularProgressView> m_progressView; // owned by the playing row's cell
    std::shared_ptr<ns::Timer> m_updateTimer;
    std::optional<ui::IndexPath> m_actionSheetObjIndex;
};
