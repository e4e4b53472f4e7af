/*
 * Implements Data as a shared pointer to one Storage holding either a byte vector or a read-only
 * file mapping, so copies of a Data share it. Reading a file opens it without blocking and checks
 * that it is a regular file. It then maps the file when the file reaches kMappingThreshold, and
 * otherwise, or when mapping fails, reads it to the end.
 */
#include "platform/foundation/Data.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ns {

// Owns either a vector of bytes or a mapping, which it unmaps when the last copy goes.
class Data::Storage {
public:
    explicit Storage(Bytes bytes)
        : m_bytes(std::move(bytes))
    {
    }
    Storage(void* mapping, std::size_t length)
        : m_mapping(mapping)
        , m_mappedLength(length)
    {
    }
    ~Storage()
    {
        // Runs when the last Data sharing this storage goes.
        if (m_mapping)
            munmap(m_mapping, m_mappedLength);
    }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    const std::uint8_t* bytes() const { return m_mapping ? static_cast<const std::uint8_t*>(m_mapping) : m_bytes.data(); }
    std::size_t length() const { return m_mapping ? m_mappedLength : m_bytes.size(); }
    bool isMapped() const { return m_mapping != nullptr; }

private:
    Bytes m_bytes;
    void* m_mapping = nullptr;
    std::size_t m_mappedLength = 0;
};

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    // Closes the descriptor on every return of the file read, on success or failure.
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads to the end of the file, whatever size it claimed.
std::optional<Bytes> readAll(int fd, std::size_t sizeHint)
{
    Bytes bytes;
    bytes.reserve(sizeHint);
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        auto n = read(fd, buffer, sizeof buffer);
        // A read broken by a signal is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

}

// Empty storage rather than none, so every accessor can dereference m_storage.
Data::Data()
    : Data(Bytes {})
{
}

Data::Data(Bytes bytes)
    : m_storage(std::make_shared<const Storage>(std::move(bytes)))
{
}

Data::Data(std::shared_ptr<const Storage> storage)
    : m_storage(std::move(storage))
{
}

std::optional<Data> Data::dataWithContentsOfFile(const std::filesystem::path& hostPath)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever. The type is checked on
    // what was opened, so nothing can be swapped in between.
    FileDescriptor fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat info { };
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    auto size = static_cast<std::size_t>(info.st_size);
    // A 300 KB file is mapped; a 100 KB or empty file is read, being under 256 KiB.
    if (size >= kMappingThreshold) {
        void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        // The mapping stays valid after the descriptor closes on return; if mmap fails, the file
        // is read instead.
        if (mapping != MAP_FAILED)
            return Data(std::make_shared<const Storage>(mapping, size));
    }
    auto bytes = readAll(fd.get(), size);
    if (!bytes)
        return std::nullopt;
    return Data(std::move(*bytes));
}

const std::uint8_t* Data::bytes() const
{
    return m_storage->bytes();
}

std::size_t Data::length() const
{
    return m_storage->length();
}

bool Data::isMapped() const
{
    return m_storage->isMapped();
}

bool Data::operator==(const Data& other) const
{
    // Compares contents, not storage: a mapped copy and a read copy of the same bytes are equal.
    return std::equal(bytes(), bytes() + length(), other.bytes(), other.bytes() + other.length());
}

}
