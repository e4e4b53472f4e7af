/*
 * Drives the recording overlay as a user would. Each test lays it over the home screen's view,
 * starts it on the fixture's scratch path, advances the driver's manual clock so the level timer
 * ticks, and ends it by a tap, commitRecording or cancelled. Readings from the recorder's meter go
 * into a 40-slot buffer, two slots per reading, which levelPath draws as a zigzag about y = 250.
 * The tests check that buffer, the path's points, the delegate's reports, the log, any alert and
 * the file left on disk. Each failure case is arranged before start, because the overlay meets it
 * only while starting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "RecorderFixture.h"
#include "graphics/GraphicsTesting.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioRecorder.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"

namespace {

using graphics_testing::colorNear;

// The overlay laid over the home screen's view, as the recorder screen lays it, reporting to a
// noting delegate.
class VoxVoiceHUDTest : public RecorderFixture {
protected:
    // The overlay goes into the home view after the fixture has put the home screen in the key
    // window, so hit tests and snapshots go through the real view tree; settle lets layout finish
    // before any test looks.
    void SetUp() override
    {
        RecorderFixture::SetUp();
        parent = home->view();
        parent->setBackgroundColor(kParentColor);
        hud = VoxVoiceHUD::initWithParentView(parent);
        hud->setDelegate(delegate);
        parent->addSubview(hud);
        driver->settle();
    }

    // The test's references are released before the fixture's teardown resets the shared audio
    // session and analytics.
    void TearDown() override
    {
        hud = nullptr;
        parent = nullptr;
        RecorderFixture::TearDown();
    }

    // Every start uses the same scratch device path, so a later start writes where the earlier one
    // did.
    void start() { hud->startForFilePath(ns::URL::fileURLWithPath(kScratchPath, false)); }

    // A point of the overlay in the window's coordinates.
    cg::Point inWindow(cg::Point point) const { return hud->convertPointToView(point, nullptr); }

    // Each log line beginning with "meter:" is taken as one tick's reading, so the count stops
    // growing once the timer is stopped.
    std::size_t meterLines() const
    {
        const auto lines = driver->log().lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("meter:"); }));
    }

    // The points of the level path, in order.
    static std::vector<cg::Point> pathPoints(const cg::Path& path)
    {
        // Flattens the path into its points, two per buffer slot; any element other than a move or
        // a line fails the test, since the expected coordinates assume straight segments.
        std::vector<cg::Point> points;
        for (const auto& element : path.elements()) {
            if (auto* move = std::get_if<cg::Path::MoveTo>(&element))
                points.push_back(move->to);
            else if (auto* line = std::get_if<cg::Path::LineTo>(&element))
                points.push_back(line->to);
            else
                ADD_FAILURE() << "the level path holds only straight lines";
        }
        return points;
    }

    // A blue the overlay's own drawing is not expected to produce, so a pixel showing it means the
    // overlay left that spot clear.
    static inline const cg::Color kParentColor = cg::Color::rgba(0.2, 0.4, 0.9);

    std::shared_ptr<ui::View> parent;
    std::shared_ptr<VoxVoiceHUD> hud;
    // Made fresh for each test, so reports and cancellations start empty.
    std::shared_ptr<NotingHUDDelegate> delegate = std::make_shared<NotingHUDDelegate>();
};

TEST_F(VoxVoiceHUDTest, ThePanelIsCentredInTheParentWithTheFinishButtonAlongItsBottom)
{
    struct Case {
        cg::Size parent;
        cg::Rect panel;
        cg::Rect button;
    };
    // The panel is 270 by 270 and centred: for 320 by 568 the margins are (320 − 270) / 2 = 25 and
    // (568 − 270) / 2 = 149, and the 50-point button sits on the panel's bottom edge at 149 + 270
    // − 50 = 369.
    const Case cases[] = {
        { { 320, 568 }, { 25, 149, 270, 270 }, { 25, 369, 270, 50 } },
        { { 320, 480 }, { 25, 105, 270, 270 }, { 25, 325, 270, 50 } },
        // The button's x is the integer part of the margin; the panel's is not rounded.
        { { 375, 667 }, { 52.5, 198.5, 270, 270 }, { 52, 418.5, 270, 50 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{}", c.parent));
        auto view = ui::View::initWithFrame({ { 0, 0 }, c.parent });
        auto overlay = VoxVoiceHUD::initWithParentView(view);
        // The overlay itself fills the whole parent; only the panel inside it is centred.
        EXPECT_EQ(overlay->frame(), view->bounds());
        EXPECT_EQ(overlay->hudRect(), c.panel);
        EXPECT_EQ(overlay->btnFinish()->frame(), c.button);
        EXPECT_EQ(overlay->btnFinish()->superview(), overlay);
    }
}

TEST_F(VoxVoiceHUDTest, ANewOverlayIsClearAndInvisibleWithAnEmptyLevelBuffer)
{
    // A new overlay is hidden by alpha 0 rather than left out of the tree, and redraws whenever
    // its bounds change.
    EXPECT_EQ(hud->alpha(), 0.0);
    EXPECT_FALSE(hud->isOpaque());
    EXPECT_EQ(hud->backgroundColor(), cg::Color::clearColor());
    EXPECT_EQ(hud->contentMode(), ui::ViewContentModeRedraw);
    EXPECT_EQ(hud->btnFinish()->titleForState(ui::ControlStateNormal), "Finish");
    EXPECT_EQ(hud->btnFinish()->buttonType(), ui::ButtonTypeCustom);
    // All 40 slots start at 0, which amplitudeOf turns into the full 70-point swing.
    EXPECT_TRUE(std::all_of(hud->soundMeters().begin(), hud->soundMeters().end(), [](int v) { return v == 0; }));
    EXPECT_FALSE(driver->isVisible(hud));

    // Before any reading the line is the full 70-point zigzag about y = 250.
    const auto points = pathPoints(hud->levelPath());
    // Forty slots, two points each; k / 2 counts slots from the right, so points 0 and 1 are slot
    // 39, odd and 70 above the axis at y 180, and points 2 and 3 are slot 38 at y 320.
    ASSERT_EQ(points.size(), 80u);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::size_t slot = 39 - k / 2;
        EXPECT_EQ(points[k].y, slot % 2 == 0 ? 320 : 180) << k;
    }
}

TEST_F(VoxVoiceHUDTest, EachReadingGivesItsAmplitudeMirroredAboutTheAxis)
{
    struct Case {
        int reading;
        int amplitude;
    };
    // The pairs fit 70 × (reading + 50) / 50 truncated toward zero: −37 gives 18.2, so 18, and −51
    // gives −1.4, so −1; a negative amplitude puts odd slots below the axis and even ones above.
    const Case cases[] = { { 0, 70 }, { -10, 56 }, { -25, 35 }, { -37, 18 }, { -50, 0 }, { -51, -1 }, { -60, -14 } };
    const double x = hud->hudRect().origin.x;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(VoxVoiceHUD::amplitudeOf(c.reading), c.amplitude);

        // Each reading fills the two rightmost slots, so only the first four points need checking;
        // the earlier cases' readings have moved left.
        hud->addSoundMeterItem(c.reading);
        const auto points = pathPoints(hud->levelPath());
        ASSERT_EQ(points.size(), 80u);
        // Slot 39 (odd) above the axis, slot 38 (even) below it, each a 3-point step.
        EXPECT_EQ(points[0], (cg::Point { x + 244, 250.0 - c.amplitude }));
        // x steps back 3 per point from x + 244, so slot s spans x + 244 − 6(39 − s) down to 3
        // less; slot 0 ends at x + 7.
        EXPECT_EQ(points[1], (cg::Point { x + 241, 250.0 - c.amplitude }));
        EXPECT_EQ(points[2], (cg::Point { x + 238, 250.0 + c.amplitude }));
        EXPECT_EQ(points[3], (cg::Point { x + 235, 250.0 + c.amplitude }));
    }
}

TEST_F(VoxVoiceHUDTest, TheBufferHoldsTheLastTwentyReadingsTwiceEachNewestOnTheRight)
{
    for (int reading = 1; reading <= 20; ++reading)
        hud->addSoundMeterItem(-reading);
    // Reading n (1 to 20) lands in slots 2(n − 1) and 2n − 1, so slot i holds −(i / 2 + 1): slots
    // 0 and 1 hold −1, the oldest, and 38 and 39 hold −20.
    std::array<std::int32_t, 40> expected {};
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = -static_cast<std::int32_t>(i / 2 + 1);
    EXPECT_EQ(hud->soundMeters(), expected);

    const double x = hud->hudRect().origin.x;
    const auto points = pathPoints(hud->levelPath());
    ASSERT_EQ(points.size(), 80u);
    // The newest reading's first point and the oldest's last: slot 0 ends at x + 7 and, being
    // even, lies below the axis by amplitudeOf(−1).
    EXPECT_EQ(points.front().x, x + 244);
    EXPECT_EQ(points.back().x, x + 7);
    EXPECT_EQ(points.back().y, 250 + VoxVoiceHUD::amplitudeOf(-1));

    // One more: the oldest reading scrolls out on the left.
    hud->addSoundMeterItem(-21);
    // Adding one reading moves every slot two left, so −1 is gone and −2 now fills slots 0 and 1.
    EXPECT_EQ(hud->soundMeters()[0], -2);
    EXPECT_EQ(hud->soundMeters()[1], -2);
    EXPECT_EQ(hud->soundMeters()[38], -21);
    EXPECT_EQ(hud->soundMeters()[39], -21);

    // A single shift moves each slot one left and leaves the newest in place.
    hud->shiftSoundMeterLeft();
    // Slot 0 takes slot 1's −2, slot 1 takes slot 2's −3, and slot 39 keeps −21, so slots 37 to 39
    // all hold it.
    EXPECT_EQ(hud->soundMeters()[0], -2);
    EXPECT_EQ(hud->soundMeters()[1], -3);
    EXPECT_EQ(hud->soundMeters()[37], -21);
    EXPECT_EQ(hud->soundMeters()[38], -21);
    EXPECT_EQ(hud->soundMeters()[39], -21);
}

TEST_F(VoxVoiceHUDTest, ARecordingShowsTheOverlayAndRecordsTheMicrophoneUntilFinish)
{
    // Starting shows the overlay at once, with no advance of the clock, and switches the shared
    // session to play-and-record.
    start();
    EXPECT_EQ(hud->alpha(), 1.0);
    EXPECT_TRUE(driver->isVisible(hud));
    auto session = av::AudioSession::sharedInstance();
    EXPECT_EQ(session->category(), av::AudioSessionCategoryPlayAndRecord);
    EXPECT_TRUE(session->isActive());
    EXPECT_TRUE(driver->logContains("Recording at: file:///var/mobile/Documents/MyAudioMemo.m4a"));
    EXPECT_EQ(hud->recorderFilePath(), kScratchPath);
    const ns::Dictionary settings {
        { av::AVFormatIDKey, ns::Value(std::int64_t { 0x61616320 }) },
        { av::AVSampleRateKey, ns::Value(44100.0) },
        { av::AVNumberOfChannelsKey, ns::Value(2) },
    };
    // The recorder is made with 44.1 kHz in two channels, which expectAACRecording checks again in
    // the finished file.
    EXPECT_EQ(hud->recordSetting(), settings);
    ASSERT_TRUE(hud->recorder());
    EXPECT_TRUE(hud->recorder()->isRecording());
    EXPECT_TRUE(hud->recorder()->isMeteringEnabled());
    ASSERT_TRUE(hud->timer());
    EXPECT_TRUE(hud->timer()->isValid());
    // The level timer fires every 0.05 s; each tick reads the meter and adds to the time.
    EXPECT_DOUBLE_EQ(hud->timer()->timeInterval(), 0.05);

    driver->advance(3.0);
    // 0.05 s a tick, each sum formed in double and kept as a float.
    const std::size_t ticks = meterLines();
    // About 60 ticks in 3 s; one either way allows for where the manual clock's steps fall against
    // the timer.
    EXPECT_NEAR(static_cast<double>(ticks), 60, 1);
    float expectedTime = 0;
    // Repeats the overlay's sum tick by tick, so the comparison below can be exact rather than
    // against ticks × 0.05.
    for (std::size_t i = 0; i < ticks; ++i)
        expectedTime = static_cast<float>(static_cast<double>(expectedTime) + 0.05);
    EXPECT_EQ(hud->recordTime(), expectedTime);

    // Tapping Finish reports path and time to the delegate, then hides the overlay and stops both
    // timer and recorder.
    ASSERT_TRUE(driver->tap(hud->btnFinish()));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0].path, kScratchPath);
    EXPECT_EQ(delegate->reports[0].length, expectedTime);
    EXPECT_EQ(delegate->reports[0].alphaWhenReported, 1.0); // reported before it hides
    EXPECT_EQ(hud->alpha(), 0.0);
    EXPECT_FALSE(hud->timer()->isValid());
    EXPECT_FALSE(hud->recorder()->isRecording());
    // The tick count taken before finishing must not grow after it, nor after another second.
    EXPECT_EQ(meterLines(), ticks);

    driver->advance(1.0); // nothing ticks any more
    EXPECT_EQ(meterLines(), ticks);
    // The file holds the 3 s the recorder ran, checked to within two AAC frames.
    expectAACRecording(kScratchPath, 3.0);
}

TEST_F(VoxVoiceHUDTest, LevelReadingsAreLoggedAndTruncatedTowardZero)
{
    // A sine of peak p reads 20 log10(p / sqrt 2) dB.
    struct Case {
        double level;
        std::string logged; // the start of the meter lines
        int stored;
    };
    // 0.5 / √2 is 0.354, which reads −9.03 dB; 0.018 / √2 is 0.0127, which reads −37.9 dB and is
    // stored as −37.
    const Case cases[] = {
        { 0.5, "meter:-9.03", -9 },
        { 0.018, "meter:-37.9", -37 }, // -37.9 rounds or floors to -38
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        useMicrophone(c.level);
        start();
        // After a second about 20 ticks have filled all 40 slots; only the right half, the last
        // ten ticks, is checked, so the check does not hang on the exact tick count or the
        // earliest readings.
        driver->advance(1.0);
        EXPECT_TRUE(driver->logContains(c.logged));
        for (std::size_t slot = 20; slot < 40; ++slot)
            EXPECT_EQ(hud->soundMeters()[slot], c.stored) << slot;
        // Finishing ends this case's recording, so the next case starts from a stopped recorder
        // with the new microphone.
        hud->commitRecording();
    }
}

TEST_F(VoxVoiceHUDTest, ALaterStartKeepsTheOldReadingsAndCountsFromZero)
{
    // Half a second gives about ten ticks, filling slots 20 to 39 with −9 and leaving the left
    // half at its initial 0.
    start();
    driver->advance(0.5);
    hud->commitRecording();
    driver->settle();
    const auto first = hud->soundMeters();
    EXPECT_EQ(first[39], -9);
    EXPECT_EQ(first[0], 0);

    useMicrophone(0.018);
    start();
    // The time restarts from zero on each start, while the buffer is not cleared.
    EXPECT_EQ(hud->recordTime(), 0.0f);
    driver->advance(0.1);
    hud->commitRecording();
    driver->settle();
    const auto& second = hud->soundMeters();
    // The tick count is recovered from the elapsed time at 0.05 s a tick; each tick pushed the
    // buffer two slots.
    const auto ticks = static_cast<std::size_t>(std::lround(hud->recordTime() / 0.05f));
    ASSERT_GE(ticks, 1u);
    // The new readings came in on the right and pushed the old ones left.
    for (std::size_t i = 0; i < 40; ++i) {
        // With two ticks, for example, slots 36 to 39 hold −37 and each slot i below them holds
        // what the first run had in slot i + 4.
        if (i >= 40 - 2 * ticks)
            EXPECT_EQ(second[i], -37) << i;
        else
            EXPECT_EQ(second[i], first[i + 2 * ticks]) << i;
    }
    // One report per finished recording, both from commitRecording.
    EXPECT_EQ(delegate->reports.size(), 2u);
}

TEST_F(VoxVoiceHUDTest, AfterTwentySecondsTheRecorderStopsWhileTheOverlayKeepsCounting)
{
    start();
    // The recorder has stopped by 20 s, yet the timer keeps counting toward 25 and the overlay
    // stays up.
    driver->advance(25.0);
    EXPECT_FALSE(hud->recorder()->isRecording());
    EXPECT_EQ(hud->alpha(), 1.0);
    EXPECT_TRUE(hud->timer()->isValid());
    EXPECT_NEAR(hud->recordTime(), 25.0, 0.06);

    // Any point on the shown overlay finishes it; here the panel's centre.
    driver->tapAt(inWindow({ 160, 284 }));
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_NEAR(delegate->reports[0].length, 25.0, 0.06);
    EXPECT_EQ(hud->alpha(), 0.0);
    // The reported time is the overlay's count, about 25 s, while the file holds only the 20 s
    // that were recorded.
    expectAACRecording(kScratchPath, 20.0);
}

TEST_F(VoxVoiceHUDTest, AStartOverAnExistingFileReplacesIt)
{
    // A text file already at the path; after the recording the path must decode as 1 s of AAC.
    ASSERT_TRUE(fixtures::makeTextFile(hostPath(kScratchPath), "an older memo"));
    start();
    driver->advance(1.0);
    hud->commitRecording();
    expectAACRecording(kScratchPath, 1.0);
}

// Each value names one way the start can fail; the test arranges it before calling start.
enum class StartFailure {
    RefusedSession,
    NoRecorder,
    FileNotPrepared,
    NoInput,
    InputWontStart,
};

class VoxVoiceHUDFailedStartTest : public VoxVoiceHUDTest, public ::testing::WithParamInterface<StartFailure> { };

TEST_P(VoxVoiceHUDFailedStartTest, LeavesTheOverlayShownIdleAndFinishingReportsNothing)
{
    // Where the platform gives an error, the expected log line and alert message are built from
    // the same call's error, so their wording is not written into the test.
    const auto url = ns::URL::fileURLWithPath(kScratchPath, false);
    auto errorFields = [](const ns::Error& error) {
        return fmt::format("{} {} {}", error.domain, error.code, ns::describe(ns::Value(error.userInfo)));
    };
    std::string logLine;
    std::optional<std::string> alertMessage; // none: no alert
    bool recorderMade = false;
    switch (GetParam()) {
    case StartFailure::RefusedSession: {
        // The session refuses categories for the rest of the test; the same setCategory call
        // supplies the error the overlay should log, and this case expects no alert.
        av::AudioSession::setRefuseForTesting(true);
        ns::Error error;
        ASSERT_FALSE(av::AudioSession::sharedInstance()->setCategory(av::AudioSessionCategoryPlayAndRecord, &error));
        logLine = "audioSession: " + errorFields(error);
        break;
    }
    case StartFailure::NoRecorder: {
        // Without its folder no recorder can be made; that error is logged and its description
        // becomes the alert's message.
        std::filesystem::remove_all(hostPath("/var/mobile/Documents"));
        ns::Error error; // what the platform's recorder says of a folder that is not there
        ASSERT_FALSE(av::AudioRecorder::initWithURL(url, {}, &error));
        logLine = "recorder: " + errorFields(error);
        alertMessage = error.localizedDescription();
        break;
    }
    case StartFailure::FileNotPrepared:
        // A folder where the file would go: the recorder is made, but cannot create its file.
        ASSERT_TRUE(fixtures::makeTextFile(hostPath(kScratchPath) / "inside", "a folder's content"));
        // Here a recorder is made, so the start is logged before the failure, and the path exists
        // as the folder just created.
        logLine = "Recording at: file:///var/mobile/Documents/MyAudioMemo.m4a";
        alertMessage = "The recording could not be started.";
        recorderMade = true;
        break;
    case StartFailure::NoInput:
        // No input device at all; the alert names the missing hardware.
        useNoMicrophone();
        logLine = "Recording at: file:///var/mobile/Documents/MyAudioMemo.m4a";
        alertMessage = "Audio input hardware not available";
        recorderMade = true;
        break;
    case StartFailure::InputWontStart: {
        // The microphone's file went after the devices were chosen: an input there is none.
        const auto microphone = av::AudioDevices::configuration().inputFile;
        // Removing the tone file after configure leaves an input that is chosen but has nothing to
        // play.
        ASSERT_TRUE(std::filesystem::remove(microphone));
        logLine = "Recording at: file:///var/mobile/Documents/MyAudioMemo.m4a";
        alertMessage = "The recording could not be started.";
        recorderMade = true;
        break;
    }
    }

    start();
    driver->settle();
    // Each failure logs its line exactly once.
    EXPECT_EQ(driver->log().count(logLine), 1u) << logLine;
    // A failed start still leaves the overlay shown at alpha 1 but with no timer, so it waits for
    // a touch.
    EXPECT_EQ(hud->alpha(), 1.0);
    EXPECT_FALSE(hud->timer());
    EXPECT_EQ(static_cast<bool>(hud->recorder()), recorderMade);
    // A recorder that was made has prepared its file (if it could), which holds no audio.
    EXPECT_EQ(exists(kScratchPath), recorderMade);
    if (hud->recorder()) {
        EXPECT_FALSE(hud->recorder()->isRecording());
    }
    if (GetParam() == StartFailure::RefusedSession) {
        // A refused session keeps the default category, and the overlay stops before making any
        // recorder.
        EXPECT_EQ(av::AudioSession::sharedInstance()->category(), av::AudioSessionCategorySoloAmbient);
        EXPECT_FALSE(driver->logContains("Recording at:"));
    }

    auto alert = driver->visibleAlert();
    EXPECT_EQ(static_cast<bool>(alert), alertMessage.has_value());
    if (alert) {
        EXPECT_EQ(alert->title(), "Warning");
        EXPECT_EQ(alert->message(), alertMessage);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        // A single OK button and no delegate, so dismissing the alert does nothing more.
        EXPECT_FALSE(alert->delegate());
        ASSERT_TRUE(driver->chooseAlertButton("OK"));
    }

    driver->advance(1.0); // no level timer: nothing counts
    EXPECT_EQ(hud->recordTime(), 0.0f);
    // Touching the idle overlay hides it, but with nothing recorded there is no report and no
    // second alert.
    EXPECT_EQ(driver->tapAt(inWindow({ 160, 200 })), hud);
    driver->settle();
    EXPECT_TRUE(delegate->reports.empty()) << "nothing was recorded: nothing to name and save";
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_EQ(hud->alpha(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Failures, VoxVoiceHUDFailedStartTest,
    ::testing::Values(StartFailure::RefusedSession, StartFailure::NoRecorder, StartFailure::FileNotPrepared, StartFailure::NoInput,
        StartFailure::InputWontStart),
    [](const ::testing::TestParamInfo<StartFailure>& info) {
        // Gives each instance a readable test name; the fallback covers values outside the enum.
        switch (info.param) {
        case StartFailure::RefusedSession:
            return "RefusedSession";
        case StartFailure::NoRecorder:
            return "NoRecorder";
        case StartFailure::FileNotPrepared:
            return "FileNotPrepared";
        case StartFailure::NoInput:
            return "NoInput";
        case StartFailure::InputWontStart:
            return "InputWontStart";
        }
        return "Unknown";
    });

TEST_F(VoxVoiceHUDTest, ATouchAnywhereOnTheShownOverlayFinishesOnce)
{
    const cg::Point points[] = {
        { 10, 100 }, // outside the panel
        { 160, 284 }, // the panel's centre
        { 160, 394 }, // the Finish button
        { 310, 560 }, // the far corner
    };
    for (const auto point : points) {
        SCOPED_TRACE(fmt::format("{}", point));
        delegate->reports.clear();
        // Each point gets its own start, since each finish hides the overlay and stops the
        // recorder.
        start();
        driver->advance(0.5);
        const auto touched = driver->tapAt(inWindow(point));
        ASSERT_TRUE(touched);
        // A tap on the button may land on a view inside it rather than on the button itself.
        EXPECT_TRUE(touched == hud || touched->isDescendantOfView(hud->btnFinish().get()));
        EXPECT_EQ(delegate->reports.size(), 1u);
        EXPECT_EQ(hud->alpha(), 0.0);
        EXPECT_FALSE(hud->recorder()->isRecording());
    }
}

TEST_F(VoxVoiceHUDTest, TheHiddenOverlayLetsTouchesThroughToTheScreenBeneath)
{
    // A button over the panel's centre, placed below the overlay in the same parent.
    auto beneath = ui::Button::buttonWithType(ui::ButtonTypeSystem);
    beneath->setFrame({ 110, 260, 100, 48 });
    int presses = 0;
    beneath->addAction([&](const std::shared_ptr<ns::Object>&) { ++presses; }, ui::ControlEventTouchUpInside);
    parent->insertSubviewBelowSubview(beneath, hud);
    driver->settle();

    // At alpha 0 the overlay takes no touch, so the button beneath fires.
    EXPECT_EQ(driver->tapAt(inWindow({ 160, 284 })), beneath);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(delegate->reports.empty());

    // Shown, the overlay covers the button.
    start();
    // Shown, the overlay takes the touch and finishes, so the button is not pressed.
    EXPECT_EQ(driver->tapAt(inWindow({ 160, 284 })), hud);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(delegate->reports.size(), 1u);

    // Hidden again after the finish.
    EXPECT_EQ(driver->tapAt(inWindow({ 160, 284 })), beneath);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(delegate->reports.size(), 1u);
}

TEST_F(VoxVoiceHUDTest, ADelegateIsAskedBeforeEachReport)
{
    // The delegate says it does not respond, so neither the report nor the cancellation call is
    // made; finishing and cancelling still hide the overlay.
    delegate->answers = false;
    start();
    driver->advance(0.5);
    hud->commitRecording();
    driver->settle();
    hud->cancelled(nullptr);
    EXPECT_TRUE(delegate->reports.empty());
    EXPECT_EQ(delegate->cancellations, 0);
    EXPECT_EQ(hud->alpha(), 0.0);

    // Without a delegate the overlay finishes all the same.
    hud->setDelegate({});
    // With an empty delegate the start and finish run all the same.
    start();
    driver->advance(0.5);
    hud->commitRecording();
    driver->settle();
    EXPECT_EQ(hud->alpha(), 0.0);
    EXPECT_FALSE(hud->recorder()->isRecording());
}

TEST_F(VoxVoiceHUDTest, CancellingHidesStopsAndTellsTheDelegateWithoutAReport)
{
    start();
    driver->advance(0.5);
    // Ticks so far; cancelling must freeze this count.
    const auto ticks = meterLines();
    hud->cancelled(nullptr);
    EXPECT_EQ(delegate->cancellations, 1);
    EXPECT_TRUE(delegate->reports.empty());
    EXPECT_EQ(hud->alpha(), 0.0);
    EXPECT_FALSE(hud->timer()->isValid());
    EXPECT_FALSE(hud->recorder()->isRecording());
    driver->advance(0.5);
    EXPECT_EQ(meterLines(), ticks);
}

TEST_F(VoxVoiceHUDTest, ARecordingThatCouldNotBeEndedWholeIsNotReported)
{
    start();
    driver->advance(1.0);
    // In the way of the file that the recorder writes as it ends the recording.
    std::filesystem::create_directories(hostPath(std::string(kScratchPath) + ".partial"));
    // Ending fails because the directory is in the way; the delegate gets no report and a warning
    // alert shows, yet the overlay still hides and stops.
    ASSERT_TRUE(driver->tap(hud->btnFinish()));
    EXPECT_TRUE(delegate->reports.empty());
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Warning");
    EXPECT_EQ(alert->message(), "The recording could not be finished.");
    EXPECT_EQ(hud->alpha(), 0.0);
    EXPECT_FALSE(hud->recorder()->isRecording());
    ASSERT_TRUE(driver->chooseAlertButton("OK"));

    // A finish is a finish: a second touch or a late word from the recorder reports nothing more.
    hud->commitRecording();
    // Another second lets any late completion arrive; it must neither report nor alert again.
    driver->advance(1.0);
    EXPECT_TRUE(delegate->reports.empty());
    EXPECT_FALSE(driver->visibleAlert());
}

TEST_F(VoxVoiceHUDTest, ASnapshotDuringARecordingShowsThePanelBorderLevelLineAndTitle)
{
    // The title is set before the hidden snapshot, which must still show the parent's blue inside
    // the panel area, so nothing is drawn at alpha 0.
    hud->setTitle("Voice memo");
    const auto hidden = window->snapshot(1.0);
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(colorNear(hidden->colorAtPoint(inWindow({ 160, 160 })), kParentColor));

    start();
    driver->advance(3.0);
    // Also writes the image under the fixture's root, for a person to look at.
    ASSERT_TRUE(driver->snapshot(root() / "recording-overlay.png"));
    const auto image = window->snapshot(1.0);
    ASSERT_TRUE(image);
    auto at = [&](double x, double y) { return image->colorAtPoint(inWindow({ x, y })); };
    auto brightness = [](const cg::Color& c) { return (c.redComponent() + c.greenComponent() + c.blueComponent()) / 3; };
    const double left = hud->hudRect().origin.x; // 25

    // Outside the panel the overlay is clear.
    EXPECT_TRUE(colorNear(at(10, 100), kParentColor));
    // The gradient: grey near its start circle (above the panel's top), darker towards the
    // bottom corners.
    const auto top = at(160, 155);
    // A mid grey: red near 0.54, with green equal to it within 0.02.
    EXPECT_NEAR(top.redComponent(), 0.54, 0.04);
    EXPECT_NEAR(top.redComponent(), top.greenComponent(), 0.02);
    EXPECT_LT(brightness(at(left + 8, 400)), brightness(top) - 0.2);
    // The red border on the panel's edge.
    const auto border = at(left, 300);
    EXPECT_GT(border.redComponent(), 0.6);
    EXPECT_LT(border.greenComponent(), 0.2);
    EXPECT_LT(border.blueComponent(), 0.2);
    // The level line: readings of -9 dB swing 57 points each way, so the line runs along
    // y = 193 and y = 307 and not beyond (the left columns, clear of the title and microphone).
    EXPECT_GT(brightness(at(left + 14.5, 193)), brightness(at(left + 14.5, 186)) + 0.15);
    // Reading −9 gives 70 × 41 / 50 = 57.4, so 57; slot 1, odd and above the axis, spans x + 13 to
    // x + 16, and slot 0, even and below, spans x + 7 to x + 10, hence these two columns, each
    // compared with a point 7 farther out.
    EXPECT_GT(brightness(at(left + 8.5, 307)), brightness(at(left + 8.5, 314)) + 0.15);
    // The separator above the Finish button.
    EXPECT_GT(brightness(at(left + 20, 369)), brightness(at(left + 20, 362)) + 0.15);
    // The title in white in the panel's top part.
    EXPECT_GT(graphics_testing::countPixels(*image, hud->convertRectToView({ 60, 174, 200, 50 }, nullptr),
                  [](const cg::Color& c) { return c.redComponent() > 0.95 && c.greenComponent() > 0.95 && c.blueComponent() > 0.95; }),
        50);
    // Stops the recording so the test ends with the recorder idle.
    hud->commitRecording();
}

}
