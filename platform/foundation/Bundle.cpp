/*
 * Finds the resource folder and looks up files and localised strings in it. The main bundle is
 * built once from defaultResourcePath, and every bundle takes the user's preferred languages when
 * it is made. Resource lookups try the folder itself, then each language folder the string table
 * lists; string lookups go to the string table.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>
#include <system_error>

#include "platform/foundation/Locale.h"

namespace ns {

namespace {

std::filesystem::path installedResourcePath()
{
    std::error_code ec;
    // The executable's own path, read from the running process's link in /proc.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (executable.parent_path() / ".." / "share" / "corvchime" / "Resources").lexically_normal();
}

bool isRegularFileOrFolder(const std::filesystem::path& path)
{
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // A path whose status cannot be read counts as missing.
    return std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status);
}

}

Bundle::Bundle(std::filesystem::path resourceFolder, std::vector<std::string> languages)
    : m_resourcePath(std::move(resourceFolder))
    , m_strings(m_resourcePath, std::move(languages))
{
}

std::filesystem::path Bundle::defaultResourcePath()
{
    // An empty variable counts as unset.
    if (const char* env = std::getenv("CORVCHIME_RESOURCES"); env && *env)
        return env;
    std::error_code ec;
    if (std::filesystem::is_directory(CORVCHIME_BUILD_RESOURCES, ec))
        return CORVCHIME_BUILD_RESOURCES;
    return installedResourcePath();
}

Bundle& Bundle::mainBundle()
{
    // Built once, on the first call; a function-local static is initialised only once, even across
    // threads.
    static std::shared_ptr<Bundle> main = bundleWithPath(defaultResourcePath());
    return *main;
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(std::filesystem::path resourceFolder)
{
    return std::shared_ptr<Bundle>(new Bundle(std::move(resourceFolder), Locale::preferredLanguages()));
}

std::filesystem::path Bundle::resourcePath() const
{
    return m_resourcePath;
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type) const
{
    // "png" and ".png" name the same type.
    if (type.starts_with('.'))
        type.remove_prefix(1);
    std::string file(name);
    if (!type.empty())
        file += "." + std::string(type);
    std::filesystem::path relative = std::filesystem::path(file).lexically_normal();
    // Refuses names that leave the folder once normalised: "a/../../x" becomes "../x" and is
    // refused, while "a/../b" becomes "b" and is looked up.
    if (name.empty() || relative.is_absolute() || relative.empty() || *relative.begin() == "..")
        return std::nullopt;

    if (auto path = m_resourcePath / relative; isRegularFileOrFolder(path))
        return path;
    for (const auto& folder : m_strings.localizationFolders()) {
        if (auto path = m_resourcePath / folder / relative; isRegularFileOrFolder(path))
            return path;
    }
    return std::nullopt;
}

std::string Bundle::localizedStringForKeyValueTable(std::string_view key, std::string_view value, std::string_view table) const
{
    return m_strings.localizedString(key, value, table);
}

}
