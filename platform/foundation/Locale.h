#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ns {

// A locale named by an identifier in the platform's form ("de_DE", "en_US_POSIX"). The
// current locale follows the process environment the way a POSIX program's does.
class Locale {
public:
    explicit Locale(std::string identifier);

    // The locale for numbers from LC_ALL, LC_NUMERIC, LANG (the first that is set and not
    // empty); "C", "POSIX" or nothing at all give en_US_POSIX.
    static Locale currentLocale();

    // The user's languages, most wanted first: the entries of $LANGUAGE (when the locale for
    // messages is not "C"), then the locale for messages (LC_ALL, LC_MESSAGES, LANG). May be empty.
    static std::vector<std::string> preferredLanguages();

    // "de_DE.UTF-8@euro" -> "de_DE", "pt-BR" -> "pt_BR"; "C", "POSIX" and "" give en_US_POSIX.
    static std::string identifierFromPosixName(std::string_view name);

    // The names of the localisation folders to look in for the given languages, best first,
    // without repeats: each language as given and without its region ("de_DE", "de-DE",
    // "de"), then the development language "en" and "Base".
    static std::vector<std::string> localizationSearchOrder(const std::vector<std::string>& languages);

    const std::string& identifier() const { return m_identifier; }
    std::string languageCode() const;

    bool operator==(const Locale&) const = default;

private:
    std::string m_identifier;
};

}
