#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>

namespace ns {

// What an observer asks to be told (flags, combined with |).
enum KeyValueObservingOptions : unsigned {
    KeyValueObservingOptionNone = 0,
    KeyValueObservingOptionNew = 1,
    KeyValueObservingOptionOld = 2,
    KeyValueObservingOptionInitial = 4,
    KeyValueObservingOptionPrior = 8,
};

enum class KeyValueChangeKind {
    Setting = 1,
    Insertion = 2,
    Removal = 3,
    Replacement = 4,
};

// The change an observer receives: entries "kind" (a KeyValueChangeKind), "new" and "old"
// (when asked for; an empty std::any when the value is absent, e.g. a key path through a null
// object) and "notificationIsPrior" (true, in the report sent before a change).
class KeyValueChange {
public:
    static constexpr const char* kKindKey = "kind";
    static constexpr const char* kNewKey = "new";
    static constexpr const char* kOldKey = "old";
    static constexpr const char* kNotificationIsPriorKey = "notificationIsPrior";

    KeyValueChange() = default;
    explicit KeyValueChange(KeyValueChangeKind kind) { m_entries[kKindKey] = kind; }

    void set(const std::string& key, std::any value) { m_entries[key] = std::move(value); }
    bool contains(const std::string& key) const { return m_entries.count(key) != 0; }
    // The entry, or an empty std::any when missing.
    const std::any& operator[](const std::string& key) const
    {
        static const std::any none;
        auto it = m_entries.find(key);
        return it == m_entries.end() ? none : it->second;
    }

    KeyValueChangeKind kind() const
    {
        auto* k = std::any_cast<KeyValueChangeKind>(&(*this)[kKindKey]);
        return k ? *k : KeyValueChangeKind::Setting;
    }
    bool isPrior() const { return contains(kNotificationIsPriorKey); }

    // The new or old value as a T; none when missing, absent or of another type.
    template<typename T>
    std::optional<T> newValue() const { return valueAs<T>(kNewKey); }
    template<typename T>
    std::optional<T> oldValue() const { return valueAs<T>(kOldKey); }

    template<typename T>
    std::optional<T> valueAs(const std::string& key) const
    {
        if (auto* v = std::any_cast<T>(&(*this)[key]))
            return *v;
        return std::nullopt;
    }

    const std::map<std::string, std::any>& entries() const { return m_entries; }

private:
    std::map<std::string, std::any> m_entries;
};

}
