#include "support/FifoGuard.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

namespace {

// How often a stuck reader is released once the bound has passed.
constexpr auto kReleaseInterval = std::chrono::milliseconds(50);

}

FifoGuard::FifoGuard(std::filesystem::path fifo, double boundSeconds)
    : m_fifo(std::move(fifo))
{
    std::filesystem::create_directories(m_fifo.parent_path());
    m_made = mkfifo(m_fifo.c_str(), 0644) == 0;
    if (m_made)
        m_watcher = std::thread([this, boundSeconds] { watch(boundSeconds); });
}

FifoGuard::~FifoGuard()
{
    done();
}

void FifoGuard::done()
{
    {
        std::lock_guard guard(m_lock);
        m_done = true;
        m_changed.notify_all();
    }
    // A release under way has been noted once the watcher is gone.
    if (m_watcher.joinable())
        m_watcher.join();
}

bool FifoGuard::hadToRelease() const
{
    std::lock_guard guard(m_lock);
    return m_released;
}

void FifoGuard::watch(double boundSeconds)
{
    std::unique_lock guard(m_lock);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(boundSeconds));
    while (!m_changed.wait_for(guard, wait, [this] { return m_done; })) {
        guard.unlock();
        // Opening for writing without waiting works only while a reader has the FIFO open; the
        // writer's arrival lets a reader's open return, and its leaving ends the reader's read.
        int fd = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
        guard.lock();
        m_released = m_released || fd >= 0;
        wait = kReleaseInterval;
    }
}

}
