#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "App/ApplicationClasses.h"
#include "App/BrowserRoute.h"
#include "App/CHMAppDelegate.h"
#include "App/CHMLaunchViewController.h"
#include "App/RecorderRoute.h"
#include "Editor/ToneLibraryRoute.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/media/AudioSession.h"
#include "platform/mediaplayer/MediaLibrary.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppEvents.h"
#include "platform/services/Hit.h"
#include "platform/services/ServiceSettings.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Window.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

// The application from its launch, driven as a user drives it: a fresh device root with the
// standard folders, a music folder of the test's own songs, the outside services as at the
// start of a process, and no screen registered behind the launch screen's routes.
class AppFixture : public MainLoopFixture {
protected:
    // A navigation transition (0.35 s) or a modal one, with room to spare.
    static constexpr double kTransition = 0.5;

    void SetUp() override
    {
        MainLoopFixture::SetUp();
        resetProcessState();
        ASSERT_TRUE(ns::DeviceRoot::createStandardFolders());
        m_music = root() / "host-music";
        std::filesystem::create_directories(m_music);
        setenv("CORVCHIME_MUSIC", m_music.c_str(), 1);
        driver = std::make_unique<testing::Driver>();
    }

    void TearDown() override
    {
        driver.reset();
        resetProcessState();
        unsetenv("CORVCHIME_MUSIC");
        ns::DeviceRoot::unmountAll();
        MainLoopFixture::TearDown();
    }

    // Launches as `main` does, by the delegate's class name, and lets the first pass run.
    void launch()
    {
        services::registerDefaultSettings();
        ApplicationClasses::registerAll();
        ASSERT_TRUE(ui::Application::sharedApplication()->launch(ApplicationClasses::kApplicationDelegateClassName));
        driver->settle();
    }

    std::shared_ptr<CHMAppDelegate> delegate() const
    {
        return std::dynamic_pointer_cast<CHMAppDelegate>(ui::Application::sharedApplication()->delegate());
    }
    std::shared_ptr<CHMLaunchViewController> launchScreen() const { return delegate()->viewController(); }
    std::shared_ptr<ui::NavigationController> navigation() const { return delegate()->navigationController(); }

    // A song of the user's music library (the library is read when a picker lists it).
    void addSong(const std::string& fileName, const std::string& title, const std::string& artist)
    {
        ASSERT_TRUE(fixtures::makeTone(m_music / fileName, toneSpec(title, artist))) << fileName;
    }

    // A tagged MP3 at a device path.
    void addAudioFile(const std::string& devicePath, const std::string& title = "Downloaded Song", const std::string& artist = "Someone")
    {
        ASSERT_TRUE(fixtures::makeTone(hostPath(devicePath), toneSpec(title, artist))) << devicePath;
    }
    void addTextFile(const std::string& devicePath, const std::string& text = "not audio")
    {
        ASSERT_TRUE(fixtures::makeTextFile(hostPath(devicePath), text)) << devicePath;
    }
    void addFolder(const std::string& devicePath) { std::filesystem::create_directories(hostPath(devicePath)); }

    static std::filesystem::path hostPath(const std::string& devicePath)
    {
        auto path = ns::DeviceRoot::hostPath(devicePath);
        EXPECT_TRUE(path) << devicePath;
        return path.value_or(std::filesystem::path());
    }

    // Every hit dispatched so far, after dispatching what is queued.
    static std::vector<services::Hit> dispatchedHits()
    {
        services::Analytics::sharedInstance().dispatch();
        return services::Analytics::dispatchedHits();
    }
    // The screen names of the screen views among them, in order.
    static std::vector<std::string> screenViews()
    {
        std::vector<std::string> names;
        for (const auto& hit : dispatchedHits()) {
            if (hit.parameter(services::kHitType) == services::kHitTypeScreenView)
                names.push_back(hit.parameter(services::kScreenName).value_or("(none)"));
        }
        return names;
    }

    std::unique_ptr<testing::Driver> driver;

private:
    static fixtures::ToneSpec toneSpec(const std::string& title, const std::string& artist)
    {
        fixtures::ToneSpec spec;
        spec.duration = 12.0;
        spec.title = title;
        spec.artist = artist;
        return spec;
    }

    static void resetProcessState()
    {
        ui::Application::sharedApplication()->reset();
        services::Analytics::sharedInstance().reset();
        services::AppEvents::reset();
        av::AudioSession::setRefuseForTesting(false);
        av::AudioSession::sharedInstance()->resetForTesting();
        BrowserRoute::setFactory({});
        RecorderRoute::setFactory({});
        ToneLibraryRoute::setFactory({});
    }

    std::filesystem::path m_music;
};
