/*
 * Parses the command line into LaunchOptions by matching each argument against a table of folder
 * options, and formats the usage text. Parsing stops at the first error, and a later folder option
 * overwrites an earlier one.
 */
#include "desktop/LaunchOptions.h"

#include <fmt/format.h>

namespace desktop {

namespace {

// The folder options, by name, and where each goes.
struct FolderOption {
    std::string_view name;
    // Pointer to the LaunchOptions member that receives the folder.
    std::optional<std::filesystem::path> LaunchOptions::*field;
};

constexpr FolderOption kFolderOptions[] = {
    { "--root", &LaunchOptions::root },
    { "--music", &LaunchOptions::music },
};

}

LaunchOptions LaunchOptions::parse(std::span<const std::string_view> arguments)
{
    LaunchOptions options;
    for (std::size_t i = 0; i < arguments.size() && !options.error; ++i) {
        const std::string_view argument = arguments[i];
        // Help only sets the flag and parsing goes on, so a bad argument after it still sets the
        // error.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        const FolderOption* matched = nullptr;
        std::optional<std::string_view> value;
        for (const auto& option : kFolderOptions) {
            if (argument == option.name) {
                matched = &option;
                // The next argument is taken whatever it is, so "--root --music" sets root to a
                // folder named --music. A trailing "--root" leaves no value.
                if (i + 1 < arguments.size())
                    value = arguments[++i];
            } else if (argument.starts_with(option.name) && argument.substr(option.name.size()).starts_with('=')) {
                matched = &option;
                value = argument.substr(option.name.size() + 1);
            }
            if (matched)
                break;
        }
        if (!matched) {
            options.error = fmt::format("unknown option \u201c{}\u201d", argument);
        } else if (!value || value->empty()) {
            options.error = fmt::format("{} needs a folder", matched->name);
        } else {
            options.*(matched->field) = std::filesystem::absolute(std::filesystem::path(*value));
        }
    }
    return options;
}

std::string LaunchOptions::usage(std::string_view program)
{
    return fmt::format("usage: {} [--root DIR] [--music DIR]\n"
                       "  --root DIR    the device's file system (default: $CORVCHIME_ROOT, else ~/.local/share/corvchime/device)\n"
                       "  --music DIR   the music folder to pick songs from (default: $CORVCHIME_MUSIC, else ~/Music)\n",
        program);
}

}
