/*
 * Checks that the vendor identifier is created once per device root and kept in a file there, and
 * that an unreadable stored value is replaced and rewritten.
 */
#include "platform/foundation/FileManager.h"
#include "platform/uikit/Device.h"
#include "support/DeviceRootFixture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

class DeviceTests : public DeviceRootFixture { };

TEST_F(DeviceTests, TheVendorIdentifierIsMadeOnceAndKeptInTheDevicesFileSystem)
{
    auto& device = ui::Device::currentDevice();
    const ns::UUID first = device.identifierForVendor();
    EXPECT_EQ(device.identifierForVendor(), first);
    EXPECT_EQ(readFile(ui::Device::kIdentifierForVendorPath), first.UUIDString());

    // Another device root is another device; coming back finds the kept identifier.
    const std::filesystem::path firstRoot = root();
    fixtures::TemporaryFolder other;
    // Pointing the device root at an empty folder acts as a new device and yields a new
    // identifier; restoring the first root reads back the original.
    ns::DeviceRoot::setRoot(other.path());
    const ns::UUID second = device.identifierForVendor();
    EXPECT_NE(second, first);
    ns::DeviceRoot::setRoot(firstRoot);
    EXPECT_EQ(device.identifierForVendor(), first);
}

TEST_F(DeviceTests, AStoredIdentifierIsReadAndAnUnreadableOneIsReplaced)
{
    writeFile(ui::Device::kIdentifierForVendorPath, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(ui::Device::currentDevice().identifierForVendor().UUIDString(),
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    fixtures::TemporaryFolder other;
    ns::DeviceRoot::setRoot(other.path());
    const auto stored = *ns::DeviceRoot::hostPath(ui::Device::kIdentifierForVendorPath);
    std::filesystem::create_directories(stored.parent_path());
    // Writes an unparseable value straight to the host file behind the device path, so the next
    // request must make a fresh identifier that parses and store it there.
    std::ofstream(stored) << "not an identifier";
    const std::string made = ui::Device::currentDevice().identifierForVendor().UUIDString();
    EXPECT_TRUE(ns::UUID::fromString(made));
    std::ifstream in(stored);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), made);
}

}
