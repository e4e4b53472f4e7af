#include "App/FolioDirectoryPickerEntry.h"

std::shared_ptr<FolioDirectoryPickerEntry> FolioDirectoryPickerEntry::initWithPathNameDir(std::string path, std::string name, bool dir)
{
    return std::shared_ptr<FolioDirectoryPickerEntry>(new FolioDirectoryPickerEntry(std::move(path), std::move(name), dir));
}

FolioDirectoryPickerEntry::FolioDirectoryPickerEntry(std::string path, std::string name, bool dir)
    : m_path(std::move(path))
    , m_name(std::move(name))
    , m_dir(dir)
{
}
