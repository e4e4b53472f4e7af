/*
 * Feeds command lines, without the program name, to the launch-option parser and compares its
 * result case by case. The error is compared first; when an error is expected, the other fields go
 * unchecked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "desktop/LaunchOptions.h"

namespace {

namespace fs = std::filesystem;

// A command line (after the program's name) and what it means.
struct OptionsCase {
    const char* name;
    std::vector<std::string_view> arguments;
    std::optional<fs::path> root;
    std::optional<fs::path> music;
    bool help;
    std::optional<std::string> error;
};

void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.name;
}

class LaunchOptionsTest : public ::testing::TestWithParam<OptionsCase> { };

TEST_P(LaunchOptionsTest, TheCommandLineIsReadAsAUserMeansIt)
{
    const auto& c = GetParam();
    const auto options = desktop::LaunchOptions::parse(c.arguments);
    EXPECT_EQ(options.error, c.error);
    if (c.error)
        return;
    EXPECT_EQ(options.root, c.root);
    EXPECT_EQ(options.music, c.music);
    EXPECT_EQ(options.help, c.help);
}

// Taken once at start-up: the working directory that relative folders are expected to resolve
// against.
const fs::path kHere = fs::current_path();

// Both --name value and --name=value work, a later option overrides an earlier one, and -h sets
// help while the other options are still read. An absent or empty value is an error naming the
// option, and an unknown option or stray word is quoted whole in the error.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchOptionsTest,
    ::testing::Values(OptionsCase { "Nothing", {}, std::nullopt, std::nullopt, false, std::nullopt },
        OptionsCase { "BothSeparate", { "--root", "/srv/device", "--music", "/home/me/Music" }, "/srv/device", "/home/me/Music", false, std::nullopt },
        OptionsCase { "BothJoined", { "--music=/m", "--root=/r" }, "/r", "/m", false, std::nullopt },
        OptionsCase { "RelativeFromHere", { "--root", "dev" }, kHere / "dev", std::nullopt, false, std::nullopt },
        OptionsCase { "TheLastWins", { "--root=/a", "--root=/b" }, "/b", std::nullopt, false, std::nullopt },
        OptionsCase { "Help", { "--help" }, std::nullopt, std::nullopt, true, std::nullopt },
        OptionsCase { "ShortHelp", { "-h", "--root=/r" }, "/r", std::nullopt, true, std::nullopt },
        OptionsCase { "MissingFolder", { "--music" }, std::nullopt, std::nullopt, false, "--music needs a folder" },
        OptionsCase { "EmptyFolder", { "--root=" }, std::nullopt, std::nullopt, false, "--root needs a folder" },
        OptionsCase { "Unknown", { "--roots=/r" }, std::nullopt, std::nullopt, false, "unknown option \u201c--roots=/r\u201d" },
        OptionsCase { "StrayWord", { "--root", "/r", "extra" }, std::nullopt, std::nullopt, false, "unknown option \u201cextra\u201d" }),
    [](const auto& info) { return std::string(info.param.name); });

}
