#pragma once

#include <memory>
#include <string>

// One item of a listed folder: its full device path (the folder's path and the item's name),
// its name as the listing gives it, and whether it is a folder. A value once made.
class FolioDirectoryPickerEntry {
public:
    static std::shared_ptr<FolioDirectoryPickerEntry> initWithPathNameDir(std::string path, std::string name, bool dir);

    const std::string& path() const { return m_path; }
    const std::string& name() const { return m_name; }
    bool isDir() const { return m_dir; }

protected:
    FolioDirectoryPickerEntry(std::string path, std::string name, bool dir);

private:
    const std::string m_path;
    const std::string m_name;
    const bool m_dir;
};
