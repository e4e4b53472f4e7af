#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fixtures {

// A FIFO at a host path, for code that must never wait on one: reading a FIFO that no one
// writes waits for ever. Should the test still be going after `boundSeconds` with a reader
// holding the FIFO, the guard opens it for writing and closes it again, which releases a reader
// stuck in opening or reading it (the reader then sees an empty file), and notes that it had
// to. Call done() when the reading is over.
class FifoGuard {
public:
    FifoGuard(std::filesystem::path fifo, double boundSeconds);
    ~FifoGuard();
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    // False when the FIFO could not be made.
    bool made() const { return m_made; }
    void done();
    // Whether a reader had to be released (which it never should); after done().
    bool hadToRelease() const;

private:
    void watch(double boundSeconds);

    std::filesystem::path m_fifo;
    bool m_made = false;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false; // guarded by m_lock
    bool m_released = false; // guarded by m_lock
    std::thread m_watcher;
};

}
