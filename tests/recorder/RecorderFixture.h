#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Recorder/CHMRecorderViewController.h"
#include "Recorder/VoxVoiceHUD.h"
#include "Recorder/VoxVoiceHUDDelegate.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioSession.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ViewController.h"
#include "support/AudioFixtures.h"
#include "uikit/WindowFixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/media/FFmpeg.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/URLAsset.h"

// A key window with a home screen on a navigation stack, the device's standard folders, an
// analytics tracker for the screens' reports, audio
// through the null output on the manual clock and, as the microphone, a file playing a 440 Hz
// tone; a driver acts as the user.
class RecorderFixture : public WindowFixture {
protected:
    static constexpr double kTransition = 0.5; // longer than any push, pop or presentation
    static constexpr const char* kScratchPath = "/var/mobile/Documents/MyAudioMemo.m4a";

    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(ns::DeviceRoot::createStandardFolders());
        resetSession();
        services::Analytics::sharedInstance().reset();
        services::Analytics::sharedInstance().trackerWithNameTrackingId("Corvchime+", "UA-00000000-1");
        SpanrailWithProgress::registerClass();
        useMicrophone(0.5);

        home = ui::ViewController::init();
        navigation = ui::NavigationController::initWithRootViewController(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<testing::Driver>(window);
        driver->settle();
    }

    void TearDown() override
    {
        driver.reset();
        navigation = nullptr;
        home = nullptr;
        resetSession();
        services::Analytics::sharedInstance().reset();
        WindowFixture::TearDown();
    }

    static void resetSession()
    {
        av::AudioSession::setRefuseForTesting(false);
        av::AudioSession::sharedInstance()->resetForTesting();
    }

    // The microphone hears a tone of the given peak level (a sine, so its level reads
    // 20 log10(level / sqrt 2) dB).
    void useMicrophone(double level)
    {
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::WAV;
        spec.duration = 1.0;
        spec.level = level;
        const auto file = root() / fmt::format("mic-{}.wav", level);
        ASSERT_TRUE(fixtures::makeTone(file, spec));
        av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::File, file });
    }
    static void useNoMicrophone() { av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None, {} }); }

    static std::filesystem::path hostPath(std::string_view devicePath) { return *ns::DeviceRoot::hostPath(devicePath); }
    static bool exists(std::string_view devicePath) { return std::filesystem::exists(hostPath(devicePath)); }

    // The file is an MPEG-4 audio file holding one AAC track at 44.1 kHz in two channels, of
    // `seconds` (to within an AAC frame or two), without metadata items.
    static void expectAACRecording(std::string_view devicePath, double seconds)
    {
        constexpr double kAACFrame = 1024.0 / 44100.0;
        const auto file = hostPath(devicePath);
        {
            auto input = av::ffmpeg::openInput(file.string());
            ASSERT_TRUE(input) << devicePath;
            ASSERT_EQ(input->nb_streams, 1u);
            EXPECT_EQ(input->streams[0]->codecpar->codec_id, AV_CODEC_ID_AAC);
            EXPECT_NE(std::string(input->iformat->name).find("m4a"), std::string::npos) << input->iformat->name;
        }
        auto asset = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(devicePath, false));
        EXPECT_EQ(asset->tracksWithMediaType(av::AVMediaTypeAudio).size(), 1u);
        EXPECT_TRUE(asset->commonMetadata().empty());
        EXPECT_NEAR(asset->duration().seconds(), seconds, 2 * kAACFrame);

        const auto decoded = fixtures::decodeAudioFile(file);
        ASSERT_TRUE(decoded) << devicePath;
        EXPECT_EQ(decoded->sampleRate, 44100);
        EXPECT_EQ(decoded->channels, 2);
        EXPECT_NEAR(decoded->duration(), seconds, 2 * kAACFrame);
        // The default microphone's tone is in it, not silence.
        EXPECT_GT(decoded->rms(seconds / 2 - 0.1, 0.2), 0.1);
    }

    // Pushes a new recorder over what is on top and lets the push end.
    std::shared_ptr<CHMRecorderViewController> pushRecorder()
    {
        auto recorder = CHMRecorderViewController::init();
        navigation->pushViewController(recorder, true);
        driver->advance(kTransition);
        EXPECT_EQ(driver->topScreen(), recorder);
        return recorder;
    }

    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
    std::unique_ptr<testing::Driver> driver;
};

// A delegate that notes what the overlay tells it; it answers the overlay's questions as told.
struct NotingHUDDelegate : VoxVoiceHUDDelegate {
    struct Report {
        std::string path;
        float length = 0;
        double alphaWhenReported = 0;
    };

    bool answers = true;
    std::vector<Report> reports;
    int cancellations = 0;

    bool respondsToVoxVoiceHUDVoiceRecordedLength() const override { return answers; }
    void VoxVoiceHUDVoiceRecordedLength(const std::shared_ptr<VoxVoiceHUD>& hud, const std::string& path, float length) override
    {
        reports.push_back({ path, length, hud->alpha() });
    }
    bool respondsToVoiceRecordCancelledByUser() const override { return answers; }
    void voiceRecordCancelledByUser(const std::shared_ptr<VoxVoiceHUD>&) override { ++cancellations; }
};
