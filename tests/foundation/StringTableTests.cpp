#include "support/DeviceRootFixture.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/StringTable.h"

namespace {

using ns::StringTable;
using Entries = StringTable::Entries;

std::optional<Entries> parse(std::string_view text)
{
    return StringTable::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return bytes;
}

TEST(StringTableParseTests, ReadsEntriesCommentsAndEscapes)
{
    auto entries = parse(R"(/* The save button. */
"Save" = "Sichern";
// A line comment with "quotes" = "ignored";
"Quote" = "He said \"hi\"";  "Path" = "C:\\tones";
"Lines"="one\ntwo\tthree";
"Unicode" = "\U00e9\u2019\UD83D\UDE00";
"Octal" = "\101\0102";
bare_key = bare.value-1;
"Same";
"Dup" = "first"; "Dup" = "second";
"Ünïcödé" = "ümlaut";
)");
    ASSERT_TRUE(entries);
    Entries expected {
        { "Save", "Sichern" },
        { "Quote", "He said \"hi\"" },
        { "Path", "C:\\tones" },
        { "Lines", "one\ntwo\tthree" },
        { "Unicode", "é\u2019😀" },
        { "Octal", "A\b2" },
        { "bare_key", "bare.value-1" },
        { "Same", "Same" },
        { "Dup", "second" },
        { "Ünïcödé", "ümlaut" },
    };
    EXPECT_EQ(*entries, expected);
}

TEST(StringTableParseTests, ReadsEveryEncodingWithItsMark)
{
    const std::string expectedValue = "Zurück \u2019";
    const std::string utf8 = "\"Back\" = \"Zurück \u2019\";";
    const std::u16string text = u"\"Back\" = \"Zurück \u2019\";";
    for (const auto& bytes : { utf8, "\xEF\xBB\xBF" + utf8, utf16(text, false), utf16(text, true) }) {
        auto entries = parse(bytes);
        ASSERT_TRUE(entries);
        EXPECT_EQ(entries->at("Back"), expectedValue);
    }
}

TEST(StringTableParseTests, RefusesWhatIsNotAStringsFile)
{
    using namespace std::string_view_literals;
    const std::string_view refused[] = {
        "\"a\" = \"b\"", // no semicolon
        "\"a\" = \"b;", // unterminated string
        "\"a\" = ;", // no value
        "\"a\" \"b\";", // no equals sign
        "/* never closed",
        "\"a\" = \"\xE9\";", // Latin-1, not UTF-8
        "\xFF\xFE\x22"sv, // odd UTF-16 length
        "\xFF\xFE\x00\xD8\x3B\x00"sv, // lone surrogate
        "{ \"a\" = \"b\"; }",
    };
    for (const auto& text : refused)
        EXPECT_FALSE(parse(text)) << text;
    EXPECT_EQ(parse(""), Entries {});
    EXPECT_EQ(parse("  /* only a comment */ // and another"), Entries {});
}

class StringTableTests : public DeviceRootFixture {
protected:
    void SetUp() override
    {
        DeviceRootFixture::SetUp();
        writeFile("/Bundle/de.lproj/Localizable.strings", "\"Save\" = \"Sichern\";\n\"Cancel\" = \"Abbrechen\";");
        writeFile("/Bundle/de_AT.lproj/Localizable.strings", "\"Save\" = \"Speichern\";");
        writeFile("/Bundle/en.lproj/Localizable.strings", "\"Save\" = \"Save it\";\n\"OnlyEnglish\" = \"English\";");
        writeFile("/Bundle/en.lproj/Errors.strings", "\"Oops\" = \"Oops!\";");
        writeFile("/Bundle/fr.lproj/Localizable.strings", "\"Save\" = broken");
        writeFile("/Bundle/Base.lproj/Localizable.strings", "\"BaseOnly\" = \"from Base\";");
    }

    StringTable table(std::vector<std::string> languages) const { return StringTable(host("/Bundle"), std::move(languages)); }
};

TEST_F(StringTableTests, LooksUpKeysThroughTheLanguageChain)
{
    struct Case {
        std::vector<std::string> languages;
        const char* key;
        const char* defaultValue;
        const char* text;
    };
    const Case cases[] = {
        { { "de_DE" }, "Save", "", "Sichern" },
        { { "de_AT" }, "Save", "", "Speichern" },
        { { "de_AT" }, "Cancel", "", "Abbrechen" },
        { { "de_DE" }, "OnlyEnglish", "", "English" },
        { { "de_DE" }, "BaseOnly", "", "from Base" },
        { { "fr" }, "Save", "", "Save it" }, // a broken table is passed over
        { {}, "Save", "", "Save it" },
        { { "de" }, "Missing", "", "Missing" },
        { { "de" }, "Missing", "Fallback", "Fallback" },
        { { "ja", "de" }, "Save", "", "Sichern" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(table(c.languages).localizedString(c.key, c.defaultValue), c.text);
    }
}

TEST_F(StringTableTests, ABrokenTableIsLoggedOnce)
{
    ns::LogCapture logs;
    auto strings = table({ "fr" });
    EXPECT_EQ(strings.localizedString("Save"), "Save it");
    EXPECT_EQ(strings.localizedString("Other"), "Other");
    EXPECT_EQ(logs.count("StringTable: fr.lproj/Localizable.strings is not a strings file"), 1u);
}

TEST_F(StringTableTests, OtherTablesAreNamed)
{
    auto strings = table({ "de" });
    EXPECT_EQ(strings.localizedString("Oops", "", "Errors"), "Oops!");
    EXPECT_EQ(strings.localizedString("Oops"), "Oops");
    EXPECT_EQ(strings.localizedString("Save", "", "Nowhere"), "Save");
    EXPECT_EQ(strings.localizedString("Save", "", "Localizable"), "Sichern");
}

TEST_F(StringTableTests, TablesAreReadOnce)
{
    auto strings = table({ "de" });
    EXPECT_EQ(strings.localizedString("Save"), "Sichern");
    writeFile("/Bundle/de.lproj/Localizable.strings", "\"Save\" = \"Changed\";");
    EXPECT_EQ(strings.localizedString("Save"), "Sichern");
    EXPECT_EQ(table({ "de" }).localizedString("Save"), "Changed");
}

}
