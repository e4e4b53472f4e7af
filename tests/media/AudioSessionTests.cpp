/*
 * Tests the shared audio session: which category names it accepts, how a refusing session reports
 * failure while keeping its state, and how input availability follows the configured input device.
 * Every call to sharedInstance returns the same object, so the fixture resets it at both the start
 * and the end of each test to keep state from passing between tests.
 */
#include <gtest/gtest.h>

#include "platform/media/AudioDevices.h"
#include "platform/media/AudioSession.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

class AudioSessionTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        // After this reset the category is SoloAmbient, whatever an earlier test left behind, as
        // the first test checks.
        av::AudioSession::sharedInstance()->resetForTesting();
    }
    void TearDown() override
    {
        av::AudioSession::sharedInstance()->resetForTesting();
        MainLoopFixture::TearDown();
    }
};

TEST_F(AudioSessionTest, SetsKnownCategoriesAndRejectsOthers)
{
    auto session = av::AudioSession::sharedInstance();
    // Two calls give the same pointer, so the session is one shared instance.
    EXPECT_EQ(session, av::AudioSession::sharedInstance());
    EXPECT_EQ(session->category(), av::AudioSessionCategorySoloAmbient);

    for (const char* category : { av::AudioSessionCategoryPlayback, av::AudioSessionCategoryPlayAndRecord, av::AudioSessionCategoryAmbient,
             av::AudioSessionCategoryRecord, av::AudioSessionCategorySoloAmbient }) {
        ns::Error error;
        EXPECT_TRUE(session->setCategory(category, &error)) << category;
        EXPECT_EQ(session->category(), category);
    }

    // Playback is set first so each rejected name can be seen to leave the previous category in
    // place rather than fall back to the default.
    session->setCategory(av::AudioSessionCategoryPlayback);
    // The rejected names are the empty string, a bare suffix, a valid name with a trailing space
    // and an unknown name, so only exact names match; each one fails with code -50.
    for (const char* bad : { "", "Playback", "AVAudioSessionCategoryPlayback ", "AVAudioSessionCategoryMultiRoute2" }) {
        ns::Error error;
        EXPECT_FALSE(session->setCategory(bad, &error)) << bad;
        EXPECT_EQ(error.code, -50);
        EXPECT_EQ(session->category(), av::AudioSessionCategoryPlayback);
    }
}

TEST_F(AudioSessionTest, RefusingSessionFailsWithAnErrorAndKeepsItsState)
{
    auto session = av::AudioSession::sharedInstance();
    ASSERT_TRUE(session->setCategory(av::AudioSessionCategoryPlayback));
    // The refusal switch is static and so applies to the shared session; the test switches it off
    // again before it ends.
    av::AudioSession::setRefuseForTesting(true);

    ns::Error error;
    EXPECT_FALSE(session->setCategory(av::AudioSessionCategoryPlayAndRecord, &error));
    EXPECT_EQ(error.domain, "NSOSStatusErrorDomain");
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(error.localizedDescription().empty());
    EXPECT_EQ(session->category(), av::AudioSessionCategoryPlayback);

    ns::Error activeError;
    EXPECT_FALSE(session->setActive(true, &activeError));
    // Activation fails with the same code as the category change.
    EXPECT_EQ(activeError.code, error.code);
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(session->setCategory(av::AudioSessionCategoryRecord)); // without an error object

    av::AudioSession::setRefuseForTesting(false);
    // Once refusal is off the same calls succeed, so the refusal did not leave the session stuck.
    EXPECT_TRUE(session->setCategory(av::AudioSessionCategoryPlayAndRecord));
    EXPECT_TRUE(session->setActive(true));
    EXPECT_TRUE(session->isActive());
}

TEST_F(AudioSessionTest, InputAvailabilityFollowsTheConfiguredInput)
{
    auto session = av::AudioSession::sharedInstance();
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::WAV;
    // A file input needs an existing audio file, so a WAV tone is written into the fixture's
    // folder first.
    ASSERT_TRUE(fixtures::makeTone(root() / "mic.wav", spec));

    av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None, {} });
    EXPECT_FALSE(session->isInputAvailable());
    av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::File, root() / "mic.wav" });
    EXPECT_TRUE(session->isInputAvailable());
    // With a file input, record permission reads as Granted.
    EXPECT_EQ(session->recordPermission(), av::AudioSessionRecordPermission::Granted);
}

}
