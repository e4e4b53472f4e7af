#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// The X display that the desktop tests use: $DISPLAY when it is set (CI's xvfb-run, a desktop
// session), else an Xvfb of the tests' own, started once per process on a display number that
// Xvfb finds free (-displayfd) and stopped when the process ends. DISPLAY is set to it.
class XvfbServer {
public:
    static XvfbServer& shared();

    // The display name (":7"), or none with the reason why there is no display.
    const std::optional<std::string>& display() const { return m_display; }
    const std::string& unavailableReason() const { return m_reason; }

    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

private:
    XvfbServer();
    void start();

    std::optional<std::string> m_display;
    std::string m_reason;
    pid_t m_pid = -1;
};
