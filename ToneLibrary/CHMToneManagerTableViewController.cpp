/*
 * Drives the ringtone library screen. reloadTableData fills m_fileList from the ringtones folder,
 * minus the registry's built-in names, and the table reads each row from that list by index.
 * Tapping a row opens an audio player and places a progress ring in that row's accessory. A
 * repeating timer then steps the ring. m_currentIndex, m_player, m_progressView and m_updateTimer
 * together describe that play, and deselectRowAndPausePlayer or the player's finish callback winds
 * them down. The swipe's More sheet records its row in m_actionSheetObjIndex, which Edit, the
 * rename alert and Share later resolve through actionSheetObj against the current list.
 */
#include "ToneLibrary/CHMToneManagerTableViewController.h"

#include <unordered_set>

#include <fmt/format.h>

#include "Editor/CHMMakerViewController.h"
#include "Editor/ToneFileName.h"
#include "Editor/ToneLibraryRoute.h"
#include "Media/CHMRingtone.h"
#include "Media/CVMediaItem.h"
#include "platform/components/CircularProgressView.h"
#include "platform/components/SwipeMoreTableViewCell.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Timer.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TextField.h"

namespace {

constexpr const char* kCellIdentifier = "Cell";
constexpr const char* kTitle = "Ringtones";

// The registry's arrays of built-in names, read in this order.
constexpr const char* kRegistryKeys[] = { "classic", "modern" };
constexpr std::string_view kToneExtension = "m4r";

// The ring fills in a hundred ticks of 0.01 over the tone's duration.
constexpr float kProgressStep = 0.01f;
// This divides the duration into the tick interval: a 3 s tone ticks every 0.03 s, and about a
// hundred steps of 0.01 bring the ring from 0 to 1.
constexpr double kTicksPerPlay = 100;

// The sheet of "More" and the rename alert.
constexpr const char* kMoreTitle = "More";
constexpr const char* kEditTitle = "Edit";
constexpr const char* kRenameTitle = "Rename";
constexpr const char* kShareTitle = "Share";
constexpr const char* kCancelTitle = "Cancel";
constexpr const char* kSaveTitle = "Save";
constexpr const char* kRenameAlertTitle = "Enter title & artist";
// These are indices into the alert's two text fields. The second field, whose secure entry
// showRenameAlert turns off, carries the artist.
constexpr long kTitleField = 0;
constexpr long kArtistField = 1;

// Shown by Share when no mail can be sent, or the tone cannot be read to be attached.
constexpr const char* kNoMailTitle = "Cannot Send Mail";
constexpr const char* kNoMailMessage = "Mail is not set up on this device.";
constexpr const char* kUnreadableToneMessage = "The tone \u201c{}\u201d could not be read.";
constexpr const char* kNoMailButton = "OK";

// doVolumeFade: a step of 0.01 every 0.01 s down to 0.1.
constexpr float kFadeStep = 0.01f;
// From full volume 1.0 down to the 0.1 floor takes about ninety steps, so roughly 0.9 s plus timer
// latency.
constexpr double kFadeInterval = 0.01;
constexpr float kFadeFloor = 0.1f;

// The built-in names of the registry: "classic", then "modern"; nothing from a registry that
// is missing or malformed, or from a key that is missing.
std::unordered_set<std::string> builtInToneNames()
{
    std::unordered_set<std::string> names;
    // A missing or unreadable registry yields an empty set, so every matching file in the folder
    // is listed.
    auto registry = ns::propertyListWithContentsOfFile(CHMToneManagerTableViewController::kToneRegistryPath);
    if (!registry)
        return names;
    for (const char* key : kRegistryKeys) {
        // A key that is missing or holds no array is skipped, and so is any entry that is not a
        // string.
        const auto* entries = (*registry)[key].asArray();
        if (!entries)
            continue;
        for (const auto& entry : *entries) {
            if (const auto* name = entry.asString())
                names.insert(*name);
        }
    }
    return names;
}

}

std::shared_ptr<CHMToneManagerTableViewController> CHMToneManagerTableViewController::initWithStyle(ui::TableViewStyle style)
{
    // Built with new because the constructor is protected, which std::make_shared could not reach.
    return std::shared_ptr<CHMToneManagerTableViewController>(new CHMToneManagerTableViewController(style));
}

CHMToneManagerTableViewController::CHMToneManagerTableViewController(ui::TableViewStyle style)
    : TableViewController(style)
{
}

CHMToneManagerTableViewController::~CHMToneManagerTableViewController()
{
    ns::log("-[CHMToneManagerTableViewController dealloc]");
}

void CHMToneManagerTableViewController::registerToneLibraryRoute()
{
    // The lambda builds a fresh screen on each call.
    ToneLibraryRoute::setFactory([] { return initWithStyle(ui::TableViewStylePlain); });
}

// MARK: View life cycle

void CHMToneManagerTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    navigationItem()->setTitle(std::string(kTitle));
}

void CHMToneManagerTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    ui::Application::sharedApplication()->setStatusBarStyle(ui::StatusBarStyleLightContent);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, true);
    // Rebuilding on each appearance picks up tones changed elsewhere, such as by the editor that
    // editTone pushes. The table reload follows because reloadTableData touches only the model.
    reloadTableData();
    if (auto table = tableView())
        table->reloadData();
}

void CHMToneManagerTableViewController::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    // Leaving the screen stops the sound and the ring timer. A player that has already finished is
    // left alone.
    if (m_player && m_player->isPlaying())
        deselectRowAndPausePlayer();
}

// MARK: The list

void CHMToneManagerTableViewController::reloadTableData()
{
    m_fileList.clear();
    const auto builtIns = builtInToneNames();
    const auto& files = ns::FileManager::defaultManager();
    // The walk goes into subfolders and yields paths relative to the folder, such as
    // "Pop/Bell.m4r".
    auto walk = files.enumeratorAtPath(ToneFileName::kRingtonesFolder);
    while (auto relativePath = walk->nextObject()) {
        // The extension comparison is exact and case-sensitive, so "Bell.M4R" is not listed.
        if (ns::pathExtension(*relativePath) != kToneExtension)
            continue;
        // Given the registry's naming, "Bell.m4r" is skipped when the registry holds
        // "system:Bell". A file in a subfolder keeps its folder part, so "Pop/Bell" is looked up
        // as "system:Pop/Bell".
        if (builtIns.contains(fmt::format("system:{}", ns::stringByDeletingPathExtension(*relativePath))))
            continue;
        // A folder (or FIFO, or device) named like a tone is no tone: Delete would take a folder
        // with all it holds, and reading a FIFO waits for ever.
        auto path = ns::stringByAppendingPathComponent(ToneFileName::kRingtonesFolder, *relativePath);
        if (!files.isRegularFileAtPath(path))
            continue;
        // Row order follows the enumerator, so a row index only holds until the next reload.
        m_fileList.push_back(CHMRingtone::initWithFilePath(path));
    }
}

// MARK: Table

long CHMToneManagerTableViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<ui::TableView>&, long)
{
    return static_cast<long>(m_fileList.size());
}

std::shared_ptr<ui::TableViewCell> CHMToneManagerTableViewController::tableViewCellForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
    const ui::IndexPath& indexPath)
{
    // Cells are set up once, with selection highlighting off and this screen as the swipe
    // delegate. Reused cells keep both settings, so only the content is set below.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        auto swipeCell = components::SwipeMoreTableViewCell::initWithStyle(ui::TableViewCellStyleSubtitle, std::string(kCellIdentifier));
        swipeCell->setSelectionStyle(ui::TableViewCellSelectionStyleNone);
        swipeCell->setDelegate(self());
        cell = swipeCell;
    }
    // at() throws on a row past the end of the list. The table must be reloaded whenever
    // m_fileList changes so that its rows match.
    const auto& tone = m_fileList.at(static_cast<std::size_t>(indexPath.row()));
    cell->imageView()->setImage(tone->image());
    cell->textLabel()->setText(tone->title());
    // A tone with no known duration gets an empty subtitle; a duration of 30 shows as "30 s".
    cell->detailTextLabel()->setText(tone->duration() ? fmt::format("{} s", *tone->duration()) : std::string());
    // A reused cell never carries the ring of another row.
    cell->setAccessoryView(nullptr);
    return cell;
}

double CHMToneManagerTableViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<ui::TableView>&, const ui::IndexPath&)
{
    return kRowHeight;
}

bool CHMToneManagerTableViewController::tableViewCanEditRowAtIndexPath(const std::shared_ptr<ui::TableView>&, const ui::IndexPath&)
{
    return true;
}

ui::TableViewCellEditingStyle CHMToneManagerTableViewController::tableViewEditingStyleForRowAtIndexPath(const std::shared_ptr<ui::TableView>&,
    const ui::IndexPath&)
{
    return ui::TableViewCellEditingStyleDelete;
}

std::string CHMToneManagerTableViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>&,
    const ui::IndexPath&)
{
    return "Delete";
}

void CHMToneManagerTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
    ui::TableViewCellEditingStyle editingStyle, const ui::IndexPath& indexPath)
{
    // Guards against a stale index that points past a list that has shrunk since the table drew
    // it.
    if (editingStyle != ui::TableViewCellEditingStyleDelete || indexPath.row() >= static_cast<long>(m_fileList.size()))
        return;
    // rowsBefore lets the outcome be checked after the reload. If exactly one row is gone, only
    // this row animates out; any other count falls back to a full reload.
    const auto rowsBefore = m_fileList.size();
    // The result of the removal is not checked; the reload below shows whether the file went.
    ns::FileManager::defaultManager().removeItemAtPath(m_fileList[static_cast<std::size_t>(indexPath.row())]->path());
    // Any play is stopped, whichever row is deleted, because m_currentIndex is a row number that
    // the delete could shift onto another tone.
    deselectRowAndPausePlayer();
    reloadTableData();
    if (m_fileList.size() + 1 == rowsBefore)
        tableView->deleteRowsAtIndexPaths({ indexPath }, ui::TableViewRowAnimationFade);
    else
        tableView->reloadData(); // the file stayed (or the folder changed beside us)
}

void CHMToneManagerTableViewController::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath)
{
    // The table's own highlight drops at once; the playing row is marked only by its ring.
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Only rows are compared, since the table has a single section.
    if (m_currentIndex && m_currentIndex->row() == indexPath.row()) {
        deselectRowAndPausePlayer();
        return;
    }
    const auto url = ns::URL::fileURLWithPath(m_fileList.at(static_cast<std::size_t>(indexPath.row()))->path());
    // Only a player that is still playing is paused and dropped here, while a finished one is
    // simply replaced below. Its timer keeps running until startProgressView stops it.
    if (m_player && m_player->isPlaying()) {
        m_player->pause();
        m_player = nullptr;
        clearCurrentAccessory();
    }
    // If the file cannot be opened, m_player stays null and nothing plays, yet the row still
    // becomes current and gets a ring.
    m_player = av::AudioPlayer::initWithContentsOfURL(url);
    if (m_player) {
        m_player->setDelegate(self());
        m_player->play();
    }
    m_currentIndex = indexPath;

    // The ring stays in a local until startProgressView runs, because m_progressView alone would
    // not keep it alive when the row's cell is off screen.
    auto ring = components::CircularProgressView::init();
    m_progressView = ring;
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath))
        cell->setAccessoryView(ring);
    ns::log("-[CHMToneManagerTableViewController tableView:didSelectRowAtIndexPath:]");
    startProgressView(ring);
}

// MARK: Swipe button

std::optional<std::string> CHMToneManagerTableViewController::tableViewTitleForSwipeAccessoryButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>&,
    const ui::IndexPath&)
{
    return kMoreTitle;
}

void CHMToneManagerTableViewController::tableViewSwipeAccessoryButtonPushedForRowAtIndexPath(const std::shared_ptr<ui::TableView>&,
    const ui::IndexPath& indexPath)
{
    ns::logf("MORE button pushed in row at: {}", indexPath);
    // The row is recorded rather than the tone. actionSheetObj resolves it against the list when a
    // button is picked, and returns nothing if that row has gone since.
    m_actionSheetObjIndex = indexPath;
    auto sheet = ui::ActionSheet::initWithTitle(std::string(), self(), std::string(kCancelTitle), std::nullopt,
        { kEditTitle, kRenameTitle, kShareTitle });
    sheet->showInView(view());
}

void CHMToneManagerTableViewController::actionSheetDidDismissWithButtonIndex(const std::shared_ptr<ui::ActionSheet>& actionSheet, long buttonIndex)
{
    // Buttons are matched by title, not index, so their order in the sheet can change. Only Cancel
    // clears the chosen row; the actions leave it set for the rename alert and the mail that
    // follow.
    const auto title = actionSheet->buttonTitleAtIndex(buttonIndex);
    if (title == kEditTitle)
        editTone();
    else if (title == kRenameTitle)
        showRenameAlert();
    else if (title == kShareTitle)
        share();
    else if (title == kCancelTitle)
        m_actionSheetObjIndex.reset();
}

// MARK: Playback

void CHMToneManagerTableViewController::audioPlayerDidFinishPlaying(av::AudioPlayer& player, bool)
{
    // Callbacks from a player that has since been replaced are ignored; the match is by address.
    if (&player != m_player.get())
        return;
    // The ring goes but m_player is kept, so a later tap finds it not playing and just replaces
    // it.
    stopUpdateTimer();
    clearCurrentAccessory();
    m_currentIndex.reset();
}

void CHMToneManagerTableViewController::deselectRowAndPausePlayer()
{
    if (m_player)
        m_player->pause();
    stopUpdateTimer();
    // The ring is zeroed as well as taken from its cell, so it starts empty wherever it is still
    // held.
    if (auto ring = progressView())
        ring->setProgress(0, false);
    clearCurrentAccessory();
    m_currentIndex.reset();
}

void CHMToneManagerTableViewController::startProgressView(const std::shared_ptr<components::CircularProgressView>& progressView)
{
    stopUpdateTimer();
    progressView->setProgress(0, false);
    // Without a player the interval is 0 / 100 = 0.
    const double interval = (m_player ? m_player->duration() : 0.0) / kTicksPerPlay;
    // The timer holds the screen as its target. The block fetches the screen back by type and does
    // nothing if that fails.
    m_updateTimer = ns::Timer::scheduledTimerWithTimeInterval(
        interval, self(),
        [](ns::Timer& timer) {
            if (auto screen = timer.targetAs<CHMToneManagerTableViewController>())
                screen->updateProgress(timer);
        },
        {}, true);
}

void CHMToneManagerTableViewController::updateProgress(ns::Timer& timer)
{
    auto ring = progressView();
    if (!ring)
        return;
    const float progress = ring->progress();
    // The timer ends itself once the ring reaches 1, even before the player's finish callback.
    // Float steps of 0.01 may need a tick beyond the hundredth to get there.
    if (progress >= 1.0f) {
        timer.invalidate();
        return;
    }
    // Each tick adds a fixed step rather than reading the player's position, so the ring follows
    // elapsed time only.
    ring->setProgress(progress + kProgressStep, true);
}

void CHMToneManagerTableViewController::doVolumeFade()
{
    if (!m_player)
        return;
    // Each call lowers the volume by one step and schedules the next call. Because the block holds
    // only a weak pointer, a screen that goes away ends the chain.
    if (m_player->volume() > kFadeFloor) {
        m_player->setVolume(m_player->volume() - kFadeStep);
        std::weak_ptr<CHMToneManagerTableViewController> weakSelf = self();
        ns::performAfterDelay(self(), kFadeInterval, [weakSelf] {
            if (auto screen = weakSelf.lock())
                screen->doVolumeFade();
        });
        return;
    }
    // Volume is restored only after stop and rewind, so the next play starts from the beginning at
    // full volume.
    m_player->stop();
    m_player->setCurrentTime(0);
    m_player->prepareToPlay();
    m_player->setVolume(1.0f);
}

std::shared_ptr<ui::TableViewCell> CHMToneManagerTableViewController::currentCell()
{
    auto table = tableView();
    // Returns null when nothing is playing or the view has no table.
    if (!m_currentIndex || !table)
        return nullptr;
    return table->cellForRowAtIndexPath(*m_currentIndex);
}

void CHMToneManagerTableViewController::clearCurrentAccessory()
{
    if (auto cell = currentCell())
        cell->setAccessoryView(nullptr);
}

void CHMToneManagerTableViewController::stopUpdateTimer()
{
    // The invalidated timer object stays in m_updateTimer until the next startProgressView
    // replaces it.
    if (m_updateTimer)
        m_updateTimer->invalidate();
}

// MARK: Tone actions

std::shared_ptr<CHMRingtone> CHMToneManagerTableViewController::actionSheetObj() const
{
    if (!m_actionSheetObjIndex)
        return nullptr;
    const auto row = m_actionSheetObjIndex->row();
    // The row is checked against the current list, which a reload may have shrunk since More was
    // pressed. For example, row 4 of a list now 3 long gives nothing.
    if (row < 0 || row >= static_cast<long>(m_fileList.size()))
        return nullptr;
    return m_fileList[static_cast<std::size_t>(row)];
}

std::optional<ns::URL> CHMToneManagerTableViewController::getActionSheetObjURL() const
{
    auto tone = actionSheetObj();
    if (!tone)
        return std::nullopt;
    return ns::URL::fileURLWithPath(tone->path());
}

std::string CHMToneManagerTableViewController::getActionSheetTrackTitle() const
{
    auto tone = actionSheetObj();
    return tone ? ToneFileName::readBack(tone->title()).title : std::string();
}

std::string CHMToneManagerTableViewController::getActionSheetTrackArtist() const
{
    auto tone = actionSheetObj();
    return tone ? ToneFileName::readBack(tone->title()).artist : std::string();
}

void CHMToneManagerTableViewController::editTone()
{
    auto url = getActionSheetObjURL();
    if (!url)
        return;
    // The editor gets the file URL and the title split back into artist and title. Without a
    // navigation controller, nothing opens.
    auto item = CVMediaItem::init();
    item->setAssetURL(std::move(url));
    item->setAuthor(getActionSheetTrackArtist());
    item->setTitle(getActionSheetTrackTitle());
    auto editor = CHMMakerViewController::initWithMediaItem(std::move(item));
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}

void CHMToneManagerTableViewController::showRenameAlert()
{
    // There is nothing to rename if the chosen row has gone.
    if (!actionSheetObj())
        return;
    auto alert = ui::AlertView::initWithTitle(std::string(kRenameAlertTitle), std::string(), self(), std::string(kCancelTitle), { kSaveTitle });
    // The two-field login style holds title and artist. Secure entry is turned off on the second
    // field so the artist stays readable.
    alert->setAlertViewStyle(ui::AlertViewStyleLoginAndPasswordInput);
    auto titleField = alert->textFieldAtIndex(kTitleField);
    auto artistField = alert->textFieldAtIndex(kArtistField);
    artistField->setSecureTextEntry(false);
    titleField->setPlaceholder("Title");
    titleField->setText(getActionSheetTrackTitle());
    artistField->setPlaceholder("Artist");
    artistField->setText(getActionSheetTrackArtist());
    alert->show();
}

void CHMToneManagerTableViewController::alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex)
{
    // Only Save acts. Cancel leaves the chosen row set.
    if (alertView->buttonTitleAtIndex(buttonIndex) != kSaveTitle)
        return;
    auto titleField = alertView->textFieldAtIndex(kTitleField);
    auto artistField = alertView->textFieldAtIndex(kArtistField);
    // The arguments go in artist-then-title order, as renameChosenTone takes them.
    if (titleField && artistField)
        renameChosenTone(artistField->text(), titleField->text());
}

void CHMToneManagerTableViewController::renameChosenTone(const std::string& artist, const std::string& title)
{
    auto tone = actionSheetObj();
    if (!tone)
        return;
    const auto destination = ToneFileName::filePath(artist, title);
    // The cleaned halves hold no "/"; still, a rename never takes a tone out of the folder.
    if (ns::stringByDeletingLastPathComponent(destination) != ToneFileName::kRingtonesFolder)
        return;
    // A failed move returns early and leaves the list and table untouched. On success both are
    // rebuilt, since the tone's row may change place.
    if (!ns::FileManager::defaultManager().moveItemAtPath(tone->path(), destination))
        return;
    reloadTableData();
    if (auto table = tableView())
        table->reloadData();
}

std::optional<std::string> CHMToneManagerTableViewController::makeNameReady(const std::optional<std::string>& text) const
{
    return ToneFileName::makeNameReady(text);
}

void CHMToneManagerTableViewController::share()
{
    auto tone = actionSheetObj();
    if (!tone)
        return;
    // The alert has no delegate, so dismissing it does nothing further.
    auto cannotSend = [](std::string message) {
        ui::AlertView::initWithTitle(std::string(kNoMailTitle), std::move(message), nullptr, std::string(kNoMailButton))->show();
    };
    // Returning the void call ends share right after the alert is shown.
    if (!mf::MailComposeViewController::canSendMail())
        return cannotSend(kNoMailMessage);
    // A mail without the tone would be sent as if all were well: nothing is composed without it.
    auto content = ns::FileManager::defaultManager().contentsAtPath(tone->path());
    if (!content) {
        ns::logf("Cannot read the tone at {} to attach it", tone->path());
        // The message names the tone by its title, while the log line above carries the full path.
        return cannotSend(fmt::format(kUnreadableToneMessage, tone->title()));
    }
    auto composer = mf::MailComposeViewController::init();
    composer->setSubject(std::string(kShareSubject));
    composer->setMailComposeDelegate(self());
    // The attachment takes the file's own name and the fixed audio/aac type, whatever the file
    // holds.
    composer->addAttachmentData(std::move(*content), std::string(kAttachmentMimeType), ns::lastPathComponent(tone->path()));
    presentViewController(composer, true);
}

void CHMToneManagerTableViewController::mailComposeControllerDidFinishWithResult(const std::shared_ptr<mf::MailComposeViewController>&,
    mf::MailComposeResult, const std::optional<ns::Error>&)
{
    // The result and error are not examined; the composer is dismissed in every case.
    dismissViewControllerAnimated(true);
}
