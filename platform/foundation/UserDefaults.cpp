/*
 * A settings store in two layers. One layer holds values registered in memory; the other holds
 * persistent values read lazily from settings.json in the device's data folder. In lookups a
 * persistent value hides a registered one. Setters change only the persistent layer, which reaches
 * the file when synchronize writes it. m_lock guards both layers; ensureLoaded and find take no
 * lock and are called with it held. The typed getters take a copy from objectForKey and read
 * strings as numbers or booleans.
 */
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"

namespace ns {

namespace {

constexpr const char* kSettingsFileName = "settings.json";
constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
// The error code used for every failure to write the settings file.
constexpr long kWriteError = 512;

JSONSerialization::Options fileOptions()
{
    JSONSerialization::Options options;
    options.pretty = true;
    // Reading and writing share these options, so what synchronize writes loads back the same way.
    options.taggedBytes = true;
    return options;
}

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Error writeError(const std::filesystem::path& path)
{
    return Error::make(kErrorDomain, kWriteError, fmt::format("The settings file {} couldn\u2019t be written.", path.string()));
}

// A text read as a number, the way settings are: leading spaces and a leading number; 0 when none.
double leadingNumber(const std::string& text)
{
    // "  12abc" gives 12 and "3.5x" gives 3.5; "abc" fails to read and gives 0.
    std::istringstream in(text);
    double number = 0.0;
    in >> number;
    return in.fail() ? 0.0 : number;
}

}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

std::filesystem::path UserDefaults::settingsFile()
{
    return DeviceRoot::dataFolder() / kSettingsFileName;
}

void UserDefaults::ensureLoaded() const
{
    if (m_loaded)
        return;
    // Marked loaded before reading, so a missing or bad file is not read again until reload or
    // reset. Clearing first drops any changes not yet synchronized.
    m_loaded = true;
    m_persistent.clear();
    auto path = settingsFile();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        logf("UserDefaults: could not read {}", path.string());
        return;
    }
    auto result = JSONSerialization::JSONObjectWithData(text.str(), fileOptions());
    if (auto* error = std::get_if<Error>(&result)) {
        logf("UserDefaults: ignoring {}: {}", path.string(), error->description());
        return;
    }
    auto& value = std::get<Value>(result);
    if (auto* dictionary = value.asDictionary())
        m_persistent = std::move(*dictionary);
    else
        logf("UserDefaults: ignoring {}: not a dictionary of settings", path.string());
}

const Value* UserDefaults::find(const std::string& key) const
{
    ensureLoaded();
    // A persistent value hides a registered default with the same key.
    if (auto it = m_persistent.find(key); it != m_persistent.end())
        return &it->second;
    if (auto it = m_registration.find(key); it != m_registration.end())
        return &it->second;
    return nullptr;
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    std::lock_guard guard(m_lock);
    // The given keys replace earlier registrations; other keys are kept.
    for (auto& [key, value] : defaults)
        m_registration[key] = value;
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard guard(m_lock);
    auto* value = find(key);
    return value ? *value : Value();
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto* text = value.asString())
        return *text;
    if (value.isInteger())
        return std::to_string(*value.asInteger());
    // Reals use fmt's shortest form, so 0.5 gives "0.5".
    if (value.isReal())
        return fmt::format("{}", *value.asDouble());
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto* text = value.asString()) {
        auto lower = lowercase(*text);
        // "YES" and "True" count in any case, as does text starting with a nonzero number such as
        // "2". "no" and "0" give false.
        return lower == "yes" || lower == "true" || leadingNumber(lower) != 0.0;
    }
    return value.asBool().value_or(false);
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto* text = value.asString())
        return static_cast<std::int64_t>(leadingNumber(*text));
    return value.asInteger().value_or(0);
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto* text = value.asString())
        return leadingNumber(*text);
    return value.asDouble().value_or(0.0);
}

float UserDefaults::floatForKey(const std::string& key) const
{
    return static_cast<float>(doubleForKey(key));
}

std::optional<Array> UserDefaults::arrayForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto* array = value.asArray())
        return std::move(*array);
    return std::nullopt;
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto* dictionary = value.asDictionary())
        return std::move(*dictionary);
    return std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto* bytes = value.asBytes())
        return *bytes;
    return std::nullopt;
}

void UserDefaults::setObjectForKey(Value value, const std::string& key)
{
    std::lock_guard guard(m_lock);
    ensureLoaded();
    // Storing null removes the key, so a registered default for it shows again.
    if (value.isNull())
        m_persistent.erase(key);
    else
        m_persistent[key] = std::move(value);
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    setObjectForKey(Value(), key);
}

std::optional<Error> UserDefaults::synchronize()
{
    Value persistent;
    {
        std::lock_guard guard(m_lock);
        ensureLoaded();
        // The snapshot is taken under the lock; encoding and writing happen after the lock is
        // released.
        persistent = Value(m_persistent);
    }
    auto text = JSONSerialization::dataWithJSONObject(persistent, fileOptions());
    if (auto* error = std::get_if<Error>(&text))
        return *error;
    auto path = settingsFile();
    std::error_code ec;
    // A failure to create the folder is not reported here. It shows up as the file failing to open
    // and write.
    std::filesystem::create_directories(path.parent_path(), ec);
    // Written beside the file and moved over it, so that a reader never sees half a file.
    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << std::get<std::string>(text) << '\n';
        out.close();
        if (!out)
            return writeError(path);
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // A failed rename removes the temporary file and leaves the existing settings file as it
        // was.
        std::filesystem::remove(temporary, ec);
        return writeError(path);
    }
    return std::nullopt;
}

void UserDefaults::reload()
{
    std::lock_guard guard(m_lock);
    // The fresh load replaces unsynchronized changes with the file's contents.
    m_loaded = false;
    ensureLoaded();
}

void UserDefaults::reset()
{
    std::lock_guard guard(m_lock);
    // Registrations are dropped and the file is reread; the file itself stays.
    m_registration.clear();
    m_loaded = false;
    ensureLoaded();
}

Dictionary UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard guard(m_lock);
    ensureLoaded();
    // Registered defaults first, then persistent values over them, matching find's order.
    Dictionary merged = m_registration;
    for (auto& [key, value] : m_persistent)
        merged[key] = value;
    return merged;
}

}
