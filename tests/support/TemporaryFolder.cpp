#include "support/TemporaryFolder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace fixtures {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder()
    : TemporaryFolder(fs::temp_directory_path())
{
}

TemporaryFolder::TemporaryFolder(const fs::path& parent)
{
    std::string pattern = (parent / "corvchime-test-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

}
