/*
 * Writes log lines to standard error with a timestamped prefix and copies each line into every
 * live LogCapture. Captures register a heap-held State in a process-wide list under one lock;
 * log() appends to each under that lock plus the State's own lock, and a capture's destructor
 * unregisters it under the same registry lock, so no line lands in a State that is being
 * destroyed.
 */
#include "platform/foundation/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace ns {

struct LogCapture::State {
    mutable std::mutex lock;
    std::vector<std::string> lines; // guarded by lock
    bool quiet = true;
};

namespace {

std::mutex& registryLock()
{
    static std::mutex m;
    return m;
}

std::vector<LogCapture::State*>& captures()
{
    static std::vector<LogCapture::State*> list; // guarded by registryLock()
    return list;
}

std::string prefix()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    auto t = system_clock::to_time_t(now);
    // Milliseconds within the second: 12345 ms since the epoch gives 12345 % 1000 = 345, printed
    // with three digits.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm {};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    return fmt::format("{}.{:03} corvchime[{}:{:x}] ", stamp, ms, getpid(), static_cast<long>(syscall(SYS_gettid)));
}

}

void log(std::string_view line)
{
    // Output to standard error is skipped when at least one live capture is quiet; with no
    // captures the line is always printed.
    bool quiet = false;
    {
        std::lock_guard guard(registryLock());
        for (auto* state : captures()) {
            std::lock_guard g(state->lock);
            state->lines.emplace_back(line);
            quiet = quiet || state->quiet;
        }
    }
    if (!quiet) {
        std::string text = prefix();
        text.append(line);
        text.push_back('\n');
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

LogCapture::LogCapture(bool quiet)
    : m_state(std::make_unique<State>())
{
    m_state->quiet = quiet;
    std::lock_guard guard(registryLock());
    captures().push_back(m_state.get());
}

LogCapture::~LogCapture()
{
    {
        std::lock_guard guard(registryLock());
        auto& list = captures();
        list.erase(std::remove(list.begin(), list.end(), m_state.get()), list.end());
    }
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard g(m_state->lock);
    return m_state->lines;
}

bool LogCapture::contains(std::string_view text) const
{
    std::lock_guard g(m_state->lock);
    return std::any_of(m_state->lines.begin(), m_state->lines.end(),
        [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::size_t LogCapture::count(std::string_view line) const
{
    std::lock_guard g(m_state->lock);
    return static_cast<std::size_t>(std::count(m_state->lines.begin(), m_state->lines.end(), line));
}

void LogCapture::clear()
{
    std::lock_guard g(m_state->lock);
    m_state->lines.clear();
}

}
