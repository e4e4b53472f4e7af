#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

// The localised texts of a folder of resources: tables named "<table>.strings" in
// "<language>.lproj" folders, each a list of  "key" = "value";  entries (with /* */ and //
// comments, escapes such as \" \\ \n, in UTF-8 or UTF-16 with a byte-order mark). Tables are
// read on first use and kept. Thread-safe.
class StringTable {
public:
    using Entries = std::map<std::string, std::string, std::less<>>;

    // Looks in the folders of the given languages (best first), then "en", then "Base".
    StringTable(std::filesystem::path resourceFolder, std::vector<std::string> languages);

    // The text of the key in the first table that holds it (table "Localizable" when empty);
    // else the default value, or the key itself when the default is empty.
    std::string localizedString(std::string_view key, std::string_view defaultValue = {}, std::string_view table = {}) const;

    // The "<language>.lproj" folder names looked in, best first.
    const std::vector<std::string>& localizationFolders() const { return m_folders; }

    // The entries of a strings file; none when it is not one (bad encoding, bad syntax).
    static std::optional<Entries> parse(std::span<const std::uint8_t> contents);

private:
    // The parsed tables of one name, in search order; files that are missing or malformed
    // are left out. Guarded by m_lock.
    const std::vector<Entries>& tablesNamed(const std::string& table) const;

    std::filesystem::path m_resourceFolder;
    std::vector<std::string> m_folders; // "<language>.lproj" names in search order
    mutable std::mutex m_lock;
    mutable std::map<std::string, std::vector<Entries>> m_tables; // guarded by m_lock
};

// The application's localised text for a key, from the main bundle's "Localizable" table.
std::string localizedString(std::string_view key);

}
