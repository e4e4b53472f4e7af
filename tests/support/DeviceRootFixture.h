#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/foundation/DeviceRoot.h"
#include "support/TemporaryFolder.h"

// A test with a fresh, empty device root in a temporary folder, removed with the test. Fixtures
// are laid out with the host's own file calls, so the code under test never builds its own
// fixture.
class DeviceRootFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(root().empty()) << "cannot make a temporary device root";
        ns::DeviceRoot::setRoot(root());
    }

    const std::filesystem::path& root() const { return m_folder.path(); }

    // The host path of a device path, without going through the code under test.
    std::filesystem::path host(std::string_view devicePath) const { return root() / std::string(devicePath.substr(1)); }

    void writeFile(std::string_view devicePath, std::string_view content) const
    {
        auto path = host(devicePath);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    void makeFolder(std::string_view devicePath) const { std::filesystem::create_directories(host(devicePath)); }

    std::string readFile(std::string_view devicePath) const
    {
        std::ifstream in(host(devicePath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fixtures::TemporaryFolder m_folder;
};
