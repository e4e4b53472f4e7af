#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Sets the locale variables of the environment for one test: every variable not named is
// unset; the previous values come back when the guard goes.
class ScopedLocaleEnvironment {
public:
    explicit ScopedLocaleEnvironment(std::map<std::string, std::string> values)
    {
        for (const char* name : kNames) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            auto it = values.find(name);
            if (it != values.end())
                setenv(name, it->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedLocaleEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
    ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG" };
    std::map<std::string, std::optional<std::string>> m_saved;
};
