#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/foundation/DeviceRoot.h"

// A test with a fresh, empty device root in a temporary folder, removed afterwards. Fixtures
// are laid out with the host's own file calls, so the code under test never builds its own
// fixture.
class DeviceRootFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto base = std::filesystem::temp_directory_path() / "corvchime-files-XXXXXX";
        std::string pattern = base.string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        ns::DeviceRoot::setRoot(m_root);
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_root, ec);
    }

    const std::filesystem::path& root() const { return m_root; }

    // The host path of a device path, without going through the code under test.
    std::filesystem::path host(std::string_view devicePath) const { return m_root / std::string(devicePath.substr(1)); }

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
    std::filesystem::path m_root;
};
