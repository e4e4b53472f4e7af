/*
 * Drives the voice recorder screen: the record button starts the overlay on the scratch file in
 * the documents folder, the overlay's finish report opens a two-field naming alert, and Save moves
 * the recording into the ringtone folder and pushes the editor on a bare media item for it. The
 * scratch URL is set when the view loads and a fresh overlay is made on each appearance, so
 * recording needs the view loaded and shown; leaving the screen cancels the overlay.
 */
#include "Recorder/CHMRecorderViewController.h"

#include "App/RecorderRoute.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/ToneFileName.h"
#include "Media/CVMediaItem.h"
#include "Recorder/VoxVoiceHUD.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/TextField.h"

namespace {

constexpr const char* kScreenName = "CHMRecorderViewController";

constexpr const char* kRenameTitle = "Enter title & artist";
constexpr const char* kCancelTitle = "Cancel";
constexpr const char* kSaveTitle = "Save";
constexpr const char* kTitlePlaceholder = "Title";
constexpr const char* kArtistPlaceholder = "Artist";
// The login-and-password alert style gives two fields: the login field takes the title and the
// password field, turned to plain text, takes the artist.
constexpr long kTitleField = 0;
constexpr long kArtistField = 1;

std::string fieldText(const ui::AlertView& alert, long index)
{
    auto field = alert.textFieldAtIndex(index);
    // A missing field reads as empty text.
    return field ? field->text() : std::string();
}

}

std::shared_ptr<CHMRecorderViewController> CHMRecorderViewController::init()
{
    return std::shared_ptr<CHMRecorderViewController>(new CHMRecorderViewController());
}

CHMRecorderViewController::~CHMRecorderViewController()
{
    ns::logf("{}", "-[CHMRecorderViewController dealloc]");
}

void CHMRecorderViewController::registerRecorderRoute()
{
    // The factory builds a new screen on every call.
    RecorderRoute::setFactory([] { return init(); });
}

void CHMRecorderViewController::declareBindings(ui::NibBindings& bindings)
{
    services::TrackedViewController::declareBindings(bindings);
    using C = CHMRecorderViewController;
    bindings.outlet("recordButton", &C::setRecordButton)
        .outlet("finishButton", &C::setFinishButton)
        .action("didPressRecordButton", &C::didPressRecordButton);
}

// MARK: View life cycle

void CHMRecorderViewController::viewDidLoad()
{
    services::TrackedViewController::viewDidLoad();
    if (auto button = finishButton())
        button->setEnabled(false);
    const auto& files = ns::FileManager::defaultManager();
    // The false marks the scratch path as a file; this one URL is handed to every recording.
    m_outputFileURL = ns::URL::fileURLWithPath(ns::stringByAppendingPathComponent(files.documentsDirectory(), kScratchFileName), false);
}

void CHMRecorderViewController::viewWillAppear(bool animated)
{
    services::TrackedViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, true);
}

void CHMRecorderViewController::viewDidAppear(bool animated)
{
    setScreenName(std::string(kScreenName));
    services::TrackedViewController::viewDidAppear(animated);

    // The previous appearance's overlay is removed first so only one overlay lies over the view.
    if (m_voiceHud)
        m_voiceHud->removeFromSuperview();
    m_voiceHud = VoxVoiceHUD::initWithParentView(view());
    m_voiceHud->setTitle(std::string());
    // Through this link the overlay's finish report reaches VoxVoiceHUDVoiceRecordedLength.
    m_voiceHud->setDelegate(sharedAs<CHMRecorderViewController>());
    view()->addSubview(m_voiceHud);
}

void CHMRecorderViewController::viewDidDisappear(bool animated)
{
    services::TrackedViewController::viewDidDisappear(animated);
    // Left during a recording: the recording, its level timer and the microphone stop here (the
    // recording stays in the scratch file), or they would run on for the rest of the run.
    if (m_voiceHud)
        m_voiceHud->cancelled(nullptr);
}

// MARK: Recording

void CHMRecorderViewController::didPressRecordButton(const std::shared_ptr<ns::Object>&)
{
    // Before the view loads, or before the first appearance makes an overlay, a press does
    // nothing.
    if (m_voiceHud && m_outputFileURL)
        m_voiceHud->startForFilePath(*m_outputFileURL);
}

void CHMRecorderViewController::VoxVoiceHUDVoiceRecordedLength(const std::shared_ptr<VoxVoiceHUD>&, const std::string& path, float length)
{
    ns::logf("Sound recorded with file {} for {:.2f} seconds", ns::lastPathComponent(path), length);
    showRenameAlert();
}

// MARK: Naming and saving

void CHMRecorderViewController::showRenameAlert()
{
    auto alert = ui::AlertView::initWithTitle(std::string(kRenameTitle), std::string(), sharedAs<CHMRecorderViewController>(),
        std::string(kCancelTitle), { kSaveTitle });
    alert->setAlertViewStyle(ui::AlertViewStyleLoginAndPasswordInput);
    if (auto titleField = alert->textFieldAtIndex(kTitleField))
        titleField->setPlaceholder(kTitlePlaceholder);
    if (auto artistField = alert->textFieldAtIndex(kArtistField)) {
        artistField->setSecureTextEntry(false);
        artistField->setPlaceholder(kArtistPlaceholder);
    }
    alert->show();
}

void CHMRecorderViewController::alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex)
{
    // Buttons are told apart by title, so Cancel or any other button leaves the recording in the
    // scratch file.
    if (alertView->buttonTitleAtIndex(buttonIndex) != kSaveTitle || !m_outputFileURL)
        return;

    const std::string artist = fieldText(*alertView, kArtistField);
    const std::string title = fieldText(*alertView, kTitleField);
    // The ringtone folder URL is marked as a directory; the file name is built from artist then
    // title as typed, without makeNameReady.
    const auto target = ns::URL::fileURLWithPath(ToneFileName::kRingtonesFolder, true)
                            .URLByAppendingPathComponent(ToneFileName::fileName(artist, title));
    // A failed move, such as when a tone of that name exists, returns without opening the editor.
    if (!ns::FileManager::defaultManager().moveItemAtPath(m_outputFileURL->path(), target.path()))
        return;

    // The item is built bare, so it has no asset, generator or metadata; its loaders do nothing,
    // and the editor gets only the URL and the two names.
    auto item = CVMediaItem::init();
    item->setAssetURL(target);
    item->setAuthor(artist);
    item->setTitle(title);
    if (auto navigation = navigationController())
        navigation->pushViewController(CHMMakerViewController::initWithMediaItem(item), true);
}

std::optional<std::string> CHMRecorderViewController::makeNameReady(const std::optional<std::string>& text) const
{
    // Forwards to the shared tone file name rule.
    return ToneFileName::makeNameReady(text);
}
