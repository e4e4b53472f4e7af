/*
 * These tests cover DeviceRoot, which maps absolute device paths to the fixture's host folder.
 * normalize resolves ".", ".." and repeated or trailing slashes lexically. It refuses relative or
 * empty paths, any path climbing above "/", and any path with a NUL. hostPath maps a normalised
 * path under root(), and devicePath does the reverse only for host paths inside the root.
 * createStandardFolders makes four folders and fails when a file blocks one of them.
 */
#include "support/DeviceRootFixture.h"

#include <optional>

namespace {

using ns::DeviceRoot;

class DeviceRootTests : public DeviceRootFixture { };

TEST_F(DeviceRootTests, NormalisesDevicePathsLexically)
{
    struct Case {
        const char* path;
        std::optional<std::string> normal;
    };
    // "/a/.." gives "/", but "/.." gives nothing: climbing above the root is refused, not clamped
    // to "/".
    const Case cases[] = {
        { "/", "/" },
        { "/Library/Ringtones/a.m4r", "/Library/Ringtones/a.m4r" },
        { "//var///mobile/", "/var/mobile" },
        { "/a/./b/../c", "/a/c" },
        { "/a/..", "/" },
        { "/..", std::nullopt },
        { "/a/../../etc/passwd", std::nullopt },
        { "relative/path", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceRoot::normalize(c.path), c.normal) << c.path;
}

TEST_F(DeviceRootTests, MapsDevicePathsUnderTheRootAndRefusesThoseThatLeaveIt)
{
    EXPECT_EQ(DeviceRoot::hostPath("/Library/Ringtones/a.m4r"), root() / "Library/Ringtones/a.m4r");
    EXPECT_EQ(DeviceRoot::hostPath("/"), root());
    EXPECT_EQ(DeviceRoot::hostPath("/tmp/../var/x"), root() / "var/x");
    EXPECT_EQ(DeviceRoot::hostPath("/tmp/../../outside"), std::nullopt);
    // On the host, root()/../<root name>/x would lead back inside the root, yet it is refused,
    // because the device path itself climbs above "/".
    EXPECT_EQ(DeviceRoot::hostPath("/../" + root().filename().string() + "/x"), std::nullopt);
    EXPECT_EQ(DeviceRoot::hostPath("tmp/x"), std::nullopt);
    // The host would end the path at the NUL, at the folder.
    using namespace std::string_view_literals;
    EXPECT_EQ(DeviceRoot::hostPath("/Library/Ringtones/\0Band - Song.m4r"sv), std::nullopt);
    // normalize refuses the NUL too, even inside a folder name.
    EXPECT_EQ(DeviceRoot::normalize("/tmp\0/x"sv), std::nullopt);
}

TEST_F(DeviceRootTests, GivesTheDevicePathOfAHostPathUnderTheRootOnly)
{
    EXPECT_EQ(DeviceRoot::devicePath(root() / "var/mobile/Downloads/a.mp3"), "/var/mobile/Downloads/a.mp3");
    EXPECT_EQ(DeviceRoot::devicePath(root()), "/");
    // A host path that leaves the root through "..", or that lies elsewhere on the host, has no
    // device path.
    EXPECT_EQ(DeviceRoot::devicePath(root() / ".." / "elsewhere"), std::nullopt);
    EXPECT_EQ(DeviceRoot::devicePath("/etc/passwd"), std::nullopt);
}

TEST_F(DeviceRootTests, CreatesTheStandardFolders)
{
    ASSERT_TRUE(DeviceRoot::createStandardFolders());
    for (auto folder : { "Library/Ringtones", "var/mobile/Downloads", "var/mobile/Documents", "tmp" })
        EXPECT_TRUE(std::filesystem::is_directory(root() / folder)) << folder;
}

TEST_F(DeviceRootTests, StandardFoldersFailWhenAFileIsInTheWay)
{
    // A file at /var/mobile stands where the Downloads and Documents folders must go, so creation
    // reports failure.
    writeFile("/var/mobile", "not a folder");
    EXPECT_FALSE(DeviceRoot::createStandardFolders());
}

}
