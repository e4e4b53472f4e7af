#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

// How long Xvfb may take to announce its display.
constexpr int kStartTimeoutMilliseconds = 20000;

std::optional<std::filesystem::path> findInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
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
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
}

void XvfbServer::start(const std::filesystem::path& xvfb)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_reason = "cannot make a pipe for Xvfb";
        return;
    }
    std::vector<std::string> arguments { xvfb.string(), "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    m_pid = fork();
    if (m_pid == 0) {
        // Only what is safe between fork and exec. The server ends with the test, even one that
        // crashed; it holds none of the test's outputs (a reader of those would wait for it). The
        // writing end of the pipe goes to it without close-on-exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (pipeFds[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(pipeFds[1], 3);
        execv(xvfb.c_str(), argv.data());
        _exit(127);
    }
    close(devNull);
    close(pipeFds[1]);
    if (m_pid < 0) {
        m_pid = -1;
        close(pipeFds[0]);
        m_reason = fmt::format("cannot start {}", xvfb.string());
        return;
    }
    // Xvfb writes its display number once it listens.
    std::string number;
    pollfd readable { pipeFds[0], POLLIN, 0 };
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
    m_display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", m_display->c_str(), 1);
}
