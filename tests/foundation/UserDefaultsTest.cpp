/*
 * Exercises the process-wide UserDefaults under the run-loop fixture. Lookups search the
 * persistent domain, stored in the settings file in the data folder, before the registration
 * domain, which lives only in memory. The helpers either write the file by hand and reload, or
 * read back what synchronize wrote, so both directions through the file are checked.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/UserDefaults.h"
#include "support/MainLoopFixture.h"

namespace {

using ns::UserDefaults;
using ns::Value;

class UserDefaultsTest : public MainLoopFixture {
protected:
    UserDefaults& defaults = UserDefaults::standard();

    void writeSettings(const std::string& text)
    {
        auto path = UserDefaults::settingsFile();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        // reload is needed because the instance otherwise keeps serving what it holds in memory.
        defaults.reload();
    }
    std::string readSettings()
    {
        std::ifstream in(UserDefaults::settingsFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(UserDefaultsTest, TheSettingsFileLivesInTheDataFolder)
{
    EXPECT_EQ(UserDefaults::settingsFile().parent_path(), ns::DeviceRoot::dataFolder());
    EXPECT_EQ(UserDefaults::settingsFile().parent_path().parent_path(), root());
}

TEST_F(UserDefaultsTest, ThePersistentDomainComesBeforeTheRegistrationDomain)
{
    defaults.registerDefaults({ { "CDL_HOME_PAGE", Value("http://start.example/") }, { "Other", Value(1) } });
    EXPECT_EQ(defaults.stringForKey("CDL_HOME_PAGE"), "http://start.example/");

    writeSettings(R"({"CDL_HOME_PAGE": "http://home.example/"})");
    EXPECT_EQ(defaults.stringForKey("CDL_HOME_PAGE"), "http://home.example/");
    EXPECT_EQ(defaults.integerForKey("Other"), 1);

    // Removing the stored key uncovers the registered value again. A key found in neither domain
    // gives a null object and no string.
    defaults.removeObjectForKey("CDL_HOME_PAGE");
    EXPECT_EQ(defaults.stringForKey("CDL_HOME_PAGE"), "http://start.example/");
    EXPECT_TRUE(defaults.objectForKey("Missing").isNull());
    EXPECT_EQ(defaults.stringForKey("Missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, RegistrationReplacesKeysAndIsNeverStored)
{
    defaults.registerDefaults({ { "UserAgent", Value("Agent/1") }, { "Kept", Value(true) } });
    // A second registration replaces only the keys it names, so "Kept" survives. Registered keys
    // never reach the file; only "Stored" does.
    defaults.registerDefaults({ { "UserAgent", Value("Agent/2") } });
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "Agent/2");
    EXPECT_TRUE(defaults.boolForKey("Kept"));

    defaults.setObjectForKey(Value(5), "Stored");
    ASSERT_EQ(defaults.synchronize(), std::nullopt);
    auto text = readSettings();
    EXPECT_NE(text.find("Stored"), std::string::npos);
    EXPECT_EQ(text.find("UserAgent"), std::string::npos);
    EXPECT_EQ(text.find("Kept"), std::string::npos);
}

TEST_F(UserDefaultsTest, TypedReadersConvertLikeSettings)
{
    struct Case {
        Value value;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
        std::optional<std::string> asString;
    };
    // Strings read as true for YES or true, and as integers by their leading digits, so "12abc"
    // gives 12 while "YES" gives 0. A boolean has no string form. Null or an array reads as false,
    // zero and nothing.
    const Case cases[] = {
        { Value(true), true, 1, 1.0, std::nullopt },
        { Value(0), false, 0, 0.0, "0" },
        { Value(2.75), true, 2, 2.75, "2.75" },
        { Value("YES"), true, 0, 0.0, "YES" },
        { Value("true"), true, 0, 0.0, "true" },
        { Value("no"), false, 0, 0.0, "no" },
        { Value("12abc"), true, 12, 12.0, "12abc" },
        { Value(), false, 0, 0.0, std::nullopt },
        { Value(ns::Array { Value(1) }), false, 0, 0.0, std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(ns::describe(c.value));
        defaults.setObjectForKey(c.value, "key");
        EXPECT_EQ(defaults.boolForKey("key"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
        EXPECT_EQ(defaults.doubleForKey("key"), c.asDouble);
        EXPECT_EQ(defaults.floatForKey("key"), static_cast<float>(c.asDouble));
        EXPECT_EQ(defaults.stringForKey("key"), c.asString);
    }
}

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesTheFile)
{
    ns::Dictionary nested { { "list", Value(ns::Array { Value(1), Value(2.5), Value("three") }) } };
    ns::Bytes bytes { 0x00, 0xff, 0x10 };
    defaults.setObjectForKey(Value(nested), "nested");
    defaults.setObjectForKey(Value(bytes), "bytes");
    defaults.setObjectForKey(Value(7), "integer");
    defaults.setObjectForKey(Value(7.0), "real");
    ASSERT_EQ(defaults.synchronize(), std::nullopt);

    // This write is never synchronised, so reload replaces it with the stored 7. The values 7 and
    // 7.0 stay an integer and a real through the file, and asking for the dictionary as an array
    // gives nothing.
    defaults.setObjectForKey(Value("not written"), "integer");
    defaults.reload();
    EXPECT_EQ(defaults.dictionaryForKey("nested"), nested);
    EXPECT_EQ(defaults.dataForKey("bytes"), bytes);
    EXPECT_EQ(defaults.objectForKey("integer"), Value(7));
    EXPECT_TRUE(defaults.objectForKey("real").isReal());
    EXPECT_EQ(defaults.arrayForKey("nested"), std::nullopt);
}

TEST_F(UserDefaultsTest, ABrokenSettingsFileIsLoggedAndReadAsEmpty)
{
    // Text that is not JSON, and JSON whose top level is not an object, are both logged and read
    // as empty.
    for (const char* text : { "{ not json", "[1, 2]" }) {
        SCOPED_TRACE(text);
        logs().clear();
        writeSettings(text);
        EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
        EXPECT_TRUE(logs().contains("UserDefaults: ignoring"));
    }
}

TEST_F(UserDefaultsTest, AWriteThatCannotHappenIsAnError)
{
    // The data folder's place is taken by a file.
    std::filesystem::create_directories(root());
    // A file sitting where the data folder belongs stops synchronize from creating the folder, and
    // the error names the settings file.
    std::ofstream(UserDefaults::settingsFile().parent_path()) << "x";
    defaults.setObjectForKey(Value(1), "key");
    auto error = defaults.synchronize();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->localizedDescription().find("settings.json"), std::string::npos);
}

}
