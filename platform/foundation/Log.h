#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace ns {

// The system log: free-text lines without levels, written to standard error in the
// platform's style ("2026-12-14 05:49:45.123 corvchime[1234:5678] text").
void log(std::string_view line);

template<typename... Args>
void logf(fmt::format_string<Args...> format, Args&&... args)
{
    log(fmt::format(format, std::forward<Args>(args)...));
}

// Captures the text of every logged line (without the prefix) while it lives; lines still
// go to standard error unless `quiet` is set. Thread-safe. Captures nest: each sees every line.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const; // some line contains the text
    std::size_t count(std::string_view line) const; // lines exactly equal to the text
    void clear();

    struct State; // what the log's registry of captures holds

private:
    std::unique_ptr<State> m_state;
};

}
