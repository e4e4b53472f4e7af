#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ns {

// Walks a folder and everything below it, depth first: each entry's path relative to the
// folder ("Mine", then "Mine/Chime.m4r"), files and folders alike, hidden entries included,
// in the order in which the file system lists them. A folder's content follows the folder
// itself, unless skipDescendants() is called right after the folder was given. Symbolic
// links are given but not followed; a folder that cannot be read is given and not entered.
// One thread at a time.
class DirectoryEnumerator {
public:
    // Walks the host folder; a folder that cannot be opened (or none) gives nothing.
    static std::shared_ptr<DirectoryEnumerator> enumeratorAtHostPath(std::optional<std::filesystem::path> hostFolder);
    ~DirectoryEnumerator();
    DirectoryEnumerator(const DirectoryEnumerator&) = delete;
    DirectoryEnumerator& operator=(const DirectoryEnumerator&) = delete;

    // The next relative path; none when the walk is over.
    std::optional<std::string> nextObject();
    // Do not enter the folder that nextObject() just gave.
    void skipDescendants();
    // The depth of the entry last given: 1 for the folder's own entries.
    std::size_t level() const { return m_lastLevel; }
    // The rest of the walk.
    std::vector<std::string> allObjects();

protected:
    explicit DirectoryEnumerator(std::optional<std::filesystem::path> hostFolder);

private:
    struct OpenFolder;

    void enter(const std::string& relativePath);

    std::filesystem::path m_root;
    std::vector<OpenFolder> m_stack; // the folders being read, innermost last
    std::optional<std::string> m_pendingFolder; // the folder just given, entered on the next call
    std::size_t m_lastLevel = 0;
};

}
