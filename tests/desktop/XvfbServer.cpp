/*
 * Provides one X display for all the desktop tests in the process, created on the first call to
 * shared(). It prefers a private Xvfb found on PATH, reads that server's display number from a
 * pipe and exports it as DISPLAY. Failing that, it uses an existing DISPLAY, and otherwise it
 * records a reason. The destructor stops only a server it spawned itself.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace {

// How long Xvfb may take to announce its display.
constexpr int kStartTimeoutMilliseconds = 20000;

std::optional<std::filesystem::path> findInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // Without PATH, the usual system folders are searched.
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets a trailing colon yield a final empty folder. For example, "/a::/b" yields "/a",
    // "" and "/b", and an empty folder checks the program relative to the working directory.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

}

XvfbServer& XvfbServer::shared()
{
    static XvfbServer server;
    return server;
}

XvfbServer::XvfbServer()
{
    if (auto xvfb = findInPath("Xvfb")) {
        start(*xvfb);
        return;
    }
    // An existing display is used as it is, and nothing is spawned.
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        m_display = display;
        return;
    }
    m_reason = "Xvfb is not installed (scripts/install-deps installs it) and DISPLAY is not set";
}

XvfbServer::~XvfbServer()
{
    if (m_pid <= 0)
        return;
    // SIGTERM, then waitpid, which reaps the child so that it does not stay a zombie.
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
}

void XvfbServer::start(const std::filesystem::path& xvfb)
{
    int pipeFds[2];
    // Both ends close on exec, so no other spawned program inherits the pipe.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_reason = "cannot make a pipe for Xvfb";
        return;
    }
    // The writing end goes to Xvfb without close-on-exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    // Nothing of the test's output either: a test that a sanitizer ends at once leaves the server
    // behind, and a server that held the test's output would keep CTest waiting for it.
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    // -displayfd 3 makes Xvfb pick a free display and write its number to fd 3; -noreset keeps the
    // server from resetting when its last client leaves.
    std::vector<std::string> arguments { xvfb.string(), "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(devNull);
    // The parent drops its writing end so that read() sees end of file if Xvfb exits before
    // announcing a display.
    close(pipeFds[1]);
    if (spawned != 0) {
        m_pid = -1;
        close(pipeFds[0]);
        m_reason = fmt::format("cannot start {}", xvfb.string());
        return;
    }
    // Xvfb writes its display number once it listens.
    std::string number;
    pollfd readable { pipeFds[0], POLLIN, 0 };
    // Reading stops at a newline, at end of file, at a read error, or after a 20-second wait with
    // no data.
    while (number.find('\n') == std::string::npos && poll(&readable, 1, kStartTimeoutMilliseconds) > 0) {
        char buffer[16];
        const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        m_reason = "Xvfb did not announce a display";
        return;
    }
    // For example, reading 1 and a newline gives ":1".
    m_display = ":" + number.substr(0, number.find('\n'));
    // Overwriting DISPLAY sends later clients that read it to this server.
    setenv("DISPLAY", m_display->c_str(), 1);
}
