#pragma once

#include <filesystem>

namespace fixtures {

// A fresh, empty folder of its own under the system's temporary folder (or another), removed with all it
// holds when this goes away (also when a test took its own permissions away). The path is
// empty when the folder could not be made.
class TemporaryFolder {
public:
    TemporaryFolder();
    // In another folder than the system's temporary one.
    explicit TemporaryFolder(const std::filesystem::path& parent);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}
