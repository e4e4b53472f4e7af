/*
 * Implements the device file operations on host paths. Each method maps its device paths through
 * DeviceRoot::hostPath, checks preconditions with lstat so that links are judged as themselves,
 * then does the work with POSIX calls or std::filesystem. Every failure goes through fail, which
 * builds a Cocoa-domain Error from the system error number using codeFor and reasonFor, but only
 * when the caller passed an error slot. Moves and replacements first try a rename. On EXDEV they
 * copy beside the destination under a hidden name and rename that copy into place, so the
 * destination still changes in one step.
 */
#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/NoReplaceRename.h"
#include "platform/foundation/PathUtilities.h"

namespace fs = std::filesystem;

namespace ns {

namespace {

// What an operation was doing when it failed: the verb of its message, and whether the
// failure counts as reading or writing for the error code.
struct Operation {
    std::string_view verb;
    bool writes;
};

// Each verb completes "couldn’t be <verb>". Only kReading picks read codes, so a copy whose source
// is bad is reported as a read failure.
constexpr Operation kRemoving { "removed", true };
constexpr Operation kMoving { "moved", true };
constexpr Operation kReplacing { "replaced", true };
constexpr Operation kCopying { "copied", true };
constexpr Operation kCreating { "created", true };
constexpr Operation kReading { "opened", false };

// Example: ENOENT from a move gives NSFileNoSuchFileError (4), while the same number from a read
// gives NSFileReadNoSuchFileError (260). Unlisted numbers fall to the unknown code of their side.
long codeFor(int errorNumber, const Operation& operation)
{
    switch (errorNumber) {
    case ENOENT:
        return operation.writes ? NSFileNoSuchFileError : NSFileReadNoSuchFileError;
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
        return NSFileWriteFileExistsError;
    case EACCES:
    case EPERM:
        return operation.writes ? NSFileWriteNoPermissionError : NSFileReadNoPermissionError;
    case ENOSPC:
    case EDQUOT:
        return NSFileWriteOutOfSpaceError;
    case EROFS:
        return NSFileWriteVolumeReadOnlyError;
    case ENAMETOOLONG:
    case EINVAL:
        return operation.writes ? NSFileWriteInvalidFileNameError : NSFileReadInvalidFileNameError;
    default:
        return operation.writes ? NSFileWriteUnknownError : NSFileReadUnknownError;
    }
}

// This is the clause after "because". Numbers without a phrase of their own fall back to the
// system's strerror text.
std::string reasonFor(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return "there is no such file";
    case ENOTDIR:
        return "it isn\u2019t a folder";
    case EEXIST:
    case ENOTEMPTY:
        return "an item with the same name already exists";
    case EISDIR:
        return "it is a folder";
    case EACCES:
    case EPERM:
        return "you don\u2019t have permission to access it";
    case ENOSPC:
    case EDQUOT:
        return "there isn\u2019t enough space";
    case EROFS:
        return "the volume is read only";
    case ENAMETOOLONG:
    case EINVAL:
        return "the name is invalid";
    default:
        return std::strerror(errorNumber);
    }
}

// Fills the error, when the caller asked for one, and returns false for the caller to pass on.
bool fail(std::optional<Error>* error, int errorNumber, const Operation& operation, std::string_view path)
{
    // A null slot means the caller wants only the false result, so no Error is built.
    if (error)
        *error = fileError(errorNumber, operation.verb, operation.writes, path);
    return false;
}

// Looks at the item itself without following a final symbolic link; false when nothing is there.
bool itemExists(const fs::path& host)
{
    struct stat info { };
    // A dangling symbolic link counts as present here, unlike in fileExistsAtPath, which follows
    // links.
    return lstat(host.c_str(), &info) == 0;
}

bool isFolder(const fs::path& host)
{
    struct stat info { };
    return lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies a file, link or folder tree to a destination that must not exist; errno on failure.
int copyTree(const fs::path& source, const fs::path& destination)
{
    std::error_code ec;
    // copy_symlinks copies links as links rather than copying what they point to.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return ec ? ec.value() : 0;
}

// Copies a file, link or folder tree under a fresh hidden name beside `destination`, for a move
// across file systems to end with a rename on the destination's own; errno on failure, when
// nothing is left behind.
int copyBeside(const fs::path& source, const fs::path& destination, fs::path& copy)
{
    // Example: the destination "/h/Ringtones/Song.m4r" gives "/h/Ringtones/.Song.m4r.XXXXXX",
    // whose Xs mkstemp replaces to make a name unique in the destination's own folder.
    std::string name = (destination.parent_path() / ("." + destination.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(name.data());
    if (fd < 0)
        return errno;
    // The empty file only reserved the name. It is removed so that fs::copy can create a file,
    // link or folder there.
    close(fd);
    unlink(name.c_str());
    // A partial copy is removed, so a failure leaves nothing beside the destination.
    if (int copyError = copyTree(source, name)) {
        std::error_code ignored;
        fs::remove_all(name, ignored);
        return copyError;
    }
    copy = name;
    return 0;
}

}

Error fileError(int errorNumber, std::string_view verb, bool writes, std::string_view path)
{
    // Example: ENOENT while removing "/tmp/a.m4r" gives “a.m4r” couldn’t be removed because there
    // is no such file., with code 4.
    auto description = fmt::format("\u201c{}\u201d couldn\u2019t be {} because {}.", lastPathComponent(path), verb, reasonFor(errorNumber));
    auto e = Error::make(std::string(kCocoaErrorDomain), codeFor(errorNumber, { verb, writes }), std::move(description));
    e.userInfo["NSFilePath"] = Value(path);
    // The underlying error is a plain dictionary holding a domain and the system error number, not
    // an Error of its own.
    e.userInfo["NSUnderlyingError"] = Value(Dictionary { { "domain", Value("NSPOSIXErrorDomain") }, { "code", Value(errorNumber) } });
    return e;
}

FileManager& FileManager::defaultManager()
{
    // A local subclass reaches the protected constructor. The function-local static is built once,
    // on the first call, and concurrent first calls wait for it as C++ requires.
    struct Shared : FileManager { };
    static Shared manager;
    return manager;
}

bool FileManager::fileExistsAtPath(std::string_view path) const
{
    bool isDirectory = false;
    return fileExistsAtPath(path, isDirectory);
}

bool FileManager::fileExistsAtPath(std::string_view path, bool& isDirectory) const
{
    auto host = DeviceRoot::hostPath(path);
    struct stat info { };
    // stat follows links, so a dangling link reads as missing. isDirectory is left untouched
    // whenever false is returned.
    if (!host || stat(host->c_str(), &info) != 0)
        return false;
    isDirectory = S_ISDIR(info.st_mode);
    return true;
}

bool FileManager::isReadableFileAtPath(std::string_view path) const
{
    auto host = DeviceRoot::hostPath(path);
    return host && access(host->c_str(), R_OK) == 0;
}

bool FileManager::isRegularFileAtPath(std::string_view path) const
{
    auto host = DeviceRoot::hostPath(path);
    struct stat info { };
    return host && stat(host->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileManager::removeItemAtPath(std::string_view path, std::optional<Error>* error) const
{
    auto host = DeviceRoot::hostPath(path);
    if (!host)
        return fail(error, EINVAL, kRemoving, path);
    // Removing the device root would empty the whole root folder, so it is refused with a
    // permission error even though the path is valid.
    if (DeviceRoot::normalize(path) == "/")
        return fail(error, EPERM, kRemoving, path);
    // remove_all reports success on a missing path, so absence is turned into ENOENT here.
    if (!itemExists(*host))
        return fail(error, ENOENT, kRemoving, path);
    std::error_code ec;
    fs::remove_all(*host, ec);
    if (ec)
        return fail(error, ec.value(), kRemoving, path);
    return true;
}

bool FileManager::moveItemAtPath(std::string_view source, std::string_view destination, std::optional<Error>* error) const
{
    auto from = DeviceRoot::hostPath(source);
    auto to = DeviceRoot::hostPath(destination);
    if (!from)
        return fail(error, EINVAL, kMoving, source);
    if (!to)
        return fail(error, EINVAL, kMoving, destination);
    if (!itemExists(*from))
        return fail(error, ENOENT, kMoving, source);
    // Checked first, so an existing destination reports EEXIST before any rename is tried.
    if (itemExists(*to))
        return fail(error, EEXIST, kMoving, destination);
    int errorNumber = renameWithoutReplacing(*from, *to);
    if (errorNumber == 0)
        return true;
    // Only EXDEV, meaning source and destination are on different file systems, falls through to
    // copying; any other rename error is final.
    if (errorNumber != EXDEV)
        return fail(error, errorNumber, kMoving, destination);
    // Another file system: a copy beside the destination, renamed into place, then the source goes.
    fs::path copy;
    if (int copyError = copyBeside(*from, *to, copy))
        return fail(error, copyError, kMoving, destination);
    // The copy goes into place through the same non-replacing rename and is discarded if that
    // rename fails.
    if (int renameError = renameWithoutReplacing(copy, *to)) {
        std::error_code ignored;
        fs::remove_all(copy, ignored);
        return fail(error, renameError, kMoving, destination);
    }
    std::error_code ec;
    // The source is removed only now. If that fails, the destination already holds the moved item
    // and the error names the source.
    fs::remove_all(*from, ec);
    if (ec)
        return fail(error, ec.value(), kMoving, source);
    return true;
}

bool FileManager::replaceItemAtPath(std::string_view original, std::string_view replacement, std::optional<Error>* error) const
{
    auto to = DeviceRoot::hostPath(original);
    auto from = DeviceRoot::hostPath(replacement);
    if (!to)
        return fail(error, EINVAL, kReplacing, original);
    if (!from)
        return fail(error, EINVAL, kReplacing, replacement);
    if (!itemExists(*from))
        return fail(error, ENOENT, kReplacing, replacement);
    // Both sides are checked for folders: the replacement must be a file or link, and the original
    // must not be a folder.
    if (isFolder(*from))
        return fail(error, EISDIR, kReplacing, replacement);
    if (isFolder(*to))
        return fail(error, EISDIR, kReplacing, original);
    // One step, and a file never takes the place of a folder, even one that appears meanwhile.
    if (rename(from->c_str(), to->c_str()) == 0)
        return true;
    // As in moveItemAtPath, only EXDEV leads to a copy. Other errors, such as EISDIR from a folder
    // that appeared at the original, end here.
    if (errno != EXDEV)
        return fail(error, errno, kReplacing, original);
    // Another file system: a copy beside the original first, which then replaces it in one step.
    fs::path copy;
    if (int copyError = copyBeside(*from, *to, copy))
        return fail(error, copyError, kReplacing, original);
    std::error_code ec;
    // A plain rename here, unlike in moveItemAtPath, because replacing the original is the point.
    if (rename(copy.c_str(), to->c_str()) != 0) {
        // errno is saved before remove_all, which could overwrite it.
        int errorNumber = errno;
        fs::remove_all(copy, ec);
        return fail(error, errorNumber, kReplacing, original);
    }
    // The replacement is in place; a copy left at its old place is only clutter.
    fs::remove(*from, ec);
    return true;
}

bool FileManager::copyItemAtPath(std::string_view source, std::string_view destination, std::optional<Error>* error) const
{
    auto from = DeviceRoot::hostPath(source);
    auto to = DeviceRoot::hostPath(destination);
    if (!from)
        return fail(error, EINVAL, kReading, source);
    if (!to)
        return fail(error, EINVAL, kCopying, destination);
    if (!itemExists(*from))
        return fail(error, ENOENT, kReading, source);
    if (itemExists(*to))
        return fail(error, EEXIST, kCopying, destination);
    // Refuses copying a folder into itself. From "/h/A" to "/h/A/B" the relative path is "B",
    // which does not start with "..", so the copy is refused; "/h/C" gives "../C" and passes.
    auto relative = to->lexically_relative(*from);
    if (!relative.empty() && *relative.begin() != "..")
        return fail(error, EINVAL, kCopying, destination); // into itself
    // A missing parent folder is reported as ENOENT on the destination before any copying starts.
    if (!itemExists(to->parent_path()))
        return fail(error, ENOENT, kCopying, destination);
    if (int copyError = copyTree(*from, *to))
        return fail(error, copyError, kCopying, destination);
    return true;
}

bool FileManager::createDirectoryAtPath(std::string_view path, bool withIntermediateDirectories, std::optional<Error>* error) const
{
    auto host = DeviceRoot::hostPath(path);
    if (!host)
        return fail(error, EINVAL, kCreating, path);
    if (withIntermediateDirectories) {
        bool isDirectory = false;
        // An existing folder counts as success and an existing non-folder as EEXIST; the
        // expression returns true, or the false that fail returns.
        if (fileExistsAtPath(path, isDirectory))
            return isDirectory || fail(error, EEXIST, kCreating, path);
        std::error_code ec;
        fs::create_directories(*host, ec);
        if (ec)
            return fail(error, ec.value(), kCreating, path);
        return true;
    }
    // Without intermediates, mkdir alone enforces the rules: EEXIST for an existing item, ENOENT
    // for a missing parent. The process umask further reduces the 0755 mode.
    if (mkdir(host->c_str(), 0755) != 0)
        return fail(error, errno, kCreating, path);
    return true;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(std::string_view path, std::optional<Error>* error) const
{
    auto host = DeviceRoot::hostPath(path);
    if (!host) {
        fail(error, EINVAL, kReading, path);
        return std::nullopt;
    }
    std::error_code ec;
    fs::directory_iterator entries(*host, ec);
    if (ec) {
        fail(error, ec.value(), kReading, path);
        return std::nullopt;
    }
    std::vector<std::string> names;
    // Iterated with error codes rather than exceptions. Any increment error discards the names
    // gathered so far and reports the failure.
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(ec)) {
        if (ec)
            break;
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        fail(error, ec.value(), kReading, path);
        return std::nullopt;
    }
    return names;
}

std::shared_ptr<DirectoryEnumerator> FileManager::enumeratorAtPath(std::string_view path) const
{
    // A refused path passes none, which yields an enumerator that gives nothing.
    return DirectoryEnumerator::enumeratorAtHostPath(DeviceRoot::hostPath(path));
}

std::optional<Data> FileManager::contentsAtPath(std::string_view path) const
{
    auto host = DeviceRoot::hostPath(path);
    if (!host)
        return std::nullopt;
    // A refused path gives none without touching the file system; everything else is left to
    // Data::dataWithContentsOfFile.
    return Data::dataWithContentsOfFile(*host);
}

bool FileManager::createFileAtPath(std::string_view path, std::span<const std::uint8_t> contents) const
{
    auto host = DeviceRoot::hostPath(path);
    // The device root itself can never become a file.
    if (!host || DeviceRoot::normalize(path) == "/")
        return false;
    // The scratch file sits beside the target, so the final rename stays within one file system
    // and replaces the target in one step.
    std::string scratch = host->string() + ".XXXXXX";
    int fd = mkstemp(scratch.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file with mode 0600; it is widened to 0644 before any bytes are written.
    bool written = fchmod(fd, 0644) == 0;
    // Writes until everything is out. A short write continues from done, EINTR retries, and a zero
    // or negative count ends the loop as a failure. Empty contents skip the loop and produce an
    // empty file.
    for (std::size_t done = 0; written && done < contents.size();) {
        auto n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // close runs even after a failed write, and its result counts too, since a write error can
    // surface only when the file is closed.
    written = close(fd) == 0 && written;
    // Any failure leaves the target as it was and removes the scratch file.
    if (!written || rename(scratch.c_str(), host->c_str()) != 0) {
        unlink(scratch.c_str());
        return false;
    }
    return true;
}

bool FileManager::createFileAtPath(std::string_view path, std::string_view text) const
{
    return createFileAtPath(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<FileAttributes> FileManager::attributesOfItemAtPath(std::string_view path, std::optional<Error>* error) const
{
    auto host = DeviceRoot::hostPath(path);
    if (!host) {
        fail(error, EINVAL, kReading, path);
        return std::nullopt;
    }
    struct stat info { };
    if (lstat(host->c_str(), &info) != 0) {
        fail(error, errno, kReading, path);
        return std::nullopt;
    }
    FileAttributes attributes;
    attributes.size = static_cast<std::uint64_t>(info.st_size);
    attributes.isDirectory = S_ISDIR(info.st_mode);
    // Seconds and nanoseconds are joined, then cast to system_clock's own tick; for example, 1 s
    // and 500000000 ns become 1.5 s.
    auto sinceEpoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    attributes.modificationDate = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
    return attributes;
}

std::string FileManager::temporaryDirectory() const
{
    // A device path, not the host folder behind it.
    return std::string(kTemporaryFolder);
}

std::string FileManager::documentsDirectory() const
{
    return std::string(kDocumentsFolder);
}

}
