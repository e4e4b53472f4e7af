#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/StringTable.h"

namespace ns {

// A folder of resources on the host (not on the device): interface files, images and
// "<language>.lproj" string tables. Thread-safe.
class Bundle {
public:
    // The application's resources: $CORVCHIME_RESOURCES, else the build tree's folder when it
    // exists, else the installed one (../share/corvchime/Resources next to the executable).
    static Bundle& mainBundle();
    static std::filesystem::path defaultResourcePath();

    // A bundle of the given folder, localised for the user's preferred languages.
    static std::shared_ptr<Bundle> bundleWithPath(std::filesystem::path resourceFolder);

    std::filesystem::path resourcePath() const;

    // The host path of an existing resource: "<name>.<type>" (or "<name>" when the type is
    // empty), looked up first in the folder itself, then in its language folders. The name may
    // hold subfolders ("Spanrail.bundle/progress") but may not climb out of the bundle.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type = {}) const;

    // See StringTable::localizedString.
    std::string localizedStringForKeyValueTable(std::string_view key, std::string_view value, std::string_view table) const;

protected:
    Bundle(std::filesystem::path resourceFolder, std::vector<std::string> languages);

private:
    std::filesystem::path m_resourcePath;
    StringTable m_strings;
};

}
