#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace desktop {

// What the desktop application's command line asks for. The options mean what the environment's
// CORVCHIME_ROOT and CORVCHIME_MUSIC mean, and win over them:
//   --root DIR    the device root, the host folder that holds the device's file system
//   --music DIR   the music folder that the media library reads
//   --help        the usage, and nothing else
// Either "--root DIR" or "--root=DIR". Relative folders are taken from the working folder.
struct LaunchOptions {
    std::optional<std::filesystem::path> root;
    std::optional<std::filesystem::path> music;
    bool help = false;
    // Set when the command line can't be read: an unknown option, a missing or empty folder.
    std::optional<std::string> error;

    // The arguments after the program's name.
    static LaunchOptions parse(std::span<const std::string_view> arguments);
    static std::string usage(std::string_view program);
};

}
