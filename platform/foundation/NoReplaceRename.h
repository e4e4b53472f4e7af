#pragma once

#include <filesystem>

namespace ns {

// Renames a host path unless something is at the destination, in one step, so that what appears
// there meanwhile is never replaced: renameat2 with RENAME_NOREPLACE, or renameByLinking where
// the file system does not know that flag. 0, or the errno of the failure (EEXIST when the
// destination is taken).
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The same without RENAME_NOREPLACE: a file or link is linked at the destination (which fails
// when it is taken) and then unlinked at its source; a folder takes the place of an empty folder
// made for it at the destination.
int renameByLinking(const std::filesystem::path& from, const std::filesystem::path& to);

}
