#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

// The device's file system lives under a folder of the host. Every file the application
// reads or writes goes through here: a device path ("/Library/Ringtones/a.m4r") maps to a host
// path under the root. Paths that the application shows or compares stay device paths.
class DeviceRoot {
public:
    // The root in force: set by setRoot, else $CORVCHIME_ROOT, else
    // ~/.local/share/corvchime/device. Thread-safe.
    static std::filesystem::path root();
    static void setRoot(std::filesystem::path hostFolder);

    // The host path of an absolute device path, after normalising "." and ".." lexically.
    // None for a relative path, one that would leave the root, or one that holds a NUL.
    static std::optional<std::filesystem::path> hostPath(std::string_view devicePath);

    // Lays a host folder into the device file system at a device path (the media library's
    // music folder, say): paths at or below the mount point map into that folder, and ".." can't
    // climb out of it. A later mount of the same point replaces the earlier one.
    static void mount(std::string_view devicePoint, std::filesystem::path hostFolder);
    static void unmountAll();

    // The device path of a host path under the root or a mount; none for a host path outside them.
    static std::optional<std::string> devicePath(const std::filesystem::path& hostPath);

    // Lexical normalisation of an absolute device path ("/a/./b/../c" -> "/a/c"); none when ".."
    // climbs above "/", the path is not absolute or it holds a NUL.
    static std::optional<std::string> normalize(std::string_view devicePath);

    // Creates the device folders that the application expects (/Library/Ringtones,
    // /var/mobile/Downloads, /var/mobile/Documents, /tmp). Returns false on failure.
    static bool createStandardFolders();

    // The data folder of the host (settings file, analytics sink, mail outbox, crash reports):
    // set by setDataFolder, else <root>/.corvchime-data when a root was set or $CORVCHIME_ROOT
    // names one ($CORVCHIME_DATA wins over the latter), else ~/.local/share/corvchime.
    static std::filesystem::path dataFolder();
    static void setDataFolder(std::filesystem::path hostFolder);
};

// Device paths of the folders the application uses.
inline constexpr std::string_view kDocumentsFolder = "/var/mobile/Documents";
inline constexpr std::string_view kTemporaryFolder = "/tmp";

}
