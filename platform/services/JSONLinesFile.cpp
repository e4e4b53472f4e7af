/*
 * Appends JSON records to a line-per-record file and reads them back, with helpers for the error
 * values and the records' timestamps. append serialises every record into one buffer before it
 * touches the disk, so a record that cannot be serialised leaves the file unchanged. It then
 * creates the folder, opens the file for appending and writes the buffer out. read parses each
 * non-empty line on its own, so one bad line costs only that record. timestamp formats the current
 * time for the records' time fields.
 */
#include "platform/services/JSONLinesFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"

namespace services {

namespace {

// Wraps an errno-style code as a Cocoa-domain write error whose message reads "<what> <path>:
// <system message>", for example "Cannot open /data/hits.jsonl: No such file or directory".
ns::Error writeError(const std::filesystem::path& hostPath, int code, std::string_view what)
{
    return ns::Error::make(std::string(ns::kCocoaErrorDomain), ns::NSFileWriteUnknownError,
        fmt::format("{} {}: {}", what, hostPath.string(), std::strerror(code)));
}

}

std::optional<ns::Error> JSONLinesFile::append(const std::filesystem::path& hostPath, const std::vector<ns::Value>& records)
{
    std::string text;
    for (const auto& record : records) {
        auto line = ns::JSONSerialization::dataWithJSONObject(record);
        // The first record that fails to serialise stops the whole append, and nothing is written.
        if (auto* error = std::get_if<ns::Error>(&line))
            return *error;
        text += std::get<std::string>(line);
        text += '\n';
    }
    // An empty records vector creates neither the folder nor the file.
    if (text.empty())
        return std::nullopt;

    std::error_code ec;
    std::filesystem::create_directories(hostPath.parent_path(), ec);
    if (ec)
        return writeError(hostPath.parent_path(), ec.value(), "Cannot create the folder");

    // O_APPEND makes each write land at the current end of the file; the 0644 mode applies only
    // when the file is created here.
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return writeError(hostPath, errno, "Cannot open");
    std::size_t written = 0;
    // write may accept only part of the buffer, so the loop resumes at the first unwritten byte; a
    // call interrupted by a signal (EINTR) is retried.
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved before close, because close may overwrite it.
            int code = errno;
            ::close(fd);
            return writeError(hostPath, code, "Cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    // close can report a write error that surfaced late, so its failure also counts as a failed
    // write.
    if (::close(fd) != 0)
        return writeError(hostPath, errno, "Cannot write");
    return std::nullopt;
}

std::vector<ns::Value> JSONLinesFile::read(const std::filesystem::path& hostPath)
{
    std::vector<ns::Value> records;
    // A missing or unreadable file leaves the stream failed, so the loop never runs and the result
    // is empty.
    std::ifstream in(hostPath);
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        // The counter advances before blank lines are skipped, so logged numbers match the file's
        // line numbers.
        ++number;
        if (line.empty())
            continue;
        auto parsed = ns::JSONSerialization::JSONObjectWithData(line);
        if (auto* value = std::get_if<ns::Value>(&parsed))
            records.push_back(std::move(*value));
        else
            ns::logf("{}:{}: not a JSON record ({})", hostPath.string(), number, std::get<ns::Error>(parsed).localizedDescription());
    }
    return records;
}

std::string JSONLinesFile::timestamp()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // This is the sub-second part of the same instant; 45.123 s into the minute gives 123 here and
    // text ending in ":45.123Z".
    auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // {:03} pads with zeros, so 7 ms becomes ".007".
    return fmt::format("{}.{:03}Z", text, milliseconds);
}

}
