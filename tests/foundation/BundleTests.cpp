/*
 * These tests build a Bundle over a resources folder written under the fixture's device root and
 * check it. pathForResource resolves a name plus an optional type, given with or without a dot. It
 * prefers the language folder named by LANG over en.lproj, falls back to en.lproj, and refuses any
 * name that leaves the folder. localizedStringForKeyValueTable reads the language's
 * Localizable.strings. defaultResourcePath comes from CORVCHIME_RESOURCES, else from the build
 * tree, and mainBundle is one shared instance built on it.
 */
#include "support/DeviceRootFixture.h"

#include "LocaleFixture.h"
#include "platform/foundation/Bundle.h"

namespace {

using ns::Bundle;

class BundleTests : public DeviceRootFixture {
protected:
    // The layout holds a top-level file, a nested .bundle folder, a de and an en language folder,
    // and one file outside /Res.
    void SetUp() override
    {
        DeviceRootFixture::SetUp();
        writeFile("/Res/LaunchScreen.json", "{}");
        writeFile("/Res/Spanrail.bundle/progress.png", "png");
        writeFile("/Res/Spanrail.bundle/progress@2x.png", "png2");
        writeFile("/Res/de.lproj/Localizable.strings", "\"Save\" = \"Sichern\";");
        writeFile("/Res/de.lproj/Hint.txt", "de");
        writeFile("/Res/en.lproj/Hint.txt", "en");
        writeFile("/Res/en.lproj/OnlyEnglish.txt", "en");
        // /Outside.png really exists beside /Res. So the nullopt results for the escaping names
        // below come from refusal, not from a missing file.
        writeFile("/Outside.png", "outside");
    }
};

TEST_F(BundleTests, FindsResourcesByNameAndType)
{
    // LANG is set to de_DE.UTF-8 for this scope, so de.lproj is searched before en.lproj.
    ScopedLocaleEnvironment env(std::map<std::string, std::string> { { "LANG", "de_DE.UTF-8" } });
    auto bundle = Bundle::bundleWithPath(host("/Res"));
    // resourcePath is exactly the host path the bundle was made with.
    EXPECT_EQ(bundle->resourcePath(), host("/Res"));
    struct Case {
        const char* name;
        const char* type;
        std::optional<std::filesystem::path> path;
    };
    // The type may be given with a dot, without one, or folded into the name. A folder name with
    // no type gives the folder itself. A wrong type, a missing name or an empty name gives
    // nothing, even when a type is given. Hint.txt exists in both language folders, and the German
    // one wins. OnlyEnglish.txt falls back to en.lproj.
    const Case cases[] = {
        { "LaunchScreen", "json", host("/Res/LaunchScreen.json") },
        { "LaunchScreen.json", "", host("/Res/LaunchScreen.json") },
        { "LaunchScreen", ".json", host("/Res/LaunchScreen.json") },
        { "Spanrail.bundle/progress", "png", host("/Res/Spanrail.bundle/progress.png") },
        { "Spanrail.bundle/progress@2x", "png", host("/Res/Spanrail.bundle/progress@2x.png") },
        { "Spanrail.bundle", "", host("/Res/Spanrail.bundle") },
        { "Hint", "txt", host("/Res/de.lproj/Hint.txt") },
        { "OnlyEnglish", "txt", host("/Res/en.lproj/OnlyEnglish.txt") },
        { "LaunchScreen", "png", std::nullopt },
        { "Missing", "json", std::nullopt },
        { "", "json", std::nullopt },
        { "", "", std::nullopt },
        { "../Outside", "png", std::nullopt },
        { "Spanrail.bundle/../../Outside", "png", std::nullopt },
        { "/Outside", "png", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle->pathForResource(c.name, c.type), c.path) << c.name << " / " << c.type;
}

TEST_F(BundleTests, LocalisesFromItsOwnTables)
{
    ScopedLocaleEnvironment env(std::map<std::string, std::string> { { "LANG", "de_DE.UTF-8" } });
    auto bundle = Bundle::bundleWithPath(host("/Res"));
    // A key found in the table gives its translation. A missing key with an empty value gives the
    // key back, and with a value it gives that value. The table name is left empty here, and the
    // key is still found in Localizable.strings.
    EXPECT_EQ(bundle->localizedStringForKeyValueTable("Save", "", ""), "Sichern");
    EXPECT_EQ(bundle->localizedStringForKeyValueTable("Other", "", ""), "Other");
    EXPECT_EQ(bundle->localizedStringForKeyValueTable("Other", "Default", ""), "Default");
}

TEST_F(BundleTests, TheMainResourcesComeFromTheEnvironmentElseTheBuildTree)
{
    // The old value is copied into a string before any setenv, because setenv may invalidate the
    // pointer getenv returned. This lets the variable be put back afterwards.
    const char* old = std::getenv("CORVCHIME_RESOURCES");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;

    setenv("CORVCHIME_RESOURCES", host("/Res").c_str(), 1);
    EXPECT_EQ(Bundle::defaultResourcePath(), host("/Res"));
    // With the variable unset, the path falls back to CORVCHIME_BUILD_RESOURCES, which is fixed
    // when the tests are built.
    unsetenv("CORVCHIME_RESOURCES");
    // The build of these tests makes the build tree's resources, so they exist.
    EXPECT_EQ(Bundle::defaultResourcePath(), std::filesystem::path(CORVCHIME_BUILD_RESOURCES));

    // The variable is restored only if it was set before, so an unset variable stays unset.
    if (saved)
        setenv("CORVCHIME_RESOURCES", saved->c_str(), 1);
    // mainBundle uses the same default path, and both calls return the same object.
    EXPECT_EQ(Bundle::mainBundle().resourcePath(), Bundle::defaultResourcePath());
    EXPECT_EQ(&Bundle::mainBundle(), &Bundle::mainBundle());
}

}
