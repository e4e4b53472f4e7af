/*
 * Implements the recording overlay. Creation lays out a centred panel and its Finish button.
 * startForFilePath prepares the shared audio session and a recorder, then schedules a repeating
 * timer. Each tick reads the recorder's average power into a 40-slot level buffer, which drawRect
 * turns into a mirrored step line. A finish runs commitRecording, which stops the recorder and
 * waits for audioRecorderDidFinishRecording before reportRecording tells the delegate and hides
 * the overlay; m_recording is the state those three share. The cancel path clears that state
 * before stopping the recorder, so the recorder's later callback is ignored.
 */
#include "Recorder/VoxVoiceHUD.h"

#include <cstdlib>
#include <utility>

#include "Recorder/VoxVoiceHUDDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioSession.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Button.h"

namespace {

constexpr double kCornerRadius = 10;
constexpr double kLineWidth = 3;
constexpr double kSampleRate = 44100.0;
constexpr int kChannels = 2;

// The panel's gradient runs between two circles at fixed heights of the overlay.
constexpr double kGradientStartY = 120;
constexpr double kGradientStartRadius = 10;
constexpr double kGradientEndY = 195;
constexpr double kGradientEndRadius = 215;

// The level line: its axis is a fixed height of the overlay; a reading of 0 dB swings 70 points
// either way, one of -50 dB lies on the axis.
constexpr double kLevelAxisY = 250;
constexpr std::int64_t kSilentReading = 50;
constexpr std::int64_t kFullSwing = 70;
// Each slot is 6 points wide and its step covers only 7 to 10 points past the slot's start, so
// slot i spans x + 6i + 7 to x + 6i + 10 and levelPath bridges the 3-point gap to the next slot.
constexpr double kSlotWidth = 6;
constexpr double kStepRight = 10;
constexpr double kStepLeft = 7;

constexpr double kTitleInset = 25;
constexpr double kTitleFontSize = 42;

constexpr const char* kFinishKey = "Finish";
constexpr const char* kMicrophoneImage = "microphone";
constexpr const char* kWarningTitle = "Warning";
constexpr const char* kOKTitle = "OK";
constexpr const char* kNoInputMessage = "Audio input hardware not available";
constexpr const char* kNotStartedMessage = "The recording could not be started.";
constexpr const char* kNotFinishedMessage = "The recording could not be finished.";

const cg::Color kGradientStartColor = cg::Color::rgba(0.5827, 0.5827, 0.5827, 1.0);
const cg::Color kGradientEndColor = cg::Color::rgba(0, 0, 0, 0.8);
const cg::Color kBorderColor = cg::Color::rgba(0.886, 0, 0, 0.8);
const cg::Color kLineColor = cg::Color::rgba(1, 1, 1, 0.4);
const cg::Color kTitleColor = cg::Color::rgba(1, 1, 1, 1);

// "<domain> <code> <user info>", as the failure lines of the start print an error.
std::string errorFields(const ns::Error& error)
{
    return fmt::format("{} {} {}", error.domain, error.code, ns::describe(ns::Value(error.userInfo)));
}

}

// MARK: Creation

std::shared_ptr<VoxVoiceHUD> VoxVoiceHUD::initWithParentView(const std::shared_ptr<ui::View>& view)
{
    return initWithFrame(view->bounds());
}

std::shared_ptr<VoxVoiceHUD> VoxVoiceHUD::initWithFrame(const cg::Rect& frame)
{
    // The overlay is owned by a shared_ptr before initializeWithFrame runs, because that step
    // hands sharedAs<VoxVoiceHUD>() to the Finish button as its target.
    auto hud = std::shared_ptr<VoxVoiceHUD>(new VoxVoiceHUD());
    hud->initializeWithFrame(frame);
    return hud;
}

void VoxVoiceHUD::initializeWithFrame(const cg::Rect& frame)
{
    ui::View::initializeWithFrame(frame);
    setContentMode(ui::ViewContentModeRedraw);
    setOpaque(false);
    setBackgroundColor(cg::Color::clearColor());
    // Hidden until startForFilePath sets alpha 1; reportRecording and cancelled set it back to 0.
    setAlpha(0.0);

    const cg::Point c = center();
    // The panel is 270 x 270 points centred on center(): with a 320 x 568 frame at the origin it
    // spans x 25..295 and y 149..419.
    m_hudRect = { c.x - kPanelSize / 2, c.y - kPanelSize / 2, kPanelSize, kPanelSize };

    m_btnFinish = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    // Truncated to whole points: a 320-point-wide frame gives 25, a 375-point one gives 52 (52.5
    // truncated).
    const double buttonX = static_cast<int>((this->frame().size.width - kPanelSize) * 0.5);
    // The button fills the panel's bottom 50 points, so its top edge is the panel's y + 220, where
    // drawRect strokes the separator.
    m_btnFinish->setFrame({ buttonX, m_hudRect.origin.y + kPanelSize - kButtonHeight, kPanelSize, kButtonHeight });
    m_btnFinish->setTitle(ns::localizedString(kFinishKey), ui::ControlStateNormal);
    m_btnFinish->addTarget(sharedAs<VoxVoiceHUD>(), &VoxVoiceHUD::saveTrack, ui::ControlEventTouchUpInside);
    addSubview(m_btnFinish);

    m_imgMicrophone = cg::Image::imageNamed(kMicrophoneImage);
    // Every slot starts at reading 0, which amplitudeOf maps to the full 70-point swing, so the
    // line is drawn at full height until readings replace those slots.
    m_soundMeters.fill(0);
}

void VoxVoiceHUD::setTitle(std::optional<std::string> title)
{
    m_title = std::move(title);
    setNeedsDisplay();
}

// MARK: Recording

void VoxVoiceHUD::startForFilePath(const ns::URL& url)
{
    // Clearing the state first means a finish after a failed start only hides the overlay, and
    // audioRecorderDidFinishRecording drops a late end from the previous recorder.
    m_recording = Recording {};
    m_recordTime = 0;
    m_recorderFilePath = url.path();
    // Shown before any step that can fail, so every failure below leaves the overlay visible with
    // started still false.
    setAlpha(1.0);
    setNeedsDisplay();

    auto session = av::AudioSession::sharedInstance();
    ns::Error sessionError;
    // A refused category ends the start with a log line only, no alert, and the session is not
    // activated.
    if (!session->setCategory(av::AudioSessionCategoryPlayAndRecord, &sessionError)) {
        ns::logf("audioSession: {}", errorFields(sessionError));
        return;
    }
    session->setActive(true);

    m_recordSetting = {
        { av::AVFormatIDKey, ns::Value(av::kAudioFormatMPEG4AAC) },
        { av::AVSampleRateKey, ns::Value(static_cast<float>(kSampleRate)) },
        { av::AVNumberOfChannelsKey, ns::Value(kChannels) },
    };

    ns::logf("Recording at: {}", url.absoluteString());

    const auto& files = ns::FileManager::defaultManager();
    if (files.contentsAtPath(m_recorderFilePath))
        files.removeItemAtPath(m_recorderFilePath);

    ns::Error recorderError;
    m_recorder = av::AudioRecorder::initWithURL(url, m_recordSetting, &recorderError);
    if (!m_recorder) {
        ns::logf("recorder: {}", errorFields(recorderError));
        showWarning(recorderError.localizedDescription());
        return;
    }

    m_recorder->setDelegate(sharedAs<VoxVoiceHUD>());
    const bool prepared = m_recorder->prepareToRecord();
    m_recorder->setMeteringEnabled(true);
    if (!prepared) {
        showWarning(kNotStartedMessage);
        return;
    }

    if (!session->isInputAvailable()) {
        showWarning(kNoInputMessage);
        return;
    }

    // recordForDuration makes the recorder stop by itself after 20 s; it then reports through
    // audioRecorderDidFinishRecording while the timer keeps ticking.
    if (!m_recorder->recordForDuration(kMaximumDuration)) {
        showWarning(kNotStartedMessage);
        return;
    }
    // started is set only once recording is under way; commitRecording and reportRecording use it
    // to tell a recording from a failed start.
    m_recording.started = true;
    // Repeats every 0.05 s with this overlay as its target, so it runs until commitRecording or
    // cancelled invalidates it.
    m_timer = ns::Timer::scheduledTimerWithTimeInterval(
        kTickInterval, sharedAs<VoxVoiceHUD>(), [](ns::Timer& timer) { timer.targetAs<VoxVoiceHUD>()->updateMeters(); }, {}, true);
}

void VoxVoiceHUD::updateMeters()
{
    // Without a recorder there is nothing to measure: the reading is 0, as a message to none gives.
    float level = 0;
    if (m_recorder) {
        m_recorder->updateMeters();
        // Channel 0's average power in decibels; the int cast below truncates it toward zero, so
        // -12.7 becomes -12.
        level = m_recorder->averagePowerForChannel(0);
    }
    ns::logf("meter:{:5f}", level);
    // The counter adds the interval per tick instead of asking the recorder, so 20 ticks make
    // about 1.0 s, and it keeps growing past the 20 s limit while the timer runs.
    m_recordTime = static_cast<float>(static_cast<double>(m_recordTime) + kTickInterval);
    addSoundMeterItem(static_cast<int>(level));
}

void VoxVoiceHUD::commitRecording()
{
    auto self = sharedAs<VoxVoiceHUD>(); // the timer may hold the last reference
    // A second finish while the recorder is still ending the file is dropped, so only one report
    // follows.
    if (m_recording.awaitingEnd)
        return; // finished once already; the recorder is ending the file
    if (m_timer)
        m_timer->invalidate();
    // endedSuccessfully stays empty until the recorder ends the file. If the 20 s limit has
    // already ended it, the finish reports at once without stopping anything; after a failed start
    // (started false) it only hides.
    if (m_recording.started && !m_recording.endedSuccessfully) {
        // Whether the file is whole is known once the recorder has ended it: it says so next.
        m_recording.awaitingEnd = true;
        m_recorder->stop();
        return;
    }
    reportRecording();
}

void VoxVoiceHUD::audioRecorderDidFinishRecording(av::AudioRecorder& recorder, bool successfully)
{
    // cancelRecording clears started before it stops the recorder, so a cancelled recording's end
    // arrives here and is dropped.
    if (&recorder != m_recorder.get() || !m_recording.started)
        return; // an earlier recording, or one that was cancelled
    // Stored even when no finish is waiting, for example when the 20 s limit ends the file, so a
    // later commitRecording can report without stopping.
    m_recording.endedSuccessfully = successfully;
    if (m_recording.awaitingEnd)
        reportRecording();
}

void VoxVoiceHUD::reportRecording()
{
    auto self = sharedAs<VoxVoiceHUD>();
    // The state is taken and reset in one step; endedSuccessfully == true below holds only when
    // the optional has a value and that value is true.
    const Recording recording = std::exchange(m_recording, Recording {});
    // Only a whole recording is reported: one that never started or did not end well is no tone.
    if (recording.started && recording.endedSuccessfully == true) {
        // The delegate is held weakly; if it is gone, or answers no to
        // respondsToVoxVoiceHUDVoiceRecordedLength, a whole recording goes unreported without any
        // alert.
        if (auto delegate = m_delegate.lock(); delegate && delegate->respondsToVoxVoiceHUDVoiceRecordedLength())
            delegate->VoxVoiceHUDVoiceRecordedLength(self, m_recorderFilePath, m_recordTime);
    } else if (recording.started) {
        // A recording that started but ended with successfully false.
        showWarning(kNotFinishedMessage);
    }
    setAlpha(0.0);
    setNeedsDisplay();
}

void VoxVoiceHUD::saveTrack()
{
    commitRecording();
}

void VoxVoiceHUD::touchesEnded(const ui::TouchSet&, const ui::Event&)
{
    // The Finish button and a touch ending anywhere on the overlay both finish through
    // commitRecording.
    commitRecording();
}

void VoxVoiceHUD::cancelled(const std::shared_ptr<ns::Object>&)
{
    auto self = sharedAs<VoxVoiceHUD>(); // the timer may hold the last reference
    setAlpha(0.0);
    setNeedsDisplay();
    if (m_timer)
        m_timer->invalidate();
    // cancelRecording on its own neither hides the overlay nor stops the timer; only this path
    // does both.
    cancelRecording();
}

void VoxVoiceHUD::cancelRecording()
{
    auto self = sharedAs<VoxVoiceHUD>();
    // Cleared before stop() so the recorder's end callback finds started false and is ignored; a
    // finish that was waiting for that end is abandoned too.
    m_recording = Recording {};
    // The delegate hears of the cancel before the recorder is stopped.
    if (auto delegate = m_delegate.lock(); delegate && delegate->respondsToVoiceRecordCancelledByUser())
        delegate->voiceRecordCancelledByUser(self);
    if (m_recorder)
        m_recorder->stop();
}

void VoxVoiceHUD::showWarning(const std::string& message)
{
    ui::AlertView::initWithTitle(std::string(kWarningTitle), message, nullptr, std::string(kOKTitle))->show();
}

// MARK: Level buffer

void VoxVoiceHUD::shiftSoundMeterLeft()
{
    // Moves slots 1..39 down by one; slot 0's value is lost and slot 39 keeps its old value until
    // overwritten.
    for (std::size_t i = 0; i + 1 < kMeterCount; ++i)
        m_soundMeters[i] = m_soundMeters[i + 1];
}

void VoxVoiceHUD::addSoundMeterItem(int value)
{
    // Two shifts and two writes give each reading an even-odd pair of slots, so the 40 slots hold
    // the last 20 readings. After a reading of -10, slots 38 and 39 are -10 and the previous pair
    // sits at 36 and 37.
    shiftSoundMeterLeft();
    shiftSoundMeterLeft();
    m_soundMeters[kMeterCount - 2] = value;
    m_soundMeters[kMeterCount - 1] = value;
    setNeedsDisplay();
}

// The reading is widened before abs, so even the lowest 32-bit value has a representable
// magnitude. For -23: (50 - 23) * 70 = 1890, and 1890 / 50 gives 37; for -60: -10 * 70 / 50 gives
// -14.
std::int64_t VoxVoiceHUD::amplitudeOf(std::int32_t reading)
{
    // Whole points: the product first, then a division that truncates toward zero.
    return (kSilentReading - std::abs(static_cast<std::int64_t>(reading))) * kFullSwing / kSilentReading;
}

// MARK: Drawing

cg::Path VoxVoiceHUD::levelPath() const
{
    const double x = m_hudRect.origin.x;
    // Even slots step below the axis (larger y) and odd slots above it, so each reading's pair
    // draws one step on each side: amplitude 56 puts slot 38 at y 306 and slot 39 at y 194.
    auto stepY = [this](std::size_t i) {
        const auto amplitude = static_cast<double>(amplitudeOf(m_soundMeters[i]));
        return i % 2 == 0 ? kLevelAxisY + amplitude : kLevelAxisY - amplitude;
    };
    // Slot 39 spans x + 244 back to x + 241, and slot 0 spans x + 10 back to x + 7.
    auto rightX = [x](std::size_t i) { return x + kSlotWidth * static_cast<double>(i) + kStepRight; };
    auto leftX = [x](std::size_t i) { return x + kSlotWidth * static_cast<double>(i) + kStepLeft; };

    cg::Path path;
    const std::size_t newest = kMeterCount - 1;
    // Starting at the newest slot's right end lets the whole line run leftward as one continuous
    // path.
    path.moveTo({ rightX(newest), stepY(newest) });
    path.lineTo({ leftX(newest), stepY(newest) });
    // i-- > 0 visits 38 down to 0 and stops before the unsigned index could wrap.
    for (std::size_t i = newest; i-- > 0;) {
        path.lineTo({ rightX(i), stepY(i) });
        path.lineTo({ leftX(i), stepY(i) });
    }
    return path;
}

void VoxVoiceHUD::drawRect(cg::Context& context, const cg::Rect&)
{
    const double x = m_hudRect.origin.x;
    const double y = m_hudRect.origin.y;

    // The panel: the gradient inside the rounded rectangle, extended past both circles.
    cg::Path panel;
    panel.addRoundedRect(m_hudRect, kCornerRadius);
    {
        // The clip is set inside this block's saved scope, so the border and everything after it
        // are drawn outside that clip.
        auto clipScope = context.saveScope();
        context.clipToPath(panel);
        const cg::Gradient gradient({ kGradientStartColor, kGradientEndColor }, { 0.0, 1.0 });
        // Both centres sit on the panel's vertical mid-line. With drawsBeforeStart and
        // drawsAfterEnd, the start colour also fills inside the small circle and the end colour
        // beyond the large one, so the whole clipped panel is painted.
        context.drawRadialGradient(gradient, { x + kPanelSize / 2, kGradientStartY }, kGradientStartRadius,
            { x + kPanelSize / 2, kGradientEndY }, kGradientEndRadius, { .drawsBeforeStart = true, .drawsAfterEnd = true });
    }

    // The border.
    context.setLineWidth(kLineWidth);
    context.setStrokeColor(kBorderColor);
    context.strokeRoundedRect(m_hudRect, kCornerRadius);

    // The level line.
    context.setLineJoin(cg::LineJoin::Round);
    context.setStrokeColor(kLineColor);
    context.beginPath();
    context.addPath(levelPath());
    context.strokePath();

    // The title.
    if (m_title) {
        context.setFillColor(kTitleColor);
        const cg::TextStyle style { cg::Font::systemFontOfSize(kTitleFontSize), cg::LineBreakMode::WordWrap, cg::TextAlignment::Center, 0 };
        // The text box is the panel shrunk by 25 points at top and bottom at full width, so a
        // title wraps within 270 points.
        context.drawText(*m_title, m_hudRect.insetBy(0, kTitleInset), style);
    }

    // The microphone, centred on the panel.
    if (m_imgMicrophone) {
        const cg::Size size = m_imgMicrophone->size();
        // Centred by subtracting half the image's size: a 60 x 80 image lands at x + 105, y + 95.
        context.drawImageAtPoint(*m_imgMicrophone, { x + kPanelSize / 2 - size.width / 2, y + kPanelSize / 2 - size.height / 2 });
    }

    // The separator along the Finish button's top edge.
    const double separatorY = y + kPanelSize - kButtonHeight;
    // The separator reuses the 3-point line width set for the border.
    context.setStrokeColor(kLineColor);
    context.beginPath();
    context.moveToPoint({ x, separatorY });
    context.addLineToPoint({ x + kPanelSize, separatorY });
    context.strokePath();
}
