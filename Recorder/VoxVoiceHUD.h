#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Path.h"
#include "platform/media/AudioRecorder.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

class VoxVoiceHUDDelegate;

namespace ns {
class Object;
class Timer;
}
namespace ui {
class Button;
}

// The recording overlay: a transparent view laid over a whole screen, invisible (alpha 0) until
// a recording starts. Shown, it draws a 270 x 270 point panel centred in itself (a grey-to-black
// radial gradient with a red border), the level line of the last 20 readings scrolling from
// right to left, its title, the image "microphone" and, along the panel's bottom, the "Finish"
// button.
//
// startForFilePath switches the shared audio session to play-and-record and records the audio
// input into the file (AAC, 44.1 kHz, two channels) for at most 20 s, reading the level every
// 0.05 s. The Finish button, or a touch that ends anywhere on the shown overlay, stops the
// recording and, once the recorder has ended the file, reports the file and the time counter to
// the delegate and hides the overlay. When the 20 s run out the recorder stops by itself while
// the overlay stays and keeps counting. A start that fails (session refused, no recorder, a
// file that cannot be prepared, no input, an input that will not start) leaves the overlay shown
// and idle, with a log line or a "Warning" alert; finishing it only hides it. A recording whose
// file could not be ended whole is not reported either: finishing it shows a "Warning" alert.
//
// Main thread only. The level timer holds the overlay until a finish or a cancel invalidates it.
class VoxVoiceHUD : public ui::View,
                    public av::AudioRecorderDelegate {
public:
    static constexpr std::size_t kMeterCount = 40;
    static constexpr double kPanelSize = 270;
    static constexpr double kButtonHeight = 50;
    static constexpr double kTickInterval = 0.05;
    static constexpr double kMaximumDuration = 20.0;

    // An overlay as large as the view's bounds; the caller adds it to that view.
    static std::shared_ptr<VoxVoiceHUD> initWithParentView(const std::shared_ptr<ui::View>& view);
    static std::shared_ptr<VoxVoiceHUD> initWithFrame(const cg::Rect& frame);

    // Shows the overlay and starts recording into the file URL (an existing file is replaced).
    void startForFilePath(const ns::URL& url);
    // Stops the recording, reports it to the delegate, then hides.
    void commitRecording();
    // The Finish button's action.
    void saveTrack();
    // The level timer's action: reads the recorder's level into the line and counts 0.05 s.
    void updateMeters();

    // The level buffer: shifts twice and puts the reading into the two newest slots.
    void addSoundMeterItem(int value);
    void shiftSoundMeterLeft();

    // The cancel path: hides, stops the timer, tells the delegate and stops the recorder.
    void cancelled(const std::shared_ptr<ns::Object>& sender);
    void cancelRecording();

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);
    std::shared_ptr<VoxVoiceHUDDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<VoxVoiceHUDDelegate> delegate) { m_delegate = std::move(delegate); }

    // What the overlay holds (read by tests and by nothing else of the application).
    const std::array<std::int32_t, kMeterCount>& soundMeters() const { return m_soundMeters; }
    const cg::Rect& hudRect() const { return m_hudRect; }
    float recordTime() const { return m_recordTime; }
    const std::string& recorderFilePath() const { return m_recorderFilePath; }
    const ns::Dictionary& recordSetting() const { return m_recordSetting; }
    const std::shared_ptr<av::AudioRecorder>& recorder() const { return m_recorder; }
    const std::shared_ptr<ns::Timer>& timer() const { return m_timer; }
    const std::shared_ptr<ui::Button>& btnFinish() const { return m_btnFinish; }

    // The height of a reading's steps above and below the level axis, in whole points: 70 at
    // 0 dB, 0 at -50 dB, negative (the steps change sides) below that.
    static std::int64_t amplitudeOf(std::int32_t reading);
    // The level line as drawn: two 3-point steps per slot, mirrored about y = 250, from the
    // newest slot on the right to the oldest on the left.
    cg::Path levelPath() const;

    void drawRect(cg::Context& context, const cg::Rect& rect) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    // The recorder has ended the file: a finish waiting for that reports now.
    void audioRecorderDidFinishRecording(av::AudioRecorder& recorder, bool successfully) override;

protected:
    VoxVoiceHUD() = default;
    void initializeWithFrame(const cg::Rect& frame) override;

private:
    // Where the current recording stands.
    struct Recording {
        bool started = false; // the recorder took the input
        std::optional<bool> endedSuccessfully; // what the recorder said when it ended the file
        bool awaitingEnd = false; // finished by the user; the recorder is ending the file
    };

    // Shows the "Warning" alert with one "OK" button and no delegate.
    static void showWarning(const std::string& message);
    // The end of a finish: a whole recording is reported, a failed one warned of; then it hides.
    void reportRecording();

    std::shared_ptr<ui::Button> m_btnFinish;
    ui::ImagePtr m_imgMicrophone;
    std::array<std::int32_t, kMeterCount> m_soundMeters {}; // slot 0 the oldest, 39 the newest
    cg::Rect m_hudRect;
    ns::Dictionary m_recordSetting;
    std::string m_recorderFilePath;
    std::shared_ptr<av::AudioRecorder> m_recorder;
    std::shared_ptr<ns::Timer> m_timer; // holds this overlay as its target until invalidated
    float m_recordTime = 0;
    Recording m_recording;
    std::optional<std::string> m_title;
    std::weak_ptr<VoxVoiceHUDDelegate> m_delegate;
};
