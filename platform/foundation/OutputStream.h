#pragma once

#include "platform/foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

enum class StreamStatus {
    NotOpen,
    Open,
    Closed,
    Error,
};

// Bytes written into a file of the device, as they come.
//
// A stream that does not append never leaves a half-written file under its path: it writes a
// hidden scratch file beside the path and puts that in the path's place when it is closed, so
// a file already there stays whole until then. A stream that is discarded, or released while
// open, removes its scratch file and leaves the path as it was. An appending stream writes at
// the end of the file at the path (created when missing).
//
// Made on one thread and then used by one thread at a time (a download writes it on its worker).
class OutputStream {
public:
    static std::shared_ptr<OutputStream> outputStreamToFileAtPath(std::string_view path, bool shouldAppend);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    const std::string& path() const { return m_path; }
    bool shouldAppend() const { return m_shouldAppend; }
    // The host file the stream ends in; none for a path outside the device root.
    const std::optional<std::filesystem::path>& hostPath() const { return m_hostPath; }

    // Creates the scratch file (or opens the file to append to). The folder must exist. A failure
    // leaves the stream in the error status.
    void open();
    // Writes all `length` bytes and answers how many: `length`, or -1 on failure (or when the
    // stream is not open).
    long write(const std::uint8_t* buffer, std::size_t length);
    // Ends the stream: the scratch file takes the path's place. A failure (the rename) leaves
    // the error status and removes the scratch file.
    void close();
    // Ends the stream without touching the path: the scratch file is removed.
    void discard();

    StreamStatus streamStatus() const { return m_status; }
    const std::optional<Error>& streamError() const { return m_error; }

protected:
    OutputStream(std::string path, bool shouldAppend);

private:
    void fail(int errorNumber, std::string_view verb);
    void removeScratch();

    const std::string m_path;
    const bool m_shouldAppend;
    const std::optional<std::filesystem::path> m_hostPath;
    std::filesystem::path m_scratchPath; // empty when none exists
    int m_fd = -1;
    StreamStatus m_status = StreamStatus::NotOpen;
    std::optional<Error> m_error;
};

}
