/*
 * Tests NumberFormatter's decimal text: the locale's separator, rounding to a maximum count of
 * fraction digits, and the default locale taken from the environment. The helper builds one with a
 * fixed locale and digit count; environment cases make a fresh one inside ScopedLocaleEnvironment
 * so its default is read under that environment.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LocaleFixture.h"
#include "platform/foundation/NumberFormatter.h"

namespace {

using ns::Locale;
using ns::NumberFormatter;

std::shared_ptr<NumberFormatter> formatter(const char* locale, int maximumFractionDigits)
{
    auto f = NumberFormatter::init();
    f->setLocale(Locale(locale));
    f->setMaximumFractionDigits(maximumFractionDigits);
    return f;
}

TEST(NumberFormatterTests, FormatsDurationsWithAtMostTwoFractionDigits)
{
    struct Case {
        const char* locale;
        double number;
        const char* text;
    };
    // No grouping separator is expected in any locale and trailing zeros are dropped, so 29.999
    // rounded to two digits prints as "30".
    const Case cases[] = {
        { "en_US_POSIX", 30.0, "30" },
        { "en_US_POSIX", 12.5, "12.5" },
        { "en_US_POSIX", 19.98, "19.98" },
        { "en_US_POSIX", 29.999, "30" },
        { "en_US_POSIX", 1234567.891, "1234567.89" },
        { "en_US_POSIX", 1e20, "100000000000000000000" },
        { "en_US", 1234567.891, "1234567.89" },
        { "de_DE", 12.5, "12,5" },
        { "de_DE", 1234.5, "1234,5" },
        { "fr_FR", 19.98, "19,98" },
        { "en_US_POSIX", -3.456, "-3.46" },
        { "en_US_POSIX", 0.0, "0" },
        { "en_US_POSIX", 0.5, "0.5" },
        // Half to even on the decimal value.
        { "en_US_POSIX", 0.125, "0.12" },
        { "en_US_POSIX", 0.375, "0.38" },
        { "en_US_POSIX", 2.675, "2.68" },
        { "en_US_POSIX", 1.005, "1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatter(c.locale, 2)->stringFromNumber(c.number), c.text) << c.locale << " " << c.number;
}

TEST(NumberFormatterTests, TheFractionDigitsDecideTheRounding)
{
    auto f = formatter("en_US_POSIX", 0);
    EXPECT_EQ(f->maximumFractionDigits(), 0);
    // With no fraction digits halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    EXPECT_EQ(f->stringFromNumber(2.5), "2");
    EXPECT_EQ(f->stringFromNumber(3.5), "4");
    EXPECT_EQ(f->stringFromNumber(19.98), "20");
    f->setMaximumFractionDigits(1);
    // 19.98 to one digit rounds to 20.0 and prints as "20" once the trailing zero goes.
    EXPECT_EQ(f->stringFromNumber(19.98), "20");
    EXPECT_EQ(f->stringFromNumber(19.94), "19.9");
    f->setMaximumFractionDigits(4);
    EXPECT_EQ(f->stringFromNumber(3.14159), "3.1416");
    // A negative count is clamped to 0, as the getter shows.
    f->setMaximumFractionDigits(-3);
    EXPECT_EQ(f->maximumFractionDigits(), 0);
}

TEST(NumberFormatterTests, ChangingTheLocaleChangesTheSeparator)
{
    auto f = formatter("en_US_POSIX", 2);
    EXPECT_EQ(f->stringFromNumber(12.5), "12.5");
    f->setLocale(Locale("de_DE"));
    EXPECT_EQ(f->locale(), Locale("de_DE"));
    EXPECT_EQ(f->stringFromNumber(12.5), "12,5");
}

TEST(NumberFormatterTests, TheDefaultLocaleComesFromTheEnvironment)
{
    struct Case {
        std::map<std::string, std::string> env;
        const char* text;
    };
    // LC_ALL outranks LC_NUMERIC, which outranks LANG, the order Locale::currentLocale also
    // follows.
    const Case cases[] = {
        { { { "LANG", "de_DE.UTF-8" } }, "12,5" },
        { { { "LC_NUMERIC", "de_DE.UTF-8" }, { "LANG", "en_US.UTF-8" } }, "12,5" },
        { { { "LC_ALL", "en_GB.UTF-8" }, { "LC_NUMERIC", "de_DE.UTF-8" } }, "12.5" },
        { { { "LANG", "C" } }, "12.5" },
        { {}, "12.5" },
    };
    for (const auto& c : cases) {
        ScopedLocaleEnvironment env(c.env);
        auto f = NumberFormatter::init();
        f->setMaximumFractionDigits(2);
        EXPECT_EQ(f->stringFromNumber(12.5), c.text);
    }
}

TEST(NumberFormatterTests, ManyFractionDigitsAndOddValuesStillGiveText)
{
    auto f = formatter("en_US_POSIX", 300);
    // A large digit count does not pad: 1/3 prints only the digits a double holds, and 1e-20 in
    // full positional form, not with an exponent.
    EXPECT_EQ(f->stringFromNumber(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(f->stringFromNumber(1e-20), "0.00000000000000000001");
    // For NaN and infinity only non-empty text is required, not a particular spelling.
    EXPECT_FALSE(formatter("en_US_POSIX", 2)->stringFromNumber(std::nan("")).empty());
    EXPECT_FALSE(formatter("en_US_POSIX", 2)->stringFromNumber(INFINITY).empty());
}

}
