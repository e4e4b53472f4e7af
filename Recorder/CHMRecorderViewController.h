#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Recorder/VoxVoiceHUDDelegate.h"
#include "platform/foundation/URL.h"
#include "platform/services/TrackedViewController.h"
#include "platform/uikit/AlertViewDelegate.h"

namespace ns {
class Object;
}
namespace ui {
class Button;
}

// The voice recorder's screen (laid out by the interface file "CHMRecorderViewController").
// Its record button starts the recording overlay on the one scratch file "MyAudioMemo.m4a" of
// the documents folder; when the user finishes, the screen asks for a title and an artist
// ("Enter title & artist"), moves the recording unchanged into /Library/Ringtones under the tone
// file name and pushes the editor on the new tone with the texts as typed. A tone of that name
// that exists already is left alone, and then nothing opens. Each appearance lays a new overlay
// over the view, and leaving the screen stops a recording under way; the navigation bar shows
// while this screen does, and the screen reports "CHMRecorderViewController" on each appearance.
// A recording that failed opens no naming alert. Main thread only.
class CHMRecorderViewController : public services::TrackedViewController,
                                  public VoxVoiceHUDDelegate,
                                  public ui::AlertViewDelegate {
public:
    static constexpr const char* kScratchFileName = "MyAudioMemo.m4a";

    // The screen with the interface file named after the class.
    static std::shared_ptr<CHMRecorderViewController> init();
    ~CHMRecorderViewController() override;

    // Registers this screen behind the launch screen's recorder button.
    static void registerRecorderRoute();

    std::string className() const override { return "CHMRecorderViewController"; }
    // The screen is as dark as the launch screen: dark text in the status bar would vanish into it.
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyleLightContent; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Stops a recording under way.
    void viewDidDisappear(bool animated) override;

    // The record button's action.
    void didPressRecordButton(const std::shared_ptr<ns::Object>& sender);

    // The overlay's report of a finished recording: asks for the names.
    bool respondsToVoxVoiceHUDVoiceRecordedLength() const override { return true; }
    void VoxVoiceHUDVoiceRecordedLength(const std::shared_ptr<VoxVoiceHUD>& hud, const std::string& path, float length) override;

    // The naming alert and its buttons, told apart by title: "Save" moves the recording into
    // place and opens the editor; "Cancel" leaves it in the scratch file.
    void showRenameAlert();
    void alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex) override;

    // The tone file name rule applied to one half of a name.
    std::optional<std::string> makeNameReady(const std::optional<std::string>& text) const;

    // Outlets of the interface file (held weakly: the view tree owns them).
    std::shared_ptr<ui::Button> recordButton() const { return m_recordButton.lock(); }
    void setRecordButton(const std::weak_ptr<ui::Button>& button) { m_recordButton = button; }
    std::shared_ptr<ui::Button> finishButton() const { return m_finishButton.lock(); }
    void setFinishButton(const std::weak_ptr<ui::Button>& button) { m_finishButton = button; }

    // The scratch file, set when the view loads.
    const std::optional<ns::URL>& outputFileURL() const { return m_outputFileURL; }
    // The overlay of the current appearance.
    const std::shared_ptr<VoxVoiceHUD>& voiceHud() const { return m_voiceHud; }

    void declareBindings(ui::NibBindings& bindings) override;

protected:
    CHMRecorderViewController() = default;

private:
    std::weak_ptr<ui::Button> m_recordButton;
    std::weak_ptr<ui::Button> m_finishButton;
    std::optional<ns::URL> m_outputFileURL;
    std::shared_ptr<VoxVoiceHUD> m_voiceHud;
};
