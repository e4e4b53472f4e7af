#include <gtest/gtest.h>

#include <algorithm>

#include "Editor/CHMMakerViewController.h"
#include "Media/CVMediaItem.h"
#include "RecorderFixture.h"
#include "app/AppFixture.h"
#include "platform/foundation/Timer.h"
#include "platform/services/Hit.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/TextField.h"

namespace {

constexpr const char* kToneFolder = "/Library/Ringtones";

class CHMRecorderViewControllerTest : public RecorderFixture {
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        recorder = pushRecorder();
    }

    void TearDown() override
    {
        recorder = nullptr;
        RecorderFixture::TearDown();
    }

    // Record button, `seconds` of recording, then a touch on the overlay.
    void record(double seconds)
    {
        ASSERT_TRUE(driver->tap(recorder->recordButton()));
        ASSERT_TRUE(driver->isVisible(recorder->voiceHud()));
        driver->advance(seconds);
        ASSERT_EQ(driver->tapAt(recorder->voiceHud()->convertPointToView({ 160, 284 }, nullptr)), recorder->voiceHud());
    }

    // The naming alert's fields filled in and a button chosen.
    void name(std::string_view title, std::string_view artist, std::string_view button)
    {
        ASSERT_TRUE(driver->visibleAlert());
        ASSERT_TRUE(driver->fillAlertField(0, title));
        ASSERT_TRUE(driver->fillAlertField(1, artist));
        ASSERT_TRUE(driver->chooseAlertButton(button));
        driver->advance(kTransition);
    }

    static std::string tonePath(std::string_view fileName) { return fmt::format("{}/{}", kToneFolder, fileName); }

    std::size_t overlaysInView() const
    {
        const auto& subviews = recorder->view()->subviews();
        return static_cast<std::size_t>(std::count_if(subviews.begin(), subviews.end(),
            [](const auto& view) { return std::dynamic_pointer_cast<VoxVoiceHUD>(view) != nullptr; }));
    }

    static std::vector<std::string> screenViews()
    {
        services::Analytics::sharedInstance().dispatch();
        std::vector<std::string> names;
        for (const auto& hit : services::Analytics::dispatchedHits()) {
            if (hit.parameter(services::kHitType) == services::kHitTypeScreenView)
                names.push_back(hit.parameter(services::kScreenName).value_or("(none)"));
        }
        return names;
    }

    std::shared_ptr<CHMRecorderViewController> recorder;
};

TEST_F(CHMRecorderViewControllerTest, TheScreenShowsItsBarAndAHiddenOverlayOverItsView)
{
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(screenViews(), std::vector<std::string> { "CHMRecorderViewController" });
    ASSERT_TRUE(recorder->recordButton());
    ASSERT_TRUE(recorder->finishButton());
    EXPECT_FALSE(recorder->finishButton()->isEnabled());
    EXPECT_EQ(recorder->outputFileURL(), ns::URL::fileURLWithPath(kScratchPath, false));

    auto hud = recorder->voiceHud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(recorder->view()->subviews().back(), hud);
    EXPECT_EQ(hud->frame(), recorder->view()->bounds());
    EXPECT_EQ(hud->title(), "");
    EXPECT_EQ(hud->delegate(), recorder);
    EXPECT_FALSE(driver->isVisible(hud));
    EXPECT_EQ(window->statusBarStyle(), ui::StatusBarStyleLightContent) << "light text on the dark screen";
}

TEST_F(CHMRecorderViewControllerTest, ASavedRecordingBecomesAToneAndOpensInTheEditorWithTheTextsAsTyped)
{
    record(3.0);
    EXPECT_FALSE(driver->isVisible(recorder->voiceHud()));
    EXPECT_TRUE(driver->logContains("Sound recorded with file MyAudioMemo.m4a for 3.00 seconds"));

    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Enter title & artist");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->delegate(), recorder);
    EXPECT_EQ(alert->alertViewStyle(), ui::AlertViewStyleLoginAndPasswordInput);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "Save");
    EXPECT_EQ(alert->numberOfButtons(), 2);
    const auto titleField = alert->textFieldAtIndex(0);
    const auto artistField = alert->textFieldAtIndex(1);
    ASSERT_TRUE(titleField && artistField);
    EXPECT_EQ(titleField->placeholder(), "Title");
    EXPECT_EQ(artistField->placeholder(), "Artist");
    EXPECT_EQ(titleField->text(), "");
    EXPECT_EQ(artistField->text(), "");
    EXPECT_FALSE(artistField->isSecureTextEntry());

    name("Hi/There?", "Us & Co.", "Save");

    const auto tone = tonePath("Us and Co_ - Hi_There_.m4r");
    EXPECT_TRUE(exists(tone));
    EXPECT_FALSE(exists(kScratchPath));
    expectAACRecording(tone, 3.0);

    auto editor = driver->topScreenAs<CHMMakerViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    const auto& item = editor->mediaItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), "Hi/There?");
    EXPECT_EQ(item->author(), "Us & Co.");
    EXPECT_EQ(item->assetURL(), ns::URL::fileURLWithPath(tone, false));
    EXPECT_FALSE(item->image());
}

TEST_F(CHMRecorderViewControllerTest, EmptyFieldsNameTheToneByTheSeparatorAlone)
{
    record(1.0);
    name("", "", "Save");
    EXPECT_TRUE(exists(tonePath(" - .m4r")));
    auto editor = driver->topScreenAs<CHMMakerViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mediaItem()->title(), "");
    EXPECT_EQ(editor->mediaItem()->author(), "");
}

TEST_F(CHMRecorderViewControllerTest, SavingOverAnExistingToneChangesNothingAndOpensNothing)
{
    const auto tone = tonePath("Band - Song.m4r");
    ASSERT_TRUE(fixtures::makeTextFile(hostPath(tone), "the tone that was there"));
    record(1.0);
    name("Song", "Band", "Save");

    const auto kept = fixtures::readFile(hostPath(tone));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the tone that was there");
    expectAACRecording(kScratchPath, 1.0);
    EXPECT_EQ(driver->topScreen(), recorder);
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_FALSE(driver->isVisible(recorder->voiceHud()));
}

TEST_F(CHMRecorderViewControllerTest, CancelKeepsTheRecordingInTheScratchFileUntilTheNextOne)
{
    record(1.0);
    name("Ignored", "Nobody", "Cancel");
    EXPECT_EQ(driver->topScreen(), recorder);
    expectAACRecording(kScratchPath, 1.0);
    EXPECT_TRUE(std::filesystem::is_empty(hostPath(kToneFolder)));

    record(2.0);
    name("Ignored", "Nobody", "Cancel");
    expectAACRecording(kScratchPath, 2.0);
}

TEST_F(CHMRecorderViewControllerTest, BackFromTheEditorARecordingGoesToTheScratchFileAndLeavesTheToneAlone)
{
    record(1.0);
    name("First", "Me", "Save");
    ASSERT_TRUE(driver->topScreenAs<CHMMakerViewController>());
    const auto firstHud = recorder->voiceHud();

    navigation->popViewControllerAnimated(true);
    driver->advance(kTransition);
    ASSERT_EQ(driver->topScreen(), recorder);
    EXPECT_NE(recorder->voiceHud(), firstHud);

    record(2.0);
    expectAACRecording(kScratchPath, 2.0);
    expectAACRecording(tonePath("Me - First.m4r"), 1.0);
}

TEST_F(CHMRecorderViewControllerTest, EachAppearanceLeavesExactlyOneOverlay)
{
    EXPECT_EQ(overlaysInView(), 1u);
    for (int round = 0; round < 2; ++round) {
        const auto before = recorder->voiceHud();
        navigation->pushViewController(ui::ViewController::init(), true);
        driver->advance(kTransition);
        navigation->popViewControllerAnimated(true);
        driver->advance(kTransition);
        EXPECT_EQ(overlaysInView(), 1u);
        EXPECT_NE(recorder->voiceHud(), before);
        EXPECT_FALSE(before->superview());
        EXPECT_EQ(recorder->view()->subviews().back(), recorder->voiceHud());
    }
    const auto views = screenViews();
    EXPECT_EQ(std::count(views.begin(), views.end(), "CHMRecorderViewController"), 3);
}

TEST_F(CHMRecorderViewControllerTest, ARecordingThatFailedOpensNoNamingAlertAndMovesNothing)
{
    // No input: the start fails, with its warning.
    useNoMicrophone();
    ASSERT_TRUE(driver->tap(recorder->recordButton()));
    auto warning = driver->visibleAlert();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->message(), "Audio input hardware not available");
    ASSERT_TRUE(driver->chooseAlertButton("OK"));
    ASSERT_TRUE(driver->isVisible(recorder->voiceHud()));
    ASSERT_TRUE(driver->tapAt(recorder->voiceHud()->convertPointToView({ 20, 100 }, nullptr)));
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_FALSE(driver->logContains("Sound recorded with file"));

    // A recording whose file cannot be ended whole: a warning when it is finished.
    useMicrophone(0.5);
    ASSERT_TRUE(driver->tap(recorder->recordButton()));
    driver->advance(1.0);
    std::filesystem::create_directories(hostPath(std::string(kScratchPath) + ".partial"));
    ASSERT_TRUE(driver->tapAt(recorder->voiceHud()->convertPointToView({ 20, 100 }, nullptr)));
    warning = driver->visibleAlert();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->message(), "The recording could not be finished.");
    ASSERT_TRUE(driver->chooseAlertButton("OK"));
    EXPECT_FALSE(driver->visibleAlert()) << "no naming alert follows";

    EXPECT_TRUE(std::filesystem::is_empty(hostPath(kToneFolder)));
    EXPECT_EQ(driver->topScreen(), recorder);
}

TEST_F(CHMRecorderViewControllerTest, LeavingDuringARecordingStopsItAndALaterRecordingIsWhole)
{
    ASSERT_TRUE(driver->tap(recorder->recordButton()));
    driver->advance(2.0);
    const auto firstHud = recorder->voiceHud();
    const auto firstRecorder = firstHud->recorder();
    ASSERT_TRUE(firstRecorder->isRecording());

    navigation->popViewControllerAnimated(true);
    driver->advance(kTransition);
    EXPECT_FALSE(firstRecorder->isRecording()) << "the microphone is let go";
    EXPECT_FALSE(firstHud->timer()->isValid());
    EXPECT_EQ(firstHud->alpha(), 0.0);
    // It stops as the screen goes, once the back transition is over.
    expectAACRecording(kScratchPath, 2.0 + ui::kNavigationTransitionDuration);

    // A new recording, on the screen opened again, runs past the old one's 20 s limit.
    recorder = pushRecorder();
    ASSERT_TRUE(driver->tap(recorder->recordButton()));
    driver->advance(19.0);
    ASSERT_EQ(driver->tapAt(recorder->voiceHud()->convertPointToView({ 160, 284 }, nullptr)), recorder->voiceHud());
    ASSERT_TRUE(driver->visibleAlert());
    name("Long", "Me", "Save");
    expectAACRecording(tonePath("Me - Long.m4r"), 19.0);
}

TEST_F(CHMRecorderViewControllerTest, TheScreenCleansNamesByTheToneFileRule)
{
    EXPECT_EQ(recorder->makeNameReady("Don't Stop! 12:30 a.m."), "Don_t Stop_ 12_30 a_m_");
    EXPECT_EQ(recorder->makeNameReady("Salt & Pepper"), "Salt and Pepper");
    EXPECT_EQ(recorder->makeNameReady(std::nullopt), std::nullopt);
}

TEST_F(CHMRecorderViewControllerTest, ALeavingScreenIsReleasedAndSaysSo)
{
    std::weak_ptr<CHMRecorderViewController> weak = recorder;
    recorder = nullptr;
    navigation->popViewControllerAnimated(true);
    driver->advance(kTransition);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(driver->log().count("-[CHMRecorderViewController dealloc]"), 1u);
}

// The launch screen reaches the recorder through the route the application registers.
class RecorderRouteTest : public AppFixture { };

TEST_F(RecorderRouteTest, TheLaunchScreensRecordButtonPushesTheRecorder)
{
    launch();
    driver->advance(kTransition);
    ASSERT_TRUE(driver->tap("Record"));
    driver->advance(kTransition);
    auto recorder = driver->topScreenAs<CHMRecorderViewController>();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(navigation()->viewControllers().size(), 2u);
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    const auto views = screenViews();
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back(), "CHMRecorderViewController");
}

}
