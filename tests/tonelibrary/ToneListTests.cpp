/*
 * Tests how the tone list is built from the files under /Library/Ringtones: which files count as
 * tones, how a registry property list removes built-in tones, and what each listed record carries.
 * Each case creates files on the host, builds a fresh screen with initWithStyle and reads fileList
 * after reloadTableData, with no navigation involved. Paths are compared after sorting because the
 * list's order is not checked.
 */
#include <algorithm>
#include <optional>

#include "ToneLibraryFixture.h"
#include "support/FifoGuard.h"

namespace {

// The registry file a case writes before listing; the XML and Binary forms hold the same entries,
// system:Chime and system:Opening in the first array and system:Ring in the second.
enum class Registry {
    None,
    XML,
    Binary,
    Malformed, // a file that is no property list
    Empty, // both arrays empty
    ClassicNotAnArray,
};

struct ListCase {
    const char* name;
    std::vector<std::string> files; // relative to /Library/Ringtones; ".m4r" ones are real tones
    Registry registry;
    std::vector<std::string> listed; // the listed tones' paths relative to the folder, sorted
};

// Lets gtest print a failing case by its name alone.
void PrintTo(const ListCase& listCase, std::ostream* os)
{
    *os << listCase.name;
}

class ToneListTest : public ToneLibraryFixture, public ::testing::WithParamInterface<ListCase> { };

// The phone's Chime and Ring are built in; the user's own Chime lives in a subfolder.
const std::vector<std::string> kMixedFolder { "Chime.m4r", "Ring.m4r", "Mine/Chime.m4r", "Band - Song.m4r" };

TEST_P(ToneListTest, ListsTheUsersTonesWithoutTheBuiltInOnes)
{
    const auto& param = GetParam();
    for (const auto& file : param.files) {
        // Only names ending in .m4r get real audio; every other name, Song.M4R included, becomes a
        // text file.
        if (file.ends_with(".m4r"))
            addTone(file);
        else
            ASSERT_TRUE(fixtures::makeTextFile(hostPath(devicePath(file)), "not a tone"));
    }
    switch (param.registry) {
    case Registry::None:
        break;
    case Registry::XML:
        writeRegistry({ "system:Chime", "system:Opening" }, { "system:Ring" }, ns::PropertyListFormat::XML);
        break;
    case Registry::Binary:
        writeRegistry({ "system:Chime", "system:Opening" }, { "system:Ring" }, ns::PropertyListFormat::Binary);
        break;
    case Registry::Malformed: {
        const auto path = hostPath(CHMToneManagerTableViewController::kToneRegistryPath);
        // Unfinished XML, so the file cannot be parsed as a property list.
        ASSERT_TRUE(fixtures::makeTextFile(path, "<?xml version=\"1.0\"?><plist><dict><key>classic</key>"));
        break;
    }
    case Registry::Empty:
        writeRegistry({}, {});
        break;
    case Registry::ClassicNotAnArray: {
        // classic holds a single string instead of an array, so only the modern array's Ring
        // counts as built in, and Chime stays listed.
        ns::Dictionary registry { { "classic", ns::Value("system:Chime") }, { "modern", ns::Value(ns::Array { ns::Value("system:Ring") }) } };
        const auto path = CHMToneManagerTableViewController::kToneRegistryPath;
        std::filesystem::create_directories(hostPath(path).parent_path());
        ASSERT_TRUE(ns::writePropertyListToFile(ns::Value(std::move(registry)), path));
        break;
    }
    }

    // The screen is built but never shown; reloadTableData alone fills fileList.
    auto screen = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    screen->reloadTableData();

    std::vector<std::string> listed;
    for (const auto& tone : screen->fileList()) {
        // Every path must be absolute under the folder; the prefix is cut off so that cases can
        // list relative paths.
        ASSERT_TRUE(tone->path().starts_with("/Library/Ringtones/")) << tone->path();
        listed.push_back(tone->path().substr(std::string_view("/Library/Ringtones/").size()));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, param.listed);
}

INSTANTIATE_TEST_SUITE_P(Folders, ToneListTest,
    ::testing::Values(
        ListCase { "XMLRegistry", kMixedFolder, Registry::XML, { "Band - Song.m4r", "Mine/Chime.m4r" } },
        ListCase { "BinaryRegistry", kMixedFolder, Registry::Binary, { "Band - Song.m4r", "Mine/Chime.m4r" } },
        ListCase { "NoRegistry", kMixedFolder, Registry::None, { "Band - Song.m4r", "Chime.m4r", "Mine/Chime.m4r", "Ring.m4r" } },
        ListCase { "MalformedRegistry", kMixedFolder, Registry::Malformed, { "Band - Song.m4r", "Chime.m4r", "Mine/Chime.m4r", "Ring.m4r" } },
        ListCase { "EmptyArrays", kMixedFolder, Registry::Empty, { "Band - Song.m4r", "Chime.m4r", "Mine/Chime.m4r", "Ring.m4r" } },
        ListCase { "OnlyArraysCount", kMixedFolder, Registry::ClassicNotAnArray, { "Band - Song.m4r", "Chime.m4r", "Mine/Chime.m4r" } },
        // Only the exact extension "m4r" counts, by name alone; the registry doesn't know these.
        ListCase { "Extensions", { "Song.M4R", "Song.m4r.bak", "Song.m4r", ".m4r", "Notes.txt", "Deep/Er/Tone.m4r" }, Registry::XML,
            { "Deep/Er/Tone.m4r", "Song.m4r" } },
        ListCase { "EmptyFolder", {}, Registry::XML, {} }),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(ToneLibraryFixture, AFileThatIsNoAudioIsListedByItsName)
{
    ASSERT_TRUE(fixtures::makeTextFile(hostPath(devicePath("Broken - Tone.m4r")), "not audio"));
    addTone("Sub/Bell.m4r");
    auto screen = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    screen->reloadTableData();
    ASSERT_EQ(screen->fileList().size(), 2u);
    for (const auto& tone : screen->fileList()) {
        // A file that is not audio is kept, with its title taken from the file name and no
        // duration.
        if (tone->title() == "Broken - Tone") {
            EXPECT_EQ(tone->path(), "/Library/Ringtones/Broken - Tone.m4r");
            EXPECT_FALSE(tone->duration());
        } else {
            EXPECT_EQ(tone->title(), "Bell");
            // The title drops the subfolder and the extension, while path keeps both.
            EXPECT_EQ(tone->path(), "/Library/Ringtones/Sub/Bell.m4r");
            EXPECT_TRUE(tone->duration());
        }
    }
}

TEST_F(ToneLibraryFixture, OnlyFilesAndLinksToFilesAreTones)
{
    addTone("Band - Song.m4r");
    addTone("Folder - Tone.m4r/Inside - It.m4r"); // a folder named like a tone, with a tone in it
    std::filesystem::create_symlink("Band - Song.m4r", hostPath(devicePath("Link - Song.m4r")));
    std::filesystem::create_directory_symlink("Folder - Tone.m4r", hostPath(devicePath("Link - Folder.m4r")));
    std::filesystem::create_symlink("Nowhere.m4r", hostPath(devicePath("Dangling - Link.m4r")));
    fixtures::FifoGuard fifo(hostPath(devicePath("Pipe - Tone.m4r")), 1.0);
    ASSERT_TRUE(fifo.made());

    auto screen = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    screen->reloadTableData();
    fifo.done();
    std::vector<std::string> listed;
    for (const auto& tone : screen->fileList())
        listed.push_back(tone->path());
    std::sort(listed.begin(), listed.end());
    // Listed: a plain file, a file inside a folder named like a tone, and a link to a file. Not
    // listed: the folder itself, the link to the folder, the dangling link and the pipe.
    EXPECT_EQ(listed, (std::vector<std::string> { "/Library/Ringtones/Band - Song.m4r", "/Library/Ringtones/Folder - Tone.m4r/Inside - It.m4r", "/Library/Ringtones/Link - Song.m4r" }));
    // hadToRelease staying false shows that listing never waited on the pipe.
    EXPECT_FALSE(fifo.hadToRelease());
}

TEST_F(ToneLibraryFixture, AFifoInPlaceOfTheRegistryListsAtOnce)
{
    addTone("Chime.m4r");
    // A pipe takes the registry's path, so reading it could wait for a writer.
    fixtures::FifoGuard registry(hostPath(CHMToneManagerTableViewController::kToneRegistryPath), 1.0);
    ASSERT_TRUE(registry.made());
    auto screen = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    screen->reloadTableData();
    registry.done();
    EXPECT_FALSE(registry.hadToRelease()) << "the list waited for a writer";
    ASSERT_EQ(screen->fileList().size(), 1u) << "no registry: every tone is the user's";
    EXPECT_EQ(screen->fileList()[0]->title(), "Chime");
}

TEST_F(ToneLibraryFixture, EachRebuildReadsTheFolderAgain)
{
    addTone("One.m4r");
    auto screen = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    screen->reloadTableData();
    const auto first = screen->fileList();
    ASSERT_EQ(first.size(), 1u);

    addTone("Two.m4r");
    writeRegistry({ "system:One" }, {});
    screen->reloadTableData();
    // The second build sees Two and now hides One, which the new registry names as system:One.
    ASSERT_EQ(screen->fileList().size(), 1u);
    EXPECT_EQ(screen->fileList()[0]->title(), "Two");
    EXPECT_EQ(first[0]->title(), "One") << "the records of an earlier list stay as they were";
}

}
