/*
 * Runs the tone editor: a zoomable waveform strip under a two-thumb slider picks a span of the
 * media item, which can be previewed and saved as an M4A tone with optional fades. Key-value
 * observers on the player and the slider feed updateScaleAndPlayStats and updatePlaybackTime,
 * which turn the strip's offset, the picture's width and the thumb positions into
 * m_playbackStartTime and m_playbackEndTime. A preview plays from the start time with a repeating
 * tick that moves the progress line and stops past the end time. Save exports the same span to a
 * scratch file on a worker, then on the main thread replaces the tone file and steps the overlay
 * through its progress. initItemData runs after the strip views exist, and every call to it after
 * the first needs stopObservingItem before the player is replaced.
 */
#include "Editor/CHMMakerViewController.h"

#include <cstdint>

#include <fmt/format.h>

#include "Editor/AVPlayer+Status.h"
#include "Editor/FadeRamps.h"
#include "Editor/MP3DownloadedNotification.h"
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Editor/StripScale.h"
#include "Editor/ToneFileName.h"
#include "Editor/ToneLibraryRoute.h"
#include "Media/CVMediaItem.h"
#include "platform/components/RingProgressOverlay.h"
#include "platform/components/RingProgressView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Timer.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MutableMetadataItem.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/URLAsset.h"
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/ScrollView.h"

namespace {

// The nib the constructor loads; kScreenName is set as the screen name in viewDidAppear.
constexpr const char* kNibName = "CHMMakerViewController";
constexpr const char* kScreenName = "CHMMakerViewController";
// The name is fixed, so each Save deletes the previous scratch export and writes its own in the
// same place in the temporary directory.
constexpr const char* kScratchFileName = "exported.m4a";

// The preview's tick: the single-precision 0.1 widened to double.
constexpr double kTickInterval = static_cast<double>(0.1f);
// Passed to the slider's setMinRange and setMaxRange for each item in initItemData.
constexpr double kMinimumSelection = 10.0;
constexpr double kMaximumSelection = 40.0;
// Upper zoom bound of the strip; setScrollBarView computes the lower bound so that the whole
// waveform fits between the insets.
constexpr double kMaximumZoom = 5.0;
// Alpha of a fade button that is off; 1.0 marks it on.
constexpr double kDimmedAlpha = 0.5;
constexpr double kRingSize = 60;
constexpr ui::AutoresizingMask kFlexibleHeight = ui::ViewAutoresizingFlexibleHeight;

// Overlay timing after a completed export.
constexpr double kOverlayPause = 1.5;
// Extra wait after the ring's own animation before the success mark; see setOne.
constexpr double kOverlaySettle = 0.1;
// Wait between the quarter and two-thirds steps of setQuarter.
constexpr double kQuarterPause = 0.3;

constexpr const char* kFailureTitle = "Oops!";
constexpr const char* kFailureMessage = "It seems there was an error making your tone. Please make sure you have fully "
                                        "downloaded this tone from iCloud if you use iTunes Match. ";

// Registered in initItemData and removed in stopObservingItem; the two lists have to match pair
// for pair.
constexpr const char* kStatusKeyPath = "status";
constexpr const char* kDurationKeyPath = "currentItem.duration";
constexpr const char* kLeftThumbKeyPath = "leftThumbPosition";
constexpr const char* kRightThumbKeyPath = "rightThumbPosition";

// A time in seconds at nanosecond timescale, truncated toward zero.
av::Time nanosecondTime(double seconds)
{
    return FadeRamps::rampTime(seconds);
}

std::shared_ptr<ui::ImageView> stretchedImageView(const char* name, const cg::Rect& frame)
{
    // A missing image gives an image view with no image, which is still framed and flexible.
    auto image = cg::Image::imageNamed(name);
    // A 5-point left cap and a 4-point top cap stay fixed while the middle stretches to fill the
    // frame.
    auto view = ui::ImageView::initWithImage(image ? image->stretchableImageWithLeftCapWidth(5, 4) : nullptr);
    view->setFrame(frame);
    view->setAutoresizingMask(kFlexibleHeight);
    return view;
}

// A Save under way: the application does not end before it is over (the tone in place, or the
// failure shown). Let go on the main thread; when time runs out the export is cancelled.
class SaveInProgress {
public:
    // The expiration handler runs if the task's time runs out; the editor passes one that cancels
    // the export.
    explicit SaveInProgress(std::function<void()> expiration)
        : m_task(ui::Application::sharedApplication()->beginBackgroundTaskWithExpirationHandler(std::move(expiration)))
    {
    }
    // The task ends when the last holder lets go, and the export's completion arranges for that to
    // happen on the main thread.
    ~SaveInProgress() { ui::Application::sharedApplication()->endBackgroundTask(m_task); }
    SaveInProgress(const SaveInProgress&) = delete;
    SaveInProgress& operator=(const SaveInProgress&) = delete;

private:
    ui::BackgroundTaskIdentifier m_task;
};

std::string exportStatusLine(av::AssetExportSession& session)
{
    // Log text for the session's status; a failure adds the error's description, or "(null)" when
    // there is no error.
    switch (session.status()) {
    case av::AssetExportSessionStatus::Unknown:
        return "AVAssetExportSessionStatusUnknown";
    case av::AssetExportSessionStatus::Waiting:
        return "AVAssetExportSessionStatusWaiting";
    case av::AssetExportSessionStatus::Exporting:
        return "AVAssetExportSessionStatusExporting";
    case av::AssetExportSessionStatus::Completed:
        return "AVAssetExportSessionStatusCompleted";
    case av::AssetExportSessionStatus::Failed: {
        auto error = session.error();
        return fmt::format("AVAssetExportSessionStatusFailed: {}", error ? error->description() : "(null)");
    }
    case av::AssetExportSessionStatus::Cancelled:
        return "AVAssetExportSessionStatusCancelled";
    }
    // Reached only for a status value outside the listed cases.
    return "didn't get export status";
}

}

// MARK: Creation and life cycle

std::shared_ptr<CHMMakerViewController> CHMMakerViewController::initWithMediaItem(std::shared_ptr<CVMediaItem> item,
    std::optional<std::filesystem::path> bundleFolder)
{
    // Built straight into a shared_ptr because later methods call sharedAs to hand out strong and
    // weak references to the editor.
    return std::shared_ptr<CHMMakerViewController>(new CHMMakerViewController(std::move(item), std::move(bundleFolder)));
}

CHMMakerViewController::CHMMakerViewController(std::shared_ptr<CVMediaItem> item, std::optional<std::filesystem::path> bundleFolder)
    : services::TrackedViewController(std::string(kNibName), std::move(bundleFolder))
    , m_mediaItem(std::move(item))
{
}

CHMMakerViewController::~CHMMakerViewController()
{
    ns::log("dealloc");
    // Pauses, stops the tick and removes the key-value and download registrations; each removal
    // passes this rather than sharedAs, so it can run while the editor is being destroyed.
    cleanUpAndRemoveObserver();
}

void CHMMakerViewController::declareBindings(ui::NibBindings& bindings)
{
    services::TrackedViewController::declareBindings(bindings);
    using C = CHMMakerViewController;
    bindings.outlet("slider", &C::setSlider)
        .outlet("waveViewContainer", &C::setWaveViewContainer)
        .outlet("scrollBarView", static_cast<void (C::*)(const std::weak_ptr<ui::ScrollView>&)>(&C::setScrollBarView))
        .outlet("startTimeLabel", &C::setStartTimeLabel)
        .outlet("endTimeLabel", &C::setEndTimeLabel)
        .outlet("durationLabel", &C::setDurationLabel)
        .outlet("fadeInButton", &C::setFadeInButton)
        .outlet("fadeOutButton", &C::setFadeOutButton)
        .outlet("albumArtworkImageView", &C::setAlbumArtworkImageView)
        .outlet("startButton", &C::setStartButton)
        .outlet("playButton", &C::setPlayButton)
        .outlet("titleLabel", &C::setTitleLabel)
        .outlet("artistLabel", &C::setArtistLabel);
    bindings.action("didPressPlayButton", &C::didPressPlayButton)
        .action("didPressSaveButton", &C::didPressSaveButton)
        .action("didPressFadeInButton", &C::didPressFadeInButton)
        .action("didPressFadeOutButton", &C::didPressFadeOutButton)
        .action("didPressBackButton", &C::didPressBackButton)
        .action("didPressToneListButton", &C::didPressToneListButton);
}

void CHMMakerViewController::viewDidLoad()
{
    services::TrackedViewController::viewDidLoad();
    auto self = sharedAs<CHMMakerViewController>();
    std::weak_ptr<CHMMakerViewController> weakSelf = self;

    // viewDidLoad is the only place that adds the download observer, and cleanUpAndRemoveObserver
    // removes it.
    ns::NotificationCenter::defaultCenter().addObserver(self, std::string(MP3_DOWNLOADED_NOTIFICATION),
        [weakSelf](const ns::Notification& notification) {
            if (auto editor = weakSelf.lock())
                editor->showMakerWithURL(notification);
        });

    // Order matters: setScrollBarView moves the strip to x 0 first, and the two methods that
    // follow copy the strip's frame for their bars.
    setScrollBarView();
    setSelectedBarImageView();
    setProgressBarImageView();

    // Deferred to a later turn of the main queue; the weak reference skips the call if the editor
    // is gone by then.
    ns::dispatchAsyncMain([weakSelf] {
        if (auto editor = weakSelf.lock())
            editor->setAlbumArtwork();
    });

    // Registers the observers that fill in the times; it comes after the bar views because a
    // slider change resizes those views.
    initItemData();

    if (auto navigation = navigationController()) {
        // Turns off the swipe-back gesture, leaving the back button as the way to pop.
        if (auto recognizer = navigation->interactivePopGestureRecognizer())
            recognizer->setEnabled(false);
    }

    // startActivityIndicator shows it for a Save and restoreControls hides it, both through its
    // alpha and animation.
    m_savingActivityIndicatorView = ui::ActivityIndicatorView::init();

    // Added once here; animateProgress shows it for each Save and reset hides it again.
    m_HUD = components::RingProgressOverlay::initWithProgressView(components::RingProgressView::init());
    m_HUD->progressView()->setFrame({ 0, 0, kRingSize, kRingSize });
    view()->addSubview(m_HUD);
    m_HUD->setStatus("Processing");
}

void CHMMakerViewController::viewWillAppear(bool animated)
{
    services::TrackedViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, true);
    setNeedsStatusBarAppearanceUpdate();
}

void CHMMakerViewController::viewDidAppear(bool animated)
{
    // Set before the base class's viewDidAppear runs, so the name is in place during the base's
    // appearance handling.
    setScreenName(std::string(kScreenName));
    services::TrackedViewController::viewDidAppear(animated);
}

void CHMMakerViewController::viewDidDisappear(bool animated)
{
    ns::log("viewDidDisappear:");
    services::TrackedViewController::viewDidDisappear(animated);
    // Stops a running preview so the audio does not go on after the editor leaves the screen.
    stopPreviewIfPlaying();
}

void CHMMakerViewController::setAlbumArtwork()
{
    auto artwork = albumArtworkImageView();
    // Keeps the nib's image when the item has none.
    if (artwork && m_mediaItem && m_mediaItem->image())
        artwork->setImage(m_mediaItem->image());
}

// MARK: Buttons other than Play and Save

void CHMMakerViewController::didPressFadeInButton(const std::shared_ptr<ns::Object>&)
{
    // The next preview start and Save both read the flag; a preview that is already running keeps
    // the mix it started with.
    m_fadeIN = !m_fadeIN;
    if (auto button = fadeInButton())
        button->setAlpha(m_fadeIN ? 1.0 : kDimmedAlpha);
}

void CHMMakerViewController::didPressFadeOutButton(const std::shared_ptr<ns::Object>&)
{
    m_fadeOUT = !m_fadeOUT;
    if (auto button = fadeOutButton())
        button->setAlpha(m_fadeOUT ? 1.0 : kDimmedAlpha);
}

void CHMMakerViewController::didPressBackButton(const std::shared_ptr<ns::Object>&)
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void CHMMakerViewController::didPressToneListButton(const std::shared_ptr<ns::Object>&)
{
    auto toneLibrary = ToneLibraryRoute::makeToneLibrary();
    if (!toneLibrary) {
        ns::log("No tone library to show");
        return;
    }
    if (auto navigation = navigationController())
        navigation->pushViewController(toneLibrary, true);
}

// MARK: Download hand-off and restart

void CHMMakerViewController::showMakerWithURL(const ns::Notification& notification)
{
    // The notification's file URL; without one the editor keeps its current item.
    auto url = downloadedFileURL(notification);
    if (!url) {
        ns::log("A finished download without a file URL");
        return;
    }
    auto item = CVMediaItem::initWithRemoteURL(*url);
    std::weak_ptr<CHMMakerViewController> weakSelf = sharedAs<CHMMakerViewController>();
    // Dismisses whatever this editor presents, then restarts on the new item once the dismissal
    // completes; the weak reference skips the restart if the editor is gone.
    dismissViewControllerAnimated(true, [weakSelf, item] {
        if (auto editor = weakSelf.lock())
            editor->restartMakerWithItem(item);
    });
}

void CHMMakerViewController::restartMakerWithItem(std::shared_ptr<CVMediaItem> item)
{
    // Unlike reopenIfReplaced, this also removes the download observer, which only viewDidLoad
    // adds, so later downloads no longer reach this editor.
    cleanUpAndRemoveObserver();
    m_mediaItem = std::move(item);
    // Builds a fresh player for the new item, registers the observers again and turns both fades
    // off.
    initItemData();
}

void CHMMakerViewController::cleanUpAndRemoveObserver()
{
    ns::log("cleanUpAndRemoveObserver");
    cleanUpPlay();
    stopObservingItem();
    ns::NotificationCenter::defaultCenter().removeObserver(this, MP3_DOWNLOADED_NOTIFICATION);
}

void CHMMakerViewController::stopObservingItem()
{
    // These removals mirror initItemData's four registrations on the current player and slider,
    // and they must run before m_player is replaced, or the old player keeps its registration.
    auto slider = this->slider();
    if (m_player)
        m_player->removeObserver(this, kStatusKeyPath);
    if (slider) {
        slider->removeObserver(this, kLeftThumbKeyPath);
        slider->removeObserver(this, kRightThumbKeyPath);
    }
    if (m_player)
        m_player->removeObserver(this, kDurationKeyPath);
}

void CHMMakerViewController::reopenIfReplaced(const ns::URL& toneURL)
{
    // The two count as the same file only when the open URL is a file URL whose path string equals
    // the tone's path; other spellings of the same location do not match.
    const auto& open = m_mediaItem ? m_mediaItem->assetURL() : std::nullopt;
    if (!open || !open->isFileURL() || open->path() != toneURL.path())
        return;
    // The player, the times and the next Save would otherwise go on with the file that was
    // replaced. Like a restart, but the editor keeps listening for downloads if it did.
    ns::logf("The tone replaced the file being edited; reopening {}", toneURL.path());
    cleanUpPlay();
    stopObservingItem();
    initItemData();
}

// MARK: Strip and selection

void CHMMakerViewController::setScrollBarView()
{
    // Makes a new image view on each call; the waveform picture becomes the strip's single
    // zoomable subview.
    m_backgroundBarImageView = ui::ImageView::init();
    m_backgroundBarImage = cg::Image::imageNamed("waveform");

    auto strip = scrollBarView();
    auto slider = this->slider();
    if (!strip || !slider) {
        ns::log("The editor's interface has no strip or slider");
        return;
    }
    // The left-most thumb position is used as the inset on both sides, so the picture can scroll
    // until its left edge lines up with that thumb limit.
    double inset = slider->leftMostPosition().x;
    strip->setContentInset({ 0, inset, 0, inset });

    cg::Size picture = m_backgroundBarImage ? m_backgroundBarImage->size() : cg::Size {};
    m_backgroundBarImageView->setImage(m_backgroundBarImage);
    m_backgroundBarImageView->setFrame({ 0, 0, picture.width, strip->frame().size.height });

    cg::Rect frame = strip->frame();
    // Moves the strip to x 0 in its superview, keeping its y and size.
    strip->setFrame({ 0, frame.origin.y, frame.size.width, frame.size.height });
    // The content is the picture's natural width by the strip's height.
    strip->setContentSize({ picture.width, strip->frame().size.height });
    ns::logf("contentSize: {{{}, {}}} frame height: {}", strip->contentSize().width, strip->contentSize().height,
        strip->frame().size.height);

    // The smallest zoom fits the whole picture between the insets: a 320-point strip with inset 20
    // and a 1000-point picture gives (320 - 40) / 1000 = 0.28.
    strip->setMinimumZoomScale((strip->frame().size.width + inset * -2) / picture.width);
    strip->setMaximumZoomScale(kMaximumZoom);

    strip->addSubview(m_backgroundBarImageView);
    strip->setShowsHorizontalScrollIndicator(false);
    // The editor becomes the delegate so that scrolling and zooming reach scrollViewDidScroll and
    // viewForZoomingInScrollView.
    strip->setDelegate(sharedAs<CHMMakerViewController>());
    // An offset of -inset puts the picture's left edge at the inset, under the left-most thumb
    // position.
    strip->setContentOffset({ -inset, strip->contentOffset().y });
}

void CHMMakerViewController::setSelectedBarImageView()
{
    auto strip = scrollBarView();
    auto container = waveViewContainer();
    cg::Rect frame = strip ? strip->frame() : cg::Rect {};
    // Both bars start with the strip's frame; observeValueForKeyPath narrows them to the spans
    // outside the thumbs.
    m_unselectedLeftBarImageView = stretchedImageView("unselectedSlide", frame);
    m_unselectedRightBarImageView = stretchedImageView("unselectedSlide", frame);
    if (container) {
        container->addSubview(m_unselectedLeftBarImageView);
        container->addSubview(m_unselectedRightBarImageView);
    }
}

void CHMMakerViewController::setProgressBarImageView()
{
    auto strip = scrollBarView();
    auto container = waveViewContainer();
    cg::Rect frame = strip ? strip->frame() : cg::Rect {};
    frame.size.width = 1.0;
    m_progressBarImageView = stretchedImageView("progressLine", frame);
    m_progressBarImageView->setHidden(true);
    if (container)
        container->addSubview(m_progressBarImageView);
}

void CHMMakerViewController::initItemData()
{
    std::optional<ns::URL> url = m_mediaItem ? m_mediaItem->assetURL() : std::nullopt;
    auto asset = av::URLAsset::URLAssetWithURL(url, {});
    auto item = av::PlayerItem::playerItemWithAsset(asset);
    m_player = av::Player::playerWithPlayerItem(item);

    auto self = sharedAs<CHMMakerViewController>();
    auto slider = this->slider();
    // Registers with the shared reference, while the removals in stopObservingItem pass this.
    m_player->addObserver(self, kStatusKeyPath);
    if (slider) {
        slider->addObserver(self, kLeftThumbKeyPath);
        slider->addObserver(self, kRightThumbKeyPath);
    }
    m_player->addObserver(self, kDurationKeyPath);

    if (slider) {
        slider->setMinRange(kMinimumSelection);
        slider->setMaxRange(kMaximumSelection);
    }

    if (auto label = titleLabel())
        label->setText(m_mediaItem ? m_mediaItem->title() : std::string());
    if (auto label = artistLabel())
        label->setText(m_mediaItem ? m_mediaItem->author() : std::string());

    // Each new item starts with both fades off and their buttons dimmed to match the flags.
    if (auto button = fadeInButton())
        button->setAlpha(kDimmedAlpha);
    m_fadeIN = false;
    if (auto button = fadeOutButton())
        button->setAlpha(kDimmedAlpha);
    m_fadeOUT = false;
}

std::shared_ptr<ui::View> CHMMakerViewController::viewForZoomingInScrollView(const std::shared_ptr<ui::ScrollView>&)
{
    // Zooming scales the waveform image view, and that view's frame width then drives the
    // seconds-per-point scale.
    return m_backgroundBarImageView;
}

void CHMMakerViewController::scrollViewDidZoom(const std::shared_ptr<ui::ScrollView>&)
{
}

void CHMMakerViewController::scrollViewDidScroll(const std::shared_ptr<ui::ScrollView>& scrollView)
{
    // A scroll or zoom moves the span under the thumbs, so a running preview stops and both the
    // scale and the times are recomputed.
    stopPreviewIfPlaying();
    updateScaleAndPlayStats();
    if (!m_backgroundBarImageView || !scrollView)
        return;
    double height = scrollView->frame().size.height;
    // Keeps the image view at the strip's height and the content as wide as the zoomed picture, so
    // the scroll range follows the zoom.
    m_backgroundBarImageView->setFrame({ 0, 0, m_backgroundBarImageView->frame().size.width, height });
    scrollView->setContentSize({ m_backgroundBarImageView->frame().size.width, height });
    ns::logf("contentSize: {{{}, {}}} scale: {}", scrollView->contentSize().width, scrollView->contentSize().height,
        scrollView->zoomScale());
}

void CHMMakerViewController::updateProgressBarScale()
{
    double duration = m_player ? AVPlayerStatus::duration(*m_player) : 0.0;
    double width = m_backgroundBarImageView ? m_backgroundBarImageView->frame().size.width : 0.0;
    // Seconds per point from the item's duration and the picture's current width; an indefinite
    // duration is not a number, which leaves the times unknown for hasKnownSelection.
    m_progressBarScale = StripScale::forDuration(duration, width).secondsPerPoint();
    ns::logf("progressBarScale: {:.1f}", m_progressBarScale);
}

void CHMMakerViewController::updatePlaybackTime()
{
    auto strip = scrollBarView();
    auto slider = this->slider();
    // A missing strip or slider counts as 0 for the offset and for both thumbs.
    double offset = strip ? strip->contentOffset().x : 0.0;
    double left = slider ? slider->leftThumbPosition().x : 0.0;
    double right = slider ? slider->rightThumbPosition().x : 0.0;

    const StripScale scale(m_progressBarScale);
    // StripScale turns the content offset and the thumbs' x positions into the start and end
    // seconds of the span.
    const StripScale::Selection selection = scale.selection(offset, left, right);
    m_playbackStartTime = selection.start;
    m_playbackEndTime = selection.end;
    // How many points the progress line moves on each tick of kTickInterval.
    m_progressBarIncrementVal = scale.progressStep(offset, left, right, kTickInterval);

    setTimeLabel(startTimeLabel(), selection.start);
    setTimeLabel(endTimeLabel(), selection.end);
    setTimeLabel(durationLabel(), selection.length());
}

void CHMMakerViewController::updateScaleAndPlayStats()
{
    updateProgressBarScale();
    updatePlaybackTime();
}

void CHMMakerViewController::setTimeLabel(const std::shared_ptr<ui::Label>& label, double seconds)
{
    // Two decimals and a unit, so 7.5 becomes "7.50 s".
    if (label)
        label->setText(fmt::format("{:.2f} s", seconds));
}

void CHMMakerViewController::observeValueForKeyPath(const std::string& keyPath, ns::Object* object,
    const ns::KeyValueChange&, void*)
{
    auto slider = this->slider();
    // Three sources reach here: the player's status, the player's duration and either thumb of the
    // slider.
    if (m_player && object == m_player.get() && keyPath == kStatusKeyPath) {
        switch (m_player->status()) {
        case av::PlayerStatus::Failed:
            ns::log("AVPlayer Failed");
            break;
        case av::PlayerStatus::ReadyToPlay:
            ns::log("AVPlayer Ready to Play");
            if (slider)
                slider->setDisplayMode(1);
            break;
        case av::PlayerStatus::Unknown:
            ns::log("AVPlayer Unknown");
            break;
        }
    } else if (m_player && object == m_player.get() && keyPath == kDurationKeyPath) {
        // A new duration changes the seconds per point, so the scale is recomputed before the
        // times.
        updateScaleAndPlayStats();
    } else if (slider && object == slider.get()) {
        double left = slider->leftThumbPosition().x;
        double right = slider->rightThumbPosition().x;
        double stripWidth = scrollBarView() ? scrollBarView()->frame().size.width : 0.0;
        // viewDidLoad makes the bars before the observers are registered, so the bars exist here.
        cg::Rect leftFrame = m_unselectedLeftBarImageView->frame();
        // The left bar covers 0 to the left thumb, and the right bar starts at the right thumb and
        // is as wide as the strip; thumbs at 40 and 200 shade 0 to 40 and 200 onward.
        m_unselectedLeftBarImageView->setFrame({ 0, leftFrame.origin.y, left, leftFrame.size.height });
        cg::Rect rightFrame = m_unselectedRightBarImageView->frame();
        m_unselectedRightBarImageView->setFrame({ left + (right - left), rightFrame.origin.y, stripWidth, rightFrame.size.height });
        stopPreviewIfPlaying();
        // Moving a thumb leaves the scale alone and only recomputes the times.
        updatePlaybackTime();
    }
}

// MARK: Preview

bool CHMMakerViewController::hasKnownSelection() const
{
    // Until the player knows the item's duration, and for ever after it has failed, the scale and
    // with it both times are not numbers.
    return StripScale::Selection { m_playbackStartTime, m_playbackEndTime }.isKnown();
}

void CHMMakerViewController::stopPreviewIfPlaying()
{
    // Goes through the play button's toggle, which does nothing but clean up when the player is
    // playing.
    if (m_player && AVPlayerStatus::isPlaying(*m_player))
        didPressPlayButton(nullptr);
}

void CHMMakerViewController::didPressPlayButton(const std::shared_ptr<ns::Object>&)
{
    ns::log("Did press play button");
    if (m_player && AVPlayerStatus::isPlaying(*m_player)) {
        cleanUpPlay();
        return;
    }
    // Unknown times (no duration yet, or a failed player) start nothing and leave the button
    // showing Play.
    if (!hasKnownSelection()) {
        ns::log("The selection's times are not known yet: nothing to play");
        return;
    }
    startPlayback();
    if (auto button = playButton())
        button->setImage(cg::Image::imageNamed("Pause"), ui::ControlStateNormal);
}

void CHMMakerViewController::startPlayback()
{
    if (!m_player)
        return;
    if (auto slider = this->slider()) {
        // The progress line starts at the left thumb; without a slider it keeps its old frame.
        m_progressBarImageView->setHidden(false);
        cg::Rect frame = m_progressBarImageView->frame();
        frame.origin.x = slider->leftThumbPosition().x;
        m_progressBarImageView->setFrame(frame);
    }

    bool fadeIn = m_fadeIN;
    bool fadeOut = m_fadeOUT;
    auto item = m_player->currentItem();
    if (item) {
        std::vector<std::shared_ptr<av::AssetTrack>> tracks;
        // Tracks are looked up only when a fade is on; otherwise FadeRamps gets an empty list.
        if ((fadeIn || fadeOut) && item->asset())
            tracks = item->asset()->tracksWithMediaType(av::AVMediaTypeAudio);
        // The mix is set on every start so that toggled fades and a moved span take effect, using
        // the times updatePlaybackTime computed last.
        item->setAudioMix(FadeRamps::audioMix(tracks, m_playbackStartTime, m_playbackEndTime, fadeIn, fadeOut));
    }

    // Seeks to the start time, truncated to nanoseconds, then plays; only the tick enforces the
    // end.
    m_player->seekToTime(nanosecondTime(m_playbackStartTime));
    m_player->play();

    // A tick still scheduled from an earlier preview (the player stopped by itself less than a
    // tick before this start) would run beside the new one.
    if (m_playbackTimer)
        m_playbackTimer->invalidate();
    // Repeats every kTickInterval; the block reaches the editor through the timer's target and
    // does nothing if there is none.
    m_playbackTimer = ns::Timer::scheduledTimerWithTimeInterval(
        kTickInterval, sharedAs<CHMMakerViewController>(),
        [](ns::Timer& timer) {
            if (auto editor = timer.targetAs<CHMMakerViewController>())
                editor->checkPlaybackTime(timer);
        },
        {}, true);
}

void CHMMakerViewController::checkPlaybackTime(ns::Timer&)
{
    // A player that stopped on its own, for example at the end of the item, ends the preview on
    // the next tick.
    if (!m_player || !AVPlayerStatus::isPlaying(*m_player)) {
        cleanUpPlay();
        return;
    }
    double time = AVPlayerStatus::currentPlaybackTime(*m_player);
    // Prints the position to standard output on each tick.
    fmt::print("{:f}\n", time);

    double limit = slider() ? slider()->rightThumbPosition().x : 0.0;
    cg::Rect frame = m_progressBarImageView->frame();
    // Moves one step per tick, clamped at the right thumb: a line at 40 with a step of 2.5 goes to
    // 42.5, then 45 and so on, and rests at 200 if the right thumb is there.
    double x = frame.origin.x + m_progressBarIncrementVal;
    if (x > limit)
        x = limit;
    frame.origin.x = x;
    m_progressBarImageView->setFrame(frame);

    // The end time is checked only on ticks, so playback can run up to about one tick past it.
    if (time > m_playbackEndTime)
        cleanUpPlay();
}

void CHMMakerViewController::cleanUpPlay()
{
    // Each step checks its own state, so calling this when nothing is playing only hides the line
    // and resets the button image.
    if (m_player && AVPlayerStatus::isPlaying(*m_player))
        m_player->pause();
    // The invalidated timer stays in m_playbackTimer; startPlayback invalidates it again before it
    // schedules a new one.
    if (m_playbackTimer)
        m_playbackTimer->invalidate();
    if (m_progressBarImageView)
        m_progressBarImageView->setHidden(true);
    if (auto button = playButton())
        button->setImage(cg::Image::imageNamed("Play"), ui::ControlStateNormal);
}

// MARK: Export and save

std::optional<std::string> CHMMakerViewController::makeNameReady(const std::optional<std::string>& text) const
{
    return ToneFileName::makeNameReady(text);
}

void CHMMakerViewController::didPressSaveButton(const std::shared_ptr<ns::Object>&)
{
    // Returns silently when there is no item, no asset URL or no tracks; of the early exits, only
    // an unknown span shows the failure alert.
    if (!m_mediaItem)
        return;
    stopPreviewIfPlaying();

    const auto& url = m_mediaItem->assetURL();
    if (!url)
        return;
    auto asset = av::URLAsset::URLAssetWithURL(*url, {});
    if (asset->tracks().empty())
        return;
    if (!hasKnownSelection()) {
        ns::log("The selection's times are not known: nothing to export");
        failExport();
        return;
    }

    std::weak_ptr<CHMMakerViewController> weakSelf = sharedAs<CHMMakerViewController>();
    // Started on a later turn of the main queue, after this method has queued the export.
    ns::dispatchAsyncMain([weakSelf] {
        if (auto editor = weakSelf.lock())
            editor->startActivityIndicator();
    });

    // A new session for each Save; if none can be made, the controls are restored and the failure
    // alert is shown.
    m_exporter = av::AssetExportSession::exportSessionWithAssetPresetName(asset, av::AVAssetExportPresetAppleM4A);
    if (!m_exporter) {
        ns::log("No export session for the asset");
        failExport();
        return;
    }
    m_exporter->setOutputFileType(std::string(av::AVFileTypeAppleM4A));

    // The scratch path in the temporary directory, cleared below before the session writes to it.
    std::string scratchPath = ns::stringByAppendingPathComponent(ns::FileManager::defaultManager().temporaryDirectory(),
        kScratchFileName);

    av::Time start = nanosecondTime(m_playbackStartTime);
    // The length is end minus start, truncated to nanoseconds along with the start: a span from
    // 5.25 to 15.75 gives a start of 5.25 s and a length of 10.5 s.
    av::Time length = nanosecondTime(m_playbackEndTime - m_playbackStartTime);
    m_exporter->setTimeRange(av::TimeRange::make(start, length));

    auto title = av::MutableMetadataItem::metadataItem();
    title->setKeySpace(std::string(av::AVMetadataKeySpaceCommon));
    title->setKey(ns::Value(std::string(av::AVMetadataCommonKeyTitle)));
    title->setValue(ns::Value(m_mediaItem->title()));
    auto artist = av::MutableMetadataItem::metadataItem();
    artist->setKeySpace(std::string(av::AVMetadataKeySpaceCommon));
    artist->setKey(ns::Value(std::string(av::AVMetadataCommonKeyArtist)));
    artist->setValue(ns::Value(m_mediaItem->author()));
    auto lengthItem = av::MutableMetadataItem::metadataItem();
    lengthItem->setKeySpace(std::string(av::AVMetadataKeySpaceID3));
    lengthItem->setKey(ns::Value(std::string(av::AVMetadataID3MetadataKeyLength)));
    // Read back from the session in the nanosecond timescale set above; 10.5 s is 10,500,000,000
    // units, which becomes 10500.
    const av::TimeRange& range = m_exporter->timeRange();
    // Whole milliseconds, as the ID3 length frame counts them.
    lengthItem->setValue(ns::Value(static_cast<float>(range.duration.value / 1'000'000)));
    // Title and artist go in the common key space and the length in the ID3 key space.
    m_exporter->setMetadata({ title, artist, lengthItem });

    ns::URL scratchURL = ns::URL::fileURLWithPath(scratchPath);
    m_exporter->setOutputURL(scratchURL);

    // The fades use the full asset's audio tracks and the same span as the export.
    m_exporter->setAudioMix(FadeRamps::audioMix(asset->tracksWithMediaType(av::AVMediaTypeAudio), m_playbackStartTime,
        m_playbackEndTime, m_fadeIN, m_fadeOUT));

    // Removes a leftover scratch file from an earlier Save before the new export writes.
    deleteFile(scratchPath);
    // Shows the overlay, which stays up until the steps after postExportCleanup or the reset in
    // failExport hide it.
    animateProgress(nullptr);

    // The completion runs on the export's worker. It holds the editor until the main thread has
    // taken its work over, so that the editor is always released on the main thread. It reads
    // the session it was given, never the editor's field, which the next Save replaces.
    // The tone is named after the item it was exported from, even if a download hand-off
    // replaces the editor's item while the export runs. Until the tone is in place the
    // application does not end.
    std::weak_ptr<av::AssetExportSession> weakSession = m_exporter;
    // The expiration handler holds the session weakly, so it cancels a session only if that
    // session still exists.
    auto saving = std::make_shared<SaveInProgress>([weakSession] {
        if (auto session = weakSession.lock())
            session->cancelExport();
    });
    m_exporter->exportAsynchronouslyWithCompletionHandler(
        [strongSelf = sharedAs<CHMMakerViewController>(), weakSelf, item = m_mediaItem, scratchURL, session = m_exporter,
            saving = std::move(saving)]() mutable {
            // Moves the strong reference out of the capture so it can be handed to the last
            // main-queue block.
            auto holder = std::move(strongSelf);
            ns::log(exportStatusLine(*session));
            if (session->status() == av::AssetExportSessionStatus::Completed) {
                // The final path is built from the item's author and title; the move replaces any
                // tone already at that path.
                std::string finalPath = ToneFileName::filePath(item->author(), item->title());
                ns::logf("The final name is {}", finalPath);
                ExportHandOver params { scratchURL, ns::URL::fileURLWithPath(finalPath) };
                // The move and what follows it run on the main thread: a failed move shows the
                // alert, and a successful one starts the overlay steps and reopens the item if its
                // own file was overwritten.
                ns::dispatchAsyncMain([weakSelf, params] {
                    auto editor = weakSelf.lock();
                    if (!editor)
                        return;
                    if (editor->moveFileWithParams(params)) {
                        editor->postExportCleanup();
                        editor->reopenIfReplaced(params.finalURL);
                    } else {
                        editor->failExport();
                    }
                });
            } else {
                // failExport only queues work on the main thread, so it can be called from the
                // worker.
                holder->failExport();
            }
            // Queued after the move block, so the main queue runs the move first, then releases
            // the editor and ends the background task here.
            ns::dispatchAsyncMain([holder = std::move(holder), saving = std::move(saving)] {});
        });
}

void CHMMakerViewController::startActivityIndicator()
{
    // Disables the play button while the Save runs; restoreControls enables it again.
    m_savingActivityIndicatorView->setAlpha(1.0);
    m_savingActivityIndicatorView->startAnimating();
    if (auto button = playButton())
        button->setUserInteractionEnabled(false);
}

void CHMMakerViewController::deleteFile(const std::string& path)
{
    auto& files = ns::FileManager::defaultManager();
    // Removes the file only if it exists; the result of the removal is not checked.
    if (files.fileExistsAtPath(path))
        files.removeItemAtPath(path);
}

void CHMMakerViewController::animateProgress(const std::shared_ptr<ns::Object>&)
{
    m_HUD->setStatus("Processing");
    m_HUD->show(true);
}

bool CHMMakerViewController::moveFileWithParams(const ExportHandOver& params)
{
    return moveFileToFinalURL(params.exportURL, params.finalURL);
}

bool CHMMakerViewController::moveFileToFinalURL(const ns::URL& exportURL, const ns::URL& finalURL)
{
    // In one step: the old tone stays until the new one takes its place, and a folder that has
    // the tone's name is never taken for it.
    std::optional<ns::Error> error;
    // The final path comes first and the scratch path second; on failure the error's description
    // is logged, or nothing if there is no error, and the caller shows the alert.
    if (!ns::FileManager::defaultManager().replaceItemAtPath(finalURL.path(), exportURL.path(), &error)) {
        ns::logf("Could not move the tone into place: {}", error ? error->description() : "");
        return false;
    }
    return true;
}

void CHMMakerViewController::restoreControls()
{
    m_savingActivityIndicatorView->stopAnimating();
    m_savingActivityIndicatorView->setAlpha(0.0);
    // Also returns the play button to full alpha and makes it tappable again.
    if (auto button = playButton()) {
        button->setAlpha(1.0);
        button->setUserInteractionEnabled(true);
    }
}

void CHMMakerViewController::postExportCleanup()
{
    restoreControls();
    // A delay of 0 starts the overlay steps on a later turn: 0.75 at once, 1.0 after 1.5 s,
    // Finished after the ring's animation plus 0.1 s, then hidden 1.5 s later; with a 0.3 s
    // animation that is about 3.4 s in all.
    performAfterDelay(0, &CHMMakerViewController::setThreeQuarters);
}

void CHMMakerViewController::failExport()
{
    std::weak_ptr<CHMMakerViewController> weakSelf = sharedAs<CHMMakerViewController>();
    // Two separate main-queue blocks, so the controls and the overlay are reset before the alert
    // appears; each block is skipped if the editor is gone, and either can be queued from any
    // thread.
    ns::dispatchAsyncMain([weakSelf] {
        if (auto editor = weakSelf.lock()) {
            editor->restoreControls();
            editor->reset();
        }
    });
    ns::dispatchAsyncMain([weakSelf] {
        if (auto editor = weakSelf.lock())
            editor->showFailedMessage();
    });
}

void CHMMakerViewController::showFailedMessage()
{
    // The editor is the alert's delegate, and the alert has a single Ok button.
    auto alert = ui::AlertView::initWithTitle(std::string(kFailureTitle), std::string(kFailureMessage),
        sharedAs<CHMMakerViewController>(), std::string("Ok"));
    alert->show();
}

// MARK: The overlay's steps

void CHMMakerViewController::performAfterDelay(double seconds, void (CHMMakerViewController::*step)())
{
    auto self = sharedAs<CHMMakerViewController>();
    std::weak_ptr<CHMMakerViewController> weakSelf = self;
    // The block holds the editor weakly and skips the step once the editor is gone.
    ns::performAfterDelay(self, seconds, [weakSelf, step] {
        if (auto editor = weakSelf.lock())
            ((*editor).*step)();
    });
}

void CHMMakerViewController::setThreeQuarters()
{
    m_HUD->setProgress(0.75, true);
    performAfterDelay(kOverlayPause, &CHMMakerViewController::setOne);
}

void CHMMakerViewController::setOne()
{
    m_HUD->setProgress(1.0, true);
    // Waits for the ring's own fill animation plus kOverlaySettle before showing the success mark.
    performAfterDelay(m_HUD->animationDuration() + kOverlaySettle, &CHMMakerViewController::setComplete);
}

void CHMMakerViewController::setComplete()
{
    m_HUD->setStatus("Finished");
    m_HUD->performAction(components::RingProgressAction::Success, true);
    performAfterDelay(kOverlayPause, &CHMMakerViewController::reset);
}

void CHMMakerViewController::reset()
{
    // Hides the overlay and clears the mark and the progress without animation, so the next Save
    // starts from an empty ring.
    m_HUD->hide(true);
    m_HUD->performAction(components::RingProgressAction::None, false);
    m_HUD->setProgress(0.0, false);
}

void CHMMakerViewController::setQuarter()
{
    // A two-step sequence: 0.25 now, then 0.66 after kQuarterPause.
    m_HUD->setProgress(0.25, true);
    performAfterDelay(kQuarterPause, &CHMMakerViewController::setTwoThirds);
}

void CHMMakerViewController::setTwoThirds()
{
    m_HUD->setProgress(0.66, true);
}
