/*
 * Tests how Locale turns POSIX names and environment variables into identifiers, preferred
 * languages and localisation folders. Environment cases run under ScopedLocaleEnvironment, which
 * unsets each locale variable not listed, so cases do not leak into one another.
 */
#include <gtest/gtest.h>

#include "LocaleFixture.h"
#include "platform/foundation/Locale.h"

namespace {

using ns::Locale;
using Env = std::map<std::string, std::string>;
using List = std::vector<std::string>;

TEST(LocaleTests, ReadsPosixLocaleNames)
{
    struct Case {
        const char* name;
        const char* identifier;
    };
    // Codeset and modifier suffixes are dropped and a hyphen becomes an underscore; "C", "POSIX",
    // "C.UTF-8" and the empty name all give en_US_POSIX.
    const Case cases[] = {
        { "de_DE.UTF-8", "de_DE" },
        { "de_DE@euro", "de_DE" },
        { "fr_FR.ISO-8859-1@euro", "fr_FR" },
        { "pt-BR", "pt_BR" },
        { "en", "en" },
        { "C", "en_US_POSIX" },
        { "C.UTF-8", "en_US_POSIX" },
        { "POSIX", "en_US_POSIX" },
        { "", "en_US_POSIX" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Locale::identifierFromPosixName(c.name), c.identifier) << c.name;
}

TEST(LocaleTests, NumbersFollowLcAllThenLcNumericThenLang)
{
    struct Case {
        Env env;
        const char* identifier;
    };
    // An empty variable counts as unset, so the third case falls through to LANG; LC_MESSAGES
    // alone does not decide numbers.
    const Case cases[] = {
        { { { "LC_ALL", "fr_FR.UTF-8" }, { "LC_NUMERIC", "de_DE.UTF-8" }, { "LANG", "es_ES.UTF-8" } }, "fr_FR" },
        { { { "LC_NUMERIC", "de_DE.UTF-8" }, { "LANG", "es_ES.UTF-8" } }, "de_DE" },
        { { { "LC_ALL", "" }, { "LC_NUMERIC", "" }, { "LANG", "es_ES.UTF-8" } }, "es_ES" },
        { { { "LC_MESSAGES", "de_DE.UTF-8" } }, "en_US_POSIX" },
        { { { "LANG", "C" } }, "en_US_POSIX" },
        { {}, "en_US_POSIX" },
    };
    for (const auto& c : cases) {
        ScopedLocaleEnvironment env(c.env);
        EXPECT_EQ(Locale::currentLocale().identifier(), c.identifier);
    }
}

TEST(LocaleTests, PreferredLanguagesComeFromLanguageThenTheMessagesLocale)
{
    struct Case {
        Env env;
        List languages;
    };
    // LANGUAGE is split on colons, skipping empty entries and repeats, then the messages locale is
    // added, LC_ALL before LC_MESSAGES before LANG.
    const Case cases[] = {
        { { { "LANG", "de_DE.UTF-8" } }, { "de_DE" } },
        { { { "LANGUAGE", "fr:de_AT" }, { "LANG", "de_DE.UTF-8" } }, { "fr", "de_AT", "de_DE" } },
        { { { "LANGUAGE", "fr" }, { "LC_MESSAGES", "de_DE.UTF-8" }, { "LANG", "es_ES" } }, { "fr", "de_DE" } },
        { { { "LANGUAGE", "fr" }, { "LC_ALL", "it_IT.UTF-8" }, { "LC_MESSAGES", "de_DE.UTF-8" } }, { "fr", "it_IT" } },
        // GNU programs ignore $LANGUAGE under the C locale, and so do we.
        { { { "LANGUAGE", "fr" }, { "LANG", "C" } }, {} },
        { { { "LANGUAGE", "de::de" }, { "LANG", "de_DE" } }, { "de", "de_DE" } },
        { {}, {} },
    };
    for (const auto& c : cases) {
        ScopedLocaleEnvironment env(c.env);
        EXPECT_EQ(Locale::preferredLanguages(), c.languages);
    }
}

TEST(LocaleTests, LocalisationFoldersGoFromRegionToLanguageToTheDevelopmentLanguage)
{
    // Each identifier gives itself, its hyphenated form when it has a region, then its language;
    // "en" and "Base" close the list, with "en" not repeated.
    EXPECT_EQ(Locale::localizationSearchOrder({ "de_DE", "fr" }), (List { "de_DE", "de-DE", "de", "fr", "en", "Base" }));
    EXPECT_EQ(Locale::localizationSearchOrder({ "en_GB" }), (List { "en_GB", "en-GB", "en", "Base" }));
    EXPECT_EQ(Locale::localizationSearchOrder({}), (List { "en", "Base" }));
    EXPECT_EQ(Locale("pt_BR").languageCode(), "pt");
}

}
