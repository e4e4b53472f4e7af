#include "platform/foundation/NoReplaceRename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ns {

int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL: the file system does not know the flag (or a folder would go into itself, which
    // the fallback refuses as well).
    if (errno == EINVAL || errno == ENOSYS)
        return renameByLinking(from, to);
    return errno;
}

int renameByLinking(const std::filesystem::path& from, const std::filesystem::path& to)
{
    struct stat info { };
    if (lstat(from.c_str(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode)) {
        // Folders have no hard links; a rename over an empty folder of our own is one step, and
        // fails if anything was put into it meanwhile.
        if (mkdir(to.c_str(), 0700) != 0)
            return errno;
        if (rename(from.c_str(), to.c_str()) == 0)
            return 0;
        int errorNumber = errno;
        rmdir(to.c_str());
        return errorNumber;
    }
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0)
        return errno;
    if (unlink(from.c_str()) == 0)
        return 0;
    int errorNumber = errno;
    unlink(to.c_str());
    return errorNumber;
}

}
