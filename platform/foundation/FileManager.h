#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/DirectoryEnumerator.h"
#include "platform/foundation/Error.h"

namespace ns {

// The platform's Cocoa error domain and the file codes its file operations give.
inline constexpr std::string_view kCocoaErrorDomain = "NSCocoaErrorDomain";
enum FileErrorCode : long {
    NSFileNoSuchFileError = 4,
    NSFileReadUnknownError = 256,
    NSFileReadNoPermissionError = 257,
    NSFileReadInvalidFileNameError = 258,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteInvalidFileNameError = 514,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
    NSFileWriteVolumeReadOnlyError = 642,
};

struct FileAttributes {
    std::uint64_t size = 0;
    bool isDirectory = false;
    std::chrono::system_clock::time_point modificationDate;
};

// The error of a file operation on a device path that failed with a system error number: in the
// Cocoa domain, "“<name>” couldn’t be <verb> because <reason>.", its code chosen by the number
// and by whether the operation writes, with the path and the underlying error in its user info.
Error fileError(int errorNumber, std::string_view verb, bool writes, std::string_view path);

// The file operations of the device. Every path is a device path mapped through
// ns::DeviceRoot; a path that would leave the root or that holds a NUL is refused (the
// operation fails with an invalid-name error and touches nothing). Failing operations return false or none and, when asked, an error in
// the Cocoa domain whose user info holds the device path ("NSFilePath") and the system's
// error ("NSUnderlyingError"). Stateless: any thread.
class FileManager {
public:
    static FileManager& defaultManager();

    bool fileExistsAtPath(std::string_view path) const;
    bool fileExistsAtPath(std::string_view path, bool& isDirectory) const;
    bool isReadableFileAtPath(std::string_view path) const;
    // A regular file, or a link to one: not a folder, a FIFO or a device.
    bool isRegularFileAtPath(std::string_view path) const;

    // Removes a file, a link, or a folder with all it holds.
    bool removeItemAtPath(std::string_view path, std::optional<Error>* error = nullptr) const;
    // Fails when the source is missing or something exists at the destination; never replaces
    // what appears at the destination meanwhile.
    bool moveItemAtPath(std::string_view source, std::string_view destination, std::optional<Error>* error = nullptr) const;
    // Puts the item at `replacement` in the place of `original` in one step: at every moment one
    // of the two is at `original`, and when it fails the original is as it was. The original
    // may be a file or a link (the link itself is replaced) or missing; a folder is never
    // replaced.
    bool replaceItemAtPath(std::string_view original, std::string_view replacement, std::optional<Error>* error = nullptr) const;
    bool copyItemAtPath(std::string_view source, std::string_view destination, std::optional<Error>* error = nullptr) const;
    // Without intermediate folders the parent must exist and the folder must not.
    bool createDirectoryAtPath(std::string_view path, bool withIntermediateDirectories, std::optional<Error>* error = nullptr) const;

    // The names in one folder, in the file system's order (not sorted), hidden ones included.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(std::string_view path, std::optional<Error>* error = nullptr) const;
    // Walks a folder and all below it; a path that is not a readable folder walks nothing.
    std::shared_ptr<DirectoryEnumerator> enumeratorAtPath(std::string_view path) const;

    // A whole file; a large one is mapped. None for a missing file or a folder.
    std::optional<Data> contentsAtPath(std::string_view path) const;
    // Writes the file in one step (a scratch file renamed over the path), replacing an
    // existing file. The folder must exist.
    bool createFileAtPath(std::string_view path, std::span<const std::uint8_t> contents) const;
    bool createFileAtPath(std::string_view path, std::string_view text) const;

    // Of the item itself: a symbolic link is not followed.
    std::optional<FileAttributes> attributesOfItemAtPath(std::string_view path, std::optional<Error>* error = nullptr) const;

    std::string temporaryDirectory() const;
    std::string documentsDirectory() const;

protected:
    FileManager() = default;
};

}
