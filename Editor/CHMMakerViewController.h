#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/uikit/Image.h"
#include "platform/services/TrackedViewController.h"
#include "platform/uikit/AlertViewDelegate.h"
#include "platform/uikit/ScrollViewDelegate.h"

class CVMediaItem;
class SpanrailWithProgress;

namespace av {
class AssetExportSession;
class Player;
}
namespace components {
class RingProgressOverlay;
}
namespace ns {
class Notification;
class Timer;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}

// The tone editor: one media item is trimmed on a zoomable strip with a two-thumb slider over
// it, previewed with optional fades, and saved as an AAC tone in /Library/Ringtones.
//
// The strip is a scroll view holding the picture "waveform"; the slider's thumbs, the strip's
// offset and the picture's zoomed width give the selection's start and end in seconds of the
// item's own timeline (time per point = the item's duration / the picture's current width).
// Play previews the selection on a 0.1 s tick that moves a cursor across the strip; any thumb
// move, scroll, zoom, Save or leaving the screen stops it. Save exports the selection to the
// scratch file "exported.m4a" in the temporary folder on the export session's worker, then, on
// the main thread, moves it into place under the tone file name and runs the overlay to
// "Finished"; a failed export, a tone that could not be put in place, or a selection whose times
// are not known (the player has no duration yet, or has failed) ends with "Oops!". Play does
// nothing while the times are not known.
//
// Main thread only, except the export's completion, which hands its work to the main thread.
// The editor holds its item, player, tick timer, export session and overlay; the tick timer, a
// running export and the overlay's delayed steps each keep the editor alive until they end.
class CHMMakerViewController : public services::TrackedViewController,
                               public ui::ScrollViewDelegate,
                               public ui::AlertViewDelegate {
public:
    // What the export's completion hands to the main thread: the scratch file and the tone.
    struct ExportHandOver {
        ns::URL exportURL;
        ns::URL finalURL;
    };

    // An editor of `item`, laid out by the interface file "CHMMakerViewController" of the main
    // bundle (or of `bundleFolder`). Nothing else happens before its view loads.
    static std::shared_ptr<CHMMakerViewController> initWithMediaItem(std::shared_ptr<CVMediaItem> item,
        std::optional<std::filesystem::path> bundleFolder = std::nullopt);
    ~CHMMakerViewController() override;

    std::string className() const override { return "CHMMakerViewController"; }

    // View life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyleLightContent; }

    // Button actions (wired in the interface file).
    void didPressPlayButton(const std::shared_ptr<ns::Object>& sender);
    void didPressSaveButton(const std::shared_ptr<ns::Object>& sender);
    void didPressFadeInButton(const std::shared_ptr<ns::Object>& sender);
    void didPressFadeOutButton(const std::shared_ptr<ns::Object>& sender);
    void didPressBackButton(const std::shared_ptr<ns::Object>& sender);
    void didPressToneListButton(const std::shared_ptr<ns::Object>& sender);

    // A finished browser download: the notification's object is the file's URL. The editor
    // dismisses what is presented over its stack and then restarts on the downloaded file.
    void showMakerWithURL(const ns::Notification& notification);
    // Re-opens the editor on another item; the strip, its offset and zoom and the thumbs stay.
    void restartMakerWithItem(std::shared_ptr<CVMediaItem> item);
    // Stops the preview and removes every observation (the player's, the slider's and the
    // download notification).
    void cleanUpAndRemoveObserver();
    // After a Save that replaced the file the editor has open (`toneURL` is where the tone went),
    // opens that file again: a new player, so that the times and the next Save are the file's.
    void reopenIfReplaced(const ns::URL& toneURL);
    // Shows the item's artwork (nothing when it has none).
    void setAlbumArtwork();

    // Strip and selection.
    void setScrollBarView();
    void setSelectedBarImageView();
    void setProgressBarImageView();
    void initItemData();
    void updateProgressBarScale();
    void updatePlaybackTime();
    void updateScaleAndPlayStats();

    // Scroll view delegate: the strip.
    std::shared_ptr<ui::View> viewForZoomingInScrollView(const std::shared_ptr<ui::ScrollView>& scrollView) override;
    void scrollViewDidZoom(const std::shared_ptr<ui::ScrollView>& scrollView) override;
    void scrollViewDidScroll(const std::shared_ptr<ui::ScrollView>& scrollView) override;

    // Key-value observation of the player ("status", "currentItem.duration") and the slider
    // ("leftThumbPosition", "rightThumbPosition").
    void observeValueForKeyPath(const std::string& keyPath, ns::Object* object, const ns::KeyValueChange& change,
        void* context) override;

    // Preview.
    void startPlayback();
    void checkPlaybackTime(ns::Timer& timer);
    void cleanUpPlay();

    // Export and save.
    void startActivityIndicator();
    void deleteFile(const std::string& path);
    void animateProgress(const std::shared_ptr<ns::Object>& object);
    // False when the tone could not be put in place.
    bool moveFileWithParams(const ExportHandOver& params);
    // Puts the scratch file in the place of a tone of the same name in one step. False when it
    // could not, with the old tone as it was (a folder of that name is never replaced).
    bool moveFileToFinalURL(const ns::URL& exportURL, const ns::URL& finalURL);
    void postExportCleanup();
    void showFailedMessage();

    // The overlay's steps after an export.
    void setThreeQuarters();
    void setOne();
    void setComplete();
    void reset();
    void setQuarter();
    void setTwoThirds();

    // The tone file name rule applied to one half of a name.
    std::optional<std::string> makeNameReady(const std::optional<std::string>& text) const;

    // Properties.
    bool fadeIN() const { return m_fadeIN; }
    void setFadeIN(bool on) { m_fadeIN = on; }
    bool fadeOUT() const { return m_fadeOUT; }
    void setFadeOUT(bool on) { m_fadeOUT = on; }
    double playbackStartTime() const { return m_playbackStartTime; }
    double playbackEndTime() const { return m_playbackEndTime; }
    double progressBarIncrementVal() const { return m_progressBarIncrementVal; }
    double progressBarScale() const { return m_progressBarScale; }
    const std::shared_ptr<CVMediaItem>& mediaItem() const { return m_mediaItem; }
    const std::shared_ptr<av::Player>& player() const { return m_player; }
    const std::shared_ptr<ns::Timer>& playbackTimer() const { return m_playbackTimer; }
    const std::shared_ptr<av::AssetExportSession>& exporter() const { return m_exporter; }
    const std::shared_ptr<components::RingProgressOverlay>& HUD() const { return m_HUD; }
    const ui::ImagePtr& backgroundBarImage() const { return m_backgroundBarImage; }
    const std::shared_ptr<ui::ImageView>& backgroundBarImageView() const { return m_backgroundBarImageView; }
    const std::shared_ptr<ui::ImageView>& unselectedLeftBarImageView() const { return m_unselectedLeftBarImageView; }
    const std::shared_ptr<ui::ImageView>& unselectedRightBarImageView() const { return m_unselectedRightBarImageView; }
    const std::shared_ptr<ui::ImageView>& progressBarImageView() const { return m_progressBarImageView; }
    const std::shared_ptr<ui::ActivityIndicatorView>& savingActivityIndicatorView() const { return m_savingActivityIndicatorView; }

    // Outlets (held weakly: the view tree owns them).
    std::shared_ptr<SpanrailWithProgress> slider() const { return m_slider.lock(); }
    void setSlider(const std::weak_ptr<SpanrailWithProgress>& slider) { m_slider = slider; }
    std::shared_ptr<ui::View> waveViewContainer() const { return m_waveViewContainer.lock(); }
    void setWaveViewContainer(const std::weak_ptr<ui::View>& view) { m_waveViewContainer = view; }
    std::shared_ptr<ui::ScrollView> scrollBarView() const { return m_scrollBarView.lock(); }
    void setScrollBarView(const std::weak_ptr<ui::ScrollView>& view) { m_scrollBarView = view; }
    std::shared_ptr<ui::Label> startTimeLabel() const { return m_startTimeLabel.lock(); }
    void setStartTimeLabel(const std::weak_ptr<ui::Label>& label) { m_startTimeLabel = label; }
    std::shared_ptr<ui::Label> endTimeLabel() const { return m_endTimeLabel.lock(); }
    void setEndTimeLabel(const std::weak_ptr<ui::Label>& label) { m_endTimeLabel = label; }
    std::shared_ptr<ui::Label> durationLabel() const { return m_durationLabel.lock(); }
    void setDurationLabel(const std::weak_ptr<ui::Label>& label) { m_durationLabel = label; }
    std::shared_ptr<ui::Button> fadeInButton() const { return m_fadeInButton.lock(); }
    void setFadeInButton(const std::weak_ptr<ui::Button>& button) { m_fadeInButton = button; }
    std::shared_ptr<ui::Button> fadeOutButton() const { return m_fadeOutButton.lock(); }
    void setFadeOutButton(const std::weak_ptr<ui::Button>& button) { m_fadeOutButton = button; }
    std::shared_ptr<ui::ImageView> albumArtworkImageView() const { return m_albumArtworkImageView.lock(); }
    void setAlbumArtworkImageView(const std::weak_ptr<ui::ImageView>& view) { m_albumArtworkImageView = view; }
    std::shared_ptr<ui::Button> startButton() const { return m_startButton.lock(); }
    void setStartButton(const std::weak_ptr<ui::Button>& button) { m_startButton = button; }
    std::shared_ptr<ui::Button> playButton() const { return m_playButton.lock(); }
    void setPlayButton(const std::weak_ptr<ui::Button>& button) { m_playButton = button; }
    std::shared_ptr<ui::Label> titleLabel() const { return m_titleLabel.lock(); }
    void setTitleLabel(const std::weak_ptr<ui::Label>& label) { m_titleLabel = label; }
    std::shared_ptr<ui::Label> artistLabel() const { return m_artistLabel.lock(); }
    void setArtistLabel(const std::weak_ptr<ui::Label>& label) { m_artistLabel = label; }

    void declareBindings(ui::NibBindings& bindings) override;

protected:
    CHMMakerViewController(std::shared_ptr<CVMediaItem> item, std::optional<std::filesystem::path> bundleFolder);

private:
    // Restores the controls after an export that did not end with a tone in place: the
    // indicator stopped, the play button usable again.
    void restoreControls();
    // The failure path of Save, from any thread: on the main thread the controls are restored
    // and the overlay taken down at once, then "Oops!" shows.
    void failExport();
    // A call of one of the editor's steps after `seconds` on the main run loop; the editor stays
    // alive until it has run.
    void performAfterDelay(double seconds, void (CHMMakerViewController::*step)());
    void stopPreviewIfPlaying();
    // Removes the observations of the player and the slider that initItemData adds.
    void stopObservingItem();
    // Whether the selection's start and end are numbers: a preview or an export needs both.
    bool hasKnownSelection() const;
    void setTimeLabel(const std::shared_ptr<ui::Label>& label, double seconds);

    bool m_fadeIN = false;
    bool m_fadeOUT = false;
    std::weak_ptr<SpanrailWithProgress> m_slider;
    std::shared_ptr<av::Player> m_player;
    double m_playbackStartTime = 0;
    double m_playbackEndTime = 0;
    double m_progressBarIncrementVal = 0;
    double m_progressBarScale = 0;
    std::shared_ptr<ns::Timer> m_playbackTimer;
    ui::ImagePtr m_backgroundBarImage;
    std::weak_ptr<ui::View> m_waveViewContainer;
    std::shared_ptr<CVMediaItem> m_mediaItem;
    std::weak_ptr<ui::Label> m_startTimeLabel;
    std::weak_ptr<ui::Label> m_endTimeLabel;
    std::weak_ptr<ui::Label> m_durationLabel;
    std::weak_ptr<ui::Button> m_fadeInButton;
    std::weak_ptr<ui::Button> m_fadeOutButton;
    std::weak_ptr<ui::ImageView> m_albumArtworkImageView;
    std::weak_ptr<ui::ScrollView> m_scrollBarView;
    std::weak_ptr<ui::Button> m_startButton;
    std::shared_ptr<ui::ImageView> m_unselectedLeftBarImageView;
    std::shared_ptr<ui::ImageView> m_unselectedRightBarImageView;
    std::shared_ptr<ui::ImageView> m_progressBarImageView;
    std::shared_ptr<ui::ImageView> m_backgroundBarImageView;
    std::weak_ptr<ui::Button> m_playButton;
    std::weak_ptr<ui::Label> m_titleLabel;
    std::weak_ptr<ui::Label> m_artistLabel;
    std::shared_ptr<ui::ActivityIndicatorView> m_savingActivityIndicatorView;
    std::shared_ptr<av::AssetExportSession> m_exporter; // main thread only: the completion holds its own session
    std::shared_ptr<components::RingProgressOverlay> m_HUD;
};
