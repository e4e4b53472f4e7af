#include "platform/foundation/OutputStream.h"

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ns {

namespace {

// A file name holds at most this many bytes.
constexpr std::size_t kMaximumNameLength = 255;
constexpr std::string_view kScratchSuffix = ".part";
constexpr std::string_view kScratchUniquePart = ".XXXXXX";

// ".<name>.XXXXXX.part" beside the file, its name shortened (on a character boundary) so the
// whole stays a valid file name.
std::string scratchTemplate(const std::filesystem::path& host)
{
    const std::string name = host.filename().string();
    const std::size_t room = kMaximumNameLength - 1 - kScratchUniquePart.size() - kScratchSuffix.size();
    std::size_t length = std::min(name.size(), room);
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::string scratch = ".";
    scratch.append(name, 0, length).append(kScratchUniquePart).append(kScratchSuffix);
    return (host.parent_path() / scratch).string();
}

}

std::shared_ptr<OutputStream> OutputStream::outputStreamToFileAtPath(std::string_view path, bool shouldAppend)
{
    return std::shared_ptr<OutputStream>(new OutputStream(std::string(path), shouldAppend));
}

OutputStream::OutputStream(std::string path, bool shouldAppend)
    : m_path(std::move(path))
    , m_shouldAppend(shouldAppend)
    , m_hostPath(DeviceRoot::normalize(m_path) == "/" ? std::nullopt : DeviceRoot::hostPath(m_path))
{
}

OutputStream::~OutputStream()
{
    if (m_status == StreamStatus::Open)
        discard();
}

void OutputStream::open()
{
    if (m_status != StreamStatus::NotOpen)
        return;
    if (!m_hostPath)
        return fail(EINVAL, "saved");
    if (m_shouldAppend) {
        m_fd = ::open(m_hostPath->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } else {
        std::string scratch = scratchTemplate(*m_hostPath);
        m_fd = ::mkostemps(scratch.data(), static_cast<int>(kScratchSuffix.size()), O_CLOEXEC);
        if (m_fd >= 0) {
            m_scratchPath = scratch;
            ::fchmod(m_fd, 0644);
        }
    }
    if (m_fd < 0)
        return fail(errno, "saved");
    m_status = StreamStatus::Open;
}

long OutputStream::write(const std::uint8_t* buffer, std::size_t length)
{
    if (m_status != StreamStatus::Open)
        return -1;
    for (std::size_t done = 0; done < length;) {
        const ssize_t count = ::write(m_fd, buffer + done, length - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            fail(count < 0 ? errno : ENOSPC, "saved");
            return -1;
        }
        done += static_cast<std::size_t>(count);
    }
    return static_cast<long>(length);
}

void OutputStream::close()
{
    if (m_status != StreamStatus::Open)
        return;
    const bool closed = ::close(m_fd) == 0;
    const int closeError = errno;
    m_fd = -1;
    if (!closed)
        return fail(closeError, "saved");
    if (!m_scratchPath.empty()) {
        if (::rename(m_scratchPath.c_str(), m_hostPath->c_str()) != 0)
            return fail(errno, "saved");
        m_scratchPath.clear();
    }
    m_status = StreamStatus::Closed;
}

void OutputStream::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    removeScratch();
    if (m_status == StreamStatus::Open || m_status == StreamStatus::NotOpen)
        m_status = StreamStatus::Closed;
}

void OutputStream::fail(int errorNumber, std::string_view verb)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    removeScratch();
    m_status = StreamStatus::Error;
    m_error = fileError(errorNumber, verb, true, m_path);
}

void OutputStream::removeScratch()
{
    if (m_scratchPath.empty())
        return;
    ::unlink(m_scratchPath.c_str());
    m_scratchPath.clear();
}

}
