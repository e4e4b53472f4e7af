#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// The X display of the tests that open windows or the web engine: an Xvfb of the process's own,
// started once on a display number that Xvfb finds free (-displayfd) and stopped when the process
// ends (or dies), so that tests running side by side never see each other's windows; DISPLAY is set
// to it. Without Xvfb, $DISPLAY (a desktop session) when it is set.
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
    void start(const std::filesystem::path& xvfb);

    std::optional<std::string> m_display;
    std::string m_reason;
    pid_t m_pid = -1;
};
