#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "XSession.h"
#include "XvfbServer.h"
#include "platform/graphics/Image.h"
#include "support/MainLoopFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kPatience = 60.0;

std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t countLinesWith(const std::string& text, std::string_view part)
{
    std::size_t count = 0;
    for (const auto& line : linesOf(text))
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// The application's executable, run as a user runs it, its output kept in files.
class ProgramRun {
public:
    // `environment` changes the test's own: a value sets a variable, an empty value removes it.
    ProgramRun(const fs::path& folder, const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
        : m_out(folder / "stdout.txt")
        , m_err(folder / "stderr.txt")
    {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : environment) {
            if (value.empty())
                variables.erase(name);
            else
                variables[name] = value;
        }
        std::vector<std::string> envText;
        for (const auto& [name, value] : variables)
            envText.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : envText)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::vector<std::string> argText { CORVCHIME_EXECUTABLE };
        argText.insert(argText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : argText)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ProgramRun()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Whether it has ended (reaped once).
    bool ended()
    {
        if (!m_status && m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
        }
        return m_status.has_value();
    }
    // The exit status once it ended normally; -1 for a signal.
    int exitStatus() const { return m_status && WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1; }

    std::string out() const { return readText(m_out); }
    std::string err() const { return readText(m_err); }

private:
    fs::path m_out;
    fs::path m_err;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

class DesktopProgramTest : public MainLoopFixture {
protected:
    bool waitForEnd(ProgramRun& run) { return runUntil([&] { return run.ended(); }, kPatience); }

    // The test's display for a program that needs one; skips when there is none.
    std::optional<std::string> display()
    {
        auto& server = XvfbServer::shared();
        return server.display();
    }

    static void expectDeviceFolders(const fs::path& deviceRoot)
    {
        for (const char* folder : { "Library/Ringtones", "var/mobile/Downloads", "var/mobile/Documents", "tmp" })
            EXPECT_TRUE(fs::is_directory(deviceRoot / folder)) << folder;
    }
};

TEST_F(DesktopProgramTest, WithoutADisplayItSaysSoInOneLineAndFails)
{
    ProgramRun run(root(), { "--root", (root() / "device").string() }, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.exitStatus(), 1);
    const auto lines = linesOf(run.err());
    ASSERT_EQ(lines.size(), 1u) << run.err();
    EXPECT_NE(lines[0].find("no display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("xvfb-run"), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(root() / "device")) << "nothing is made without a window";
}

TEST_F(DesktopProgramTest, TheCommandLineIsCheckedBeforeAnythingElse)
{
    ProgramRun bad(root(), { "--music" }, { { "DISPLAY", "" } });
    ASSERT_TRUE(waitForEnd(bad));
    EXPECT_EQ(bad.exitStatus(), 2);
    const auto lines = linesOf(bad.err());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "corvchime: --music needs a folder");
    EXPECT_EQ(countLinesWith(bad.err(), "usage: corvchime"), 1u);

    ProgramRun help(root(), { "--help" }, { { "DISPLAY", "" } });
    ASSERT_TRUE(waitForEnd(help));
    EXPECT_EQ(help.exitStatus(), 0);
    EXPECT_TRUE(help.out().starts_with("usage: corvchime [--root DIR] [--music DIR]\n")) << help.out();
    EXPECT_EQ(help.err(), "");
}

TEST_F(DesktopProgramTest, TheRunCommandOpensTheWindowOnTheFoldersItIsGivenAndClosingEndsIt)
{
    auto name = display();
    if (!name)
        GTEST_SKIP() << XvfbServer::shared().unavailableReason();
    XSession x(*name);
    ASSERT_TRUE(x.isOpen());
    const auto device = root() / "device";
    const auto music = root() / "music";
    fs::create_directories(music);
    ProgramRun run(root(), { "--root", device.string(), "--music=" + music.string() },
        { { "DISPLAY", *name }, { "CORVCHIME_ROOT", (root() / "not-this").string() }, { "CORVCHIME_AUDIO", "system" },
            { "CORVCHIME_MIC", "none" }, { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", (root() / "played.raw").string() } });
    ASSERT_TRUE(run.started());

    std::optional<XSession::WindowId> window;
    ASSERT_TRUE(runUntil([&] {
        window = x.findWindow("Corvchime");
        return (window && run.err().find("first frame drawn") != std::string::npos) || run.ended();
    }, kPatience)) << run.err();
    ASSERT_FALSE(run.ended()) << run.err();
    expectDeviceFolders(device);
    EXPECT_FALSE(fs::exists(root() / "not-this")) << "--root wins over CORVCHIME_ROOT";
    EXPECT_EQ(countLinesWith(run.err(), "Audio devices: output system, input none"), 1u) << run.err();
    const auto size = x.size(*window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first % 320, 0);
    EXPECT_EQ(size->second / (size->first / 320), 568);
    // The application's name and icon: a bell over sound bars on a dark rounded square.
    EXPECT_EQ(x.title(*window), "Corvchime");
    auto icon = x.icon(*window);
    ASSERT_TRUE(icon) << "the window has no icon";
    EXPECT_GE(icon->pixelWidth(), 32);
    EXPECT_EQ(icon->colorAtPixel(0, 0).alphaComponent(), 0) << "a rounded corner";
    const auto bell = icon->colorAtPixel(icon->pixelWidth() / 2, icon->pixelHeight() * 3 / 10);
    EXPECT_GT(bell.redComponent(), 0.8);
    EXPECT_LT(bell.blueComponent(), 0.3);
    const auto sky = icon->colorAtPixel(icon->pixelWidth() / 8, icon->pixelHeight() / 2);
    EXPECT_LT(sky.redComponent() + sky.greenComponent() + sky.blueComponent(), 1.0) << "the night sky";

    x.requestClose(*window);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.exitStatus(), 0) << run.err();
}

TEST_F(DesktopProgramTest, WithoutAudioHardwareItFallsBackOnceAndATerminationSignalEndsItCleanly)
{
    auto name = display();
    if (!name)
        GTEST_SKIP() << XvfbServer::shared().unavailableReason();
    XSession x(*name);
    const auto device = root() / "device";
    ProgramRun run(root(), {},
        { { "DISPLAY", *name }, { "CORVCHIME_ROOT", device.string() }, { "CORVCHIME_AUDIO", "system" }, { "CORVCHIME_MIC", "system" },
            { "SDL_AUDIODRIVER", "no-such-driver" } });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(runUntil([&] { return run.err().find("first frame drawn") != std::string::npos || run.ended(); }, kPatience)) << run.err();
    ASSERT_FALSE(run.ended()) << run.err();
    expectDeviceFolders(device);
    const auto err = run.err();
    EXPECT_EQ(countLinesWith(err, "no system output answers"), 1u) << err;
    EXPECT_EQ(countLinesWith(err, "no system input answers"), 1u) << err;
    EXPECT_EQ(countLinesWith(err, "Audio devices: output null, input none"), 1u) << err;

    kill(run.pid(), SIGTERM);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.exitStatus(), 0) << run.err();
}

}
