#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Media/CHMRingtone.h"
#include "ToneLibrary/CHMToneManagerTableViewController.h"
#include "platform/components/CircularProgressView.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/PropertyList.h"
#include "platform/media/AudioDevices.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/TableView.h"
#include "support/AudioFixtures.h"
#include "uikit/WindowFixture.h"

// The tone library on a navigation stack above a plain home screen, in a key window, with tones
// made in the device's /Library/Ringtones, audio through the null output on the manual clock,
// and a driver acting as the user.
class ToneLibraryFixture : public WindowFixture {
protected:
    static constexpr double kTransition = 0.5; // longer than any push, pop or presentation

    void SetUp() override
    {
        WindowFixture::SetUp();
        av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None, {} });
        services::Analytics::sharedInstance().reset();
        SpanrailWithProgress::registerClass();
    }

    void TearDown() override
    {
        driver.reset();
        library = nullptr;
        navigation = nullptr;
        services::Analytics::sharedInstance().reset();
        WindowFixture::TearDown();
    }

    static std::string devicePath(std::string_view relative) { return "/Library/Ringtones/" + std::string(relative); }
    static std::filesystem::path hostPath(std::string_view devicePath) { return *ns::DeviceRoot::hostPath(devicePath); }
    static bool exists(std::string_view devicePath) { return std::filesystem::exists(hostPath(devicePath)); }

    // An AAC tone of `seconds` in the ringtone folder, under a path relative to it.
    static void addTone(std::string_view relative, double seconds = 1.0, int pictures = 0)
    {
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::M4A;
        spec.duration = seconds;
        spec.pictures = pictures;
        ASSERT_TRUE(fixtures::makeTone(hostPath(devicePath(relative)), spec)) << relative;
    }

    // The phone's tone registry with its two arrays of built-in names.
    static void writeRegistry(const std::vector<std::string>& classic, const std::vector<std::string>& modern,
        ns::PropertyListFormat format = ns::PropertyListFormat::XML)
    {
        auto array = [](const std::vector<std::string>& names) {
            ns::Array values;
            for (const auto& name : names)
                values.emplace_back(name);
            return ns::Value(std::move(values));
        };
        ns::Dictionary registry { { "classic", array(classic) }, { "modern", array(modern) }, { "version", ns::Value(2) } };
        const auto path = CHMToneManagerTableViewController::kToneRegistryPath;
        std::filesystem::create_directories(hostPath(path).parent_path());
        ASSERT_TRUE(ns::writePropertyListToFile(ns::Value(std::move(registry)), path, format));
    }

    // Pushes a new tone library over the home screen and lets the push end.
    void openLibrary()
    {
        auto home = ui::ViewController::init();
        navigation = ui::NavigationController::initWithRootViewController(home);
        navigation->setNavigationBarHidden(true);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<testing::Driver>(window);
        library = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
        navigation->pushViewController(library, true);
        driver->advance(kTransition);
        ASSERT_EQ(driver->topScreen(), library);
    }

    // Back to the home screen, then a new tone library on top.
    void reopenLibrary()
    {
        navigation->popViewControllerAnimated(true);
        driver->advance(kTransition);
        library = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
        navigation->pushViewController(library, true);
        driver->advance(kTransition);
        ASSERT_EQ(driver->topScreen(), library);
    }

    std::shared_ptr<ui::TableView> table() const { return library->tableView(); }
    static ui::IndexPath row(long index) { return ui::IndexPath::indexPathForRowInSection(index, 0); }

    // The row of the tone with the title in the list; -1 when it is not listed.
    long rowOf(std::string_view title) const
    {
        const auto& tones = library->fileList();
        for (std::size_t i = 0; i < tones.size(); ++i) {
            if (tones[i]->title() == title)
                return static_cast<long>(i);
        }
        return -1;
    }

    std::vector<std::string> listedTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& tone : library->fileList())
            titles.push_back(tone->title());
        return titles;
    }

    // The titles the table's rows show, in row order.
    std::vector<std::string> rowTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& cell : table()->visibleCells())
            titles.push_back(cell->textLabel()->text());
        return titles;
    }

    std::shared_ptr<components::CircularProgressView> ringIn(long index) const
    {
        auto cell = table()->cellForRowAtIndexPath(row(index));
        return cell ? std::dynamic_pointer_cast<components::CircularProgressView>(cell->accessoryView()) : nullptr;
    }

    // The rows that carry a ring.
    std::vector<long> rowsWithRing() const
    {
        std::vector<long> rows;
        for (const auto& indexPath : table()->indexPathsForVisibleRows()) {
            if (ringIn(indexPath.row()))
                rows.push_back(indexPath.row());
        }
        return rows;
    }

    std::unique_ptr<testing::Driver> driver;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<CHMToneManagerTableViewController> library;
};
