/*
 * Walks a host folder depth first, with one open directory stream per level kept on a stack whose
 * innermost stream is read next. nextObject reads the innermost stream and pops it when it runs
 * out. When it returns a folder, it marks that folder as pending and opens it only on the
 * following call, so skipDescendants can cancel it in between.
 */
#include "platform/foundation/DirectoryEnumerator.h"

#include <dirent.h>
#include <sys/stat.h>

namespace ns {

// One level of the walk; the deleter closes the stream when the level is popped or the enumerator
// is destroyed.
struct DirectoryEnumerator::OpenFolder {
    struct Closer {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    std::unique_ptr<DIR, Closer> dir;
    std::string relativePath; // "" for the walked folder itself
};

std::shared_ptr<DirectoryEnumerator> DirectoryEnumerator::enumeratorAtHostPath(std::optional<std::filesystem::path> hostFolder)
{
    return std::shared_ptr<DirectoryEnumerator>(new DirectoryEnumerator(std::move(hostFolder)));
}

DirectoryEnumerator::DirectoryEnumerator(std::optional<std::filesystem::path> hostFolder)
{
    // With no host path the stack stays empty, so the first nextObject gives none.
    if (!hostFolder)
        return;
    m_root = std::move(*hostFolder);
    enter("");
}

DirectoryEnumerator::~DirectoryEnumerator() = default;

void DirectoryEnumerator::enter(const std::string& relativePath)
{
    auto host = relativePath.empty() ? m_root : m_root / relativePath;
    // A folder that opendir refuses is not pushed: it has already been given, and its content is
    // skipped.
    if (DIR* dir = opendir(host.c_str()))
        m_stack.push_back({ std::unique_ptr<DIR, OpenFolder::Closer>(dir), relativePath });
}

std::optional<std::string> DirectoryEnumerator::nextObject()
{
    if (m_pendingFolder) {
        enter(*m_pendingFolder);
        m_pendingFolder.reset();
    }
    while (!m_stack.empty()) {
        auto& folder = m_stack.back();
        dirent* entry = readdir(folder.dir.get());
        if (!entry) {
            m_stack.pop_back();
            continue;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto relative = folder.relativePath.empty() ? std::string(name) : folder.relativePath + "/" + std::string(name);
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems leave d_type unset, and lstat then decides. lstat does not follow a
        // link, so a link to a folder is never entered.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info { };
            isFolder = lstat((m_root / relative).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        // This is the stack size before the child is entered. The root's own entries give 1;
        // "Mine/Chime.m4r", read inside the pushed "Mine", gives 2.
        m_lastLevel = m_stack.size();
        if (isFolder)
            m_pendingFolder = relative;
        return relative;
    }
    return std::nullopt;
}

void DirectoryEnumerator::skipDescendants()
{
    m_pendingFolder.reset();
}

std::vector<std::string> DirectoryEnumerator::allObjects()
{
    std::vector<std::string> paths;
    while (auto path = nextObject())
        paths.push_back(std::move(*path));
    return paths;
}

}
