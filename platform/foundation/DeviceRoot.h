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
    // None for a relative path or one that would leave the root.
    static std::optional<std::filesystem::path> hostPath(std::string_view devicePath);

    // The device path of a host path under the root; none for a host path outside it.
    static std::optional<std::string> devicePath(const std::filesystem::path& hostPath);

    // Lexical normalisation of an absolute device path ("/a/./b/../c" -> "/a/c"); none when ".."
    // climbs above "/" or the path is not absolute.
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
