#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace ns {

// Settings: a registration domain (defaults registered by the process, never stored) under a
// persistent domain read from a JSON settings file in DeviceRoot::dataFolder(). A key is looked
// up in the persistent domain first. Thread-safe.
class UserDefaults {
public:
    static UserDefaults& standard();

    // Adds the entries to the registration domain, replacing keys already registered.
    void registerDefaults(const Dictionary& defaults);

    // The value for the key; null when neither domain has it.
    Value objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const; // texts; numbers as text
    bool boolForKey(const std::string& key) const; // numbers, flags, "YES"/"true"/"1"...
    std::int64_t integerForKey(const std::string& key) const; // 0 when absent or not a number
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    std::optional<Array> arrayForKey(const std::string& key) const;
    std::optional<Dictionary> dictionaryForKey(const std::string& key) const;
    std::optional<Bytes> dataForKey(const std::string& key) const;

    // Writes to the persistent domain (tests and tools; the application only reads). A null
    // value removes the key. The file is written by synchronize().
    void setObjectForKey(Value value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Writes the persistent domain to the settings file; an error when it cannot.
    std::optional<Error> synchronize();

    // Reads the persistent domain again from the settings file (a missing file is an empty
    // domain; an unreadable one is logged and read as empty).
    void reload();

    // Tests: forgets the registration domain and reloads.
    void reset();

    // The settings file in the data folder in force.
    static std::filesystem::path settingsFile();

    // The merged view of both domains.
    Dictionary dictionaryRepresentation() const;

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    UserDefaults() = default;

    // The value for the key in either domain; needs m_lock held.
    const Value* find(const std::string& key) const;
    void ensureLoaded() const; // needs m_lock held

    mutable std::mutex m_lock;
    Dictionary m_registration; // guarded by m_lock
    mutable Dictionary m_persistent; // guarded by m_lock
    mutable bool m_loaded = false; // guarded by m_lock: the file is read on first use
};

}
