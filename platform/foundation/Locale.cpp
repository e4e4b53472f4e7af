/*
 * Derives locale identifiers and language lists from the POSIX locale environment variables,
 * reading them through firstSet, which picks the first variable that is set and not empty. Names
 * are normalised by dropping any codeset or modifier and turning dashes into underscores; C, POSIX
 * and empty names map to en_US_POSIX.
 */
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cstdlib>

namespace ns {

namespace {

constexpr std::string_view kPosixLocale = "en_US_POSIX";

// The first of the variables that is set and not empty.
std::string_view firstSet(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (const char* value = std::getenv(name); value && *value)
            return value;
    }
    return {};
}

bool isPosixName(std::string_view name)
{
    // Cutting at the first '.' or '@' drops the codeset and modifier, so "C.UTF-8" counts as POSIX
    // too.
    auto base = name.substr(0, name.find_first_of(".@"));
    return base.empty() || base == "C" || base == "POSIX";
}

void appendOnce(std::vector<std::string>& list, std::string item)
{
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(std::move(item));
}

}

Locale::Locale(std::string identifier)
    : m_identifier(std::move(identifier))
{
}

std::string Locale::identifierFromPosixName(std::string_view name)
{
    if (isPosixName(name))
        return std::string(kPosixLocale);
    std::string identifier(name.substr(0, name.find_first_of(".@")));
    std::replace(identifier.begin(), identifier.end(), '-', '_');
    return identifier;
}

Locale Locale::currentLocale()
{
    return Locale(identifierFromPosixName(firstSet({ "LC_ALL", "LC_NUMERIC", "LANG" })));
}

std::vector<std::string> Locale::preferredLanguages()
{
    std::vector<std::string> languages;
    auto messages = firstSet({ "LC_ALL", "LC_MESSAGES", "LANG" });
    // A C or POSIX message locale disables $LANGUAGE entirely, and the result stays empty.
    if (isPosixName(messages))
        return languages;
    std::string_view list = firstSet({ "LANGUAGE" });
    while (!list.empty()) {
        auto colon = list.find(':');
        auto entry = list.substr(0, colon);
        // For LANGUAGE "fr::de_DE" the empty middle entry is skipped, giving fr then de_DE before
        // the message locale.
        if (!isPosixName(entry))
            appendOnce(languages, identifierFromPosixName(entry));
        list = colon == std::string_view::npos ? std::string_view {} : list.substr(colon + 1);
    }
    appendOnce(languages, identifierFromPosixName(messages));
    return languages;
}

std::vector<std::string> Locale::localizationSearchOrder(const std::vector<std::string>& languages)
{
    std::vector<std::string> order;
    for (const auto& language : languages) {
        appendOnce(order, language);
        std::string dashed = language;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        appendOnce(order, dashed);
        appendOnce(order, Locale(language).languageCode());
    }
    appendOnce(order, "en");
    appendOnce(order, "Base");
    return order;
}

std::string Locale::languageCode() const
{
    // Everything before the first '_' or '-': "pt_BR" gives "pt"; an identifier without either is
    // returned whole.
    return m_identifier.substr(0, m_identifier.find_first_of("_-"));
}

}
