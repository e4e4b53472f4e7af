/*
 * These tests use FileManager::defaultManager on device paths mapped under the fixture's root.
 * They cover existence checks, refusal of paths that leave the root or hold a NUL, and removing,
 * moving, replacing, copying, creating, listing, reading and describing items. Each failure must
 * leave every file as it was, and an error must be in NSCocoaErrorDomain with the device path
 * under NSFilePath. readdirNames and outsideFile look at the host directly, so results are checked
 * without going through the manager.
 */
#include "support/DeviceRootFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/NoReplaceRename.h"

namespace {

using ns::FileManager;

class FileManagerTests : public DeviceRootFixture {
protected:
    // Every test uses the one shared manager.
    FileManager& files() { return FileManager::defaultManager(); }

    // The names of a host folder as readdir gives them.
    std::vector<std::string> readdirNames(std::string_view devicePath) const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(host(devicePath).c_str());
        // When opendir fails, dir is null and the loop never runs, so a missing folder gives an
        // empty list.
        while (dirent* entry = dir ? readdir(dir) : nullptr) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        if (dir)
            closedir(dir);
        return names;
    }

    // An existing file outside the device root, next to it.
    std::filesystem::path outsideFile() const
    {
        // The file sits beside the root folder and is named after it plus "-outside". So "/../"
        // followed by that name would reach it if climbing above the root were allowed.
        auto path = root().parent_path() / (root().filename().string() + "-outside");
        std::ofstream(path) << "keep me";
        return path;
    }
};

// The reported path must be the device path, not the host path, and the description must contain
// its file name. An ASSERT here ends only this helper, and the calling test carries on.
void expectError(const std::optional<ns::Error>& error, long code, std::string_view devicePath)
{
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error->code, code);
    EXPECT_EQ(ns::Value(error->userInfo)["NSFilePath"], ns::Value(devicePath));
    EXPECT_NE(error->localizedDescription().find(std::filesystem::path(devicePath).filename().string()), std::string::npos)
        << error->localizedDescription();
}

TEST_F(FileManagerTests, TellsWhatExistsAndWhetherItIsAFolder)
{
    writeFile("/Library/Ringtones/a.m4r", "tone");
    writeFile("/Library/Ringtones/.hidden", "");
    struct Case {
        const char* path;
        bool exists;
        bool isDirectory;
    };
    // The cases cover a trailing slash, a ".." that stays inside the root, and "/" itself, which
    // all exist. A path through a file ("a.m4r/x") does not exist, and neither does a relative
    // path or one that climbs above the root. For these cases readability equals existence.
    const Case cases[] = {
        { "/Library/Ringtones/a.m4r", true, false },
        { "/Library/Ringtones/.hidden", true, false },
        { "/Library/Ringtones", true, true },
        { "/Library/Ringtones/", true, true },
        { "/Library/Ringtones/../Ringtones/a.m4r", true, false },
        { "/", true, true },
        { "/Library/Ringtones/b.m4r", false, false },
        { "/Library/Ringtones/a.m4r/x", false, false },
        { "Library/Ringtones/a.m4r", false, false },
        { "/../Library/Ringtones/a.m4r", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // isDirectory is reset to false before each case, so a missing path must leave it false or
        // set it false.
        bool isDirectory = false;
        EXPECT_EQ(files().fileExistsAtPath(c.path, isDirectory), c.exists);
        EXPECT_EQ(files().fileExistsAtPath(c.path), c.exists);
        EXPECT_EQ(isDirectory, c.isDirectory);
        EXPECT_EQ(files().isReadableFileAtPath(c.path), c.exists);
    }
}

TEST_F(FileManagerTests, PathsThatLeaveTheRootAreRefusedEverywhere)
{
    auto outside = outsideFile();
    std::string escaping = "/../" + outside.filename().string();
    writeFile("/tmp/a", "a");

    std::optional<ns::Error> error;
    EXPECT_FALSE(files().removeItemAtPath(escaping, &error));
    ASSERT_TRUE(error);
    // A path leaving the root is refused with the invalid-file-name code, not a no-such-file code.
    EXPECT_EQ(error->code, ns::NSFileWriteInvalidFileNameError);
    EXPECT_FALSE(files().moveItemAtPath("/tmp/a", escaping));
    EXPECT_FALSE(files().copyItemAtPath("/tmp/a", escaping));
    EXPECT_FALSE(files().createFileAtPath(escaping, std::string_view("overwritten")));
    EXPECT_FALSE(files().createDirectoryAtPath("/tmp/../../x", true));
    EXPECT_FALSE(files().contentsAtPath(escaping));
    EXPECT_FALSE(files().attributesOfItemAtPath(escaping));
    EXPECT_FALSE(files().contentsOfDirectoryAtPath("/.."));
    // Even here enumeratorAtPath returns a walker, and it yields nothing.
    EXPECT_FALSE(files().enumeratorAtPath("/..")->nextObject());

    // Afterwards the outside file is unchanged, nothing named "x" was made beside the root, and
    // /tmp/a was not consumed by the refused move or copy.
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_FALSE(std::filesystem::exists(root().parent_path() / "x"));
    EXPECT_EQ(readFile("/tmp/a"), "a");
    std::filesystem::remove(outside);
}

TEST_F(FileManagerTests, APathWithANulIsRefusedEverywhereAndTouchesNothing)
{
    // The host's calls would end each of these at the NUL: at the ringtone folder itself.
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the std::string. Without it the path would stop at the
    // folder.
    const std::string tone = "/Library/Ringtones/\0Band - Song.m4r"s;
    const std::string folder = "/Library/Ringtones/\0"s;
    writeFile("/Library/Ringtones/keep.m4r", "k");
    writeFile("/tmp/scratch.m4a", "new");

    std::optional<ns::Error> error;
    EXPECT_FALSE(files().removeItemAtPath(tone, &error));
    expectError(error, ns::NSFileWriteInvalidFileNameError, tone);
    EXPECT_FALSE(files().removeItemAtPath(folder));
    EXPECT_FALSE(files().fileExistsAtPath(tone));
    EXPECT_FALSE(files().isReadableFileAtPath(folder));
    EXPECT_FALSE(files().moveItemAtPath("/tmp/scratch.m4a", tone));
    EXPECT_FALSE(files().moveItemAtPath(tone, "/tmp/moved"));
    EXPECT_FALSE(files().copyItemAtPath(folder, "/tmp/copied"));
    EXPECT_FALSE(files().copyItemAtPath("/tmp/scratch.m4a", tone));
    EXPECT_FALSE(files().createFileAtPath(tone, std::string_view("written")));
    EXPECT_FALSE(files().createDirectoryAtPath(folder + "x", true));
    EXPECT_FALSE(files().contentsAtPath(folder + "keep.m4r"));
    EXPECT_FALSE(files().attributesOfItemAtPath(tone));
    EXPECT_FALSE(files().contentsOfDirectoryAtPath(folder));
    EXPECT_FALSE(files().enumeratorAtPath(folder)->nextObject());

    // The ringtone folder still holds only keep.m4r, so nothing was removed, added or overwritten
    // by any call above.
    EXPECT_EQ(readdirNames("/Library/Ringtones"), std::vector<std::string> { "keep.m4r" });
    EXPECT_EQ(readFile("/Library/Ringtones/keep.m4r"), "k");
    EXPECT_EQ(readFile("/tmp/scratch.m4a"), "new");
    EXPECT_FALSE(std::filesystem::exists(host("/tmp/moved")));
    EXPECT_FALSE(std::filesystem::exists(host("/tmp/copied")));
}

TEST_F(FileManagerTests, RemovesAFolderWithItsContent)
{
    writeFile("/Library/Ringtones/Mine/deep/a.m4r", "a");
    writeFile("/Library/Ringtones/Mine/.hidden", "h");
    writeFile("/Library/Ringtones/keep.m4r", "k");

    std::optional<ns::Error> error;
    // The folder goes with its nested and hidden content, and the sibling file stays.
    EXPECT_TRUE(files().removeItemAtPath("/Library/Ringtones/Mine", &error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(std::filesystem::exists(host("/Library/Ringtones/Mine")));
    EXPECT_EQ(readFile("/Library/Ringtones/keep.m4r"), "k");
}

TEST_F(FileManagerTests, RemovingALinkLeavesItsTarget)
{
    writeFile("/tmp/target/a", "a");
    std::filesystem::create_directory_symlink(host("/tmp/target"), host("/tmp/link"));
    // The link itself is removed, and the folder it pointed to keeps its content.
    EXPECT_TRUE(files().removeItemAtPath("/tmp/link"));
    EXPECT_FALSE(std::filesystem::is_symlink(host("/tmp/link")));
    EXPECT_EQ(readFile("/tmp/target/a"), "a");
}

TEST_F(FileManagerTests, RemovingWhatIsNotThereFails)
{
    std::optional<ns::Error> error;
    EXPECT_FALSE(files().removeItemAtPath("/Library/Ringtones/none.m4r", &error));
    expectError(error, ns::NSFileNoSuchFileError, "/Library/Ringtones/none.m4r");
    EXPECT_FALSE(files().removeItemAtPath("/Library/Ringtones/none.m4r"));
}

TEST_F(FileManagerTests, TheRootItselfIsNeverRemoved)
{
    writeFile("/Library/Ringtones/a.m4r", "a");
    std::optional<ns::Error> error;
    // "/" and "/Library/.." both normalise to the root and are refused.
    EXPECT_FALSE(files().removeItemAtPath("/", &error));
    EXPECT_FALSE(files().removeItemAtPath("/Library/..", &error));
    EXPECT_EQ(readFile("/Library/Ringtones/a.m4r"), "a");
}

TEST_F(FileManagerTests, MovesAFileOrFolder)
{
    writeFile("/tmp/scratch.m4a", "tone");
    writeFile("/tmp/folder/inner", "i");
    makeFolder("/Library/Ringtones");

    // A move may rename the item and change its folder in one call, and the source is gone
    // afterwards.
    EXPECT_TRUE(files().moveItemAtPath("/tmp/scratch.m4a", "/Library/Ringtones/Artist - Title.m4r"));
    EXPECT_FALSE(std::filesystem::exists(host("/tmp/scratch.m4a")));
    EXPECT_EQ(readFile("/Library/Ringtones/Artist - Title.m4r"), "tone");

    EXPECT_TRUE(files().moveItemAtPath("/tmp/folder", "/Library/Ringtones/folder"));
    EXPECT_EQ(readFile("/Library/Ringtones/folder/inner"), "i");
}

TEST_F(FileManagerTests, MoveFailsWithoutTouchingAnything)
{
    writeFile("/tmp/a", "a");
    writeFile("/tmp/b", "b");
    makeFolder("/tmp/emptyFolder");
    struct Case {
        const char* source;
        const char* destination;
        long code;
        const char* reported;
    };
    // In these cases an existing file or an empty folder at the destination counts as taken. A
    // missing source is reported by the source path, and a missing destination folder is reported
    // by the destination path.
    const Case cases[] = {
        { "/tmp/a", "/tmp/b", ns::NSFileWriteFileExistsError, "/tmp/b" },
        { "/tmp/a", "/tmp/emptyFolder", ns::NSFileWriteFileExistsError, "/tmp/emptyFolder" },
        { "/tmp/missing", "/tmp/c", ns::NSFileNoSuchFileError, "/tmp/missing" },
        { "/tmp/a", "/tmp/no/such/folder/a", ns::NSFileNoSuchFileError, "/tmp/no/such/folder/a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
        std::optional<ns::Error> error;
        EXPECT_FALSE(files().moveItemAtPath(c.source, c.destination, &error));
        expectError(error, c.code, c.reported);
        // After each failure the two files and the empty folder are as they were.
        EXPECT_EQ(readFile("/tmp/a"), "a");
        EXPECT_EQ(readFile("/tmp/b"), "b");
        EXPECT_TRUE(std::filesystem::is_directory(host("/tmp/emptyFolder")));
    }
}

TEST_F(FileManagerTests, ReplacesAFileOrLinkInOneStep)
{
    writeFile("/Library/Ringtones/Old - Tone.m4r", "old");
    writeFile("/tmp/target", "target");
    // The link has a regular file as its target, so the test can show whether replacing writes
    // through it.
    std::filesystem::create_symlink(host("/tmp/target"), host("/Library/Ringtones/Link - Tone.m4r"));

    writeFile("/tmp/new", "new");
    // The replacement is moved onto the original, so it no longer exists under its own name.
    EXPECT_TRUE(files().replaceItemAtPath("/Library/Ringtones/Old - Tone.m4r", "/tmp/new"));
    EXPECT_EQ(readFile("/Library/Ringtones/Old - Tone.m4r"), "new");
    EXPECT_FALSE(std::filesystem::exists(host("/tmp/new")));

    writeFile("/tmp/new", "over the link");
    // The link itself is replaced by a regular file, and its target keeps its old text.
    EXPECT_TRUE(files().replaceItemAtPath("/Library/Ringtones/Link - Tone.m4r", "/tmp/new"));
    EXPECT_FALSE(std::filesystem::is_symlink(host("/Library/Ringtones/Link - Tone.m4r")));
    EXPECT_EQ(readFile("/Library/Ringtones/Link - Tone.m4r"), "over the link");
    EXPECT_EQ(readFile("/tmp/target"), "target") << "the link's target stays";

    writeFile("/tmp/new", "first");
    // When nothing is at the original path, replace acts as a plain move.
    EXPECT_TRUE(files().replaceItemAtPath("/Library/Ringtones/New - Tone.m4r", "/tmp/new")) << "nothing to replace";
    EXPECT_EQ(readFile("/Library/Ringtones/New - Tone.m4r"), "first");
}

TEST_F(FileManagerTests, AFailedReplaceLeavesBothAsTheyWere)
{
    writeFile("/Library/Ringtones/Old - Tone.m4r", "old");
    writeFile("/Library/Ringtones/Folder - Tone.m4r/inside", "kept");
    writeFile("/tmp/new", "new");
    makeFolder("/tmp/folder");
    struct Case {
        const char* original;
        const char* replacement;
        long code;
        const char* reported;
    };
    // The cases: a folder as original, reported at the original; a missing replacement, reported
    // at the replacement; a folder as replacement, reported at the replacement; and a missing
    // folder of the original, reported at the original.
    const Case cases[] = {
        { "/Library/Ringtones/Folder - Tone.m4r", "/tmp/new", ns::NSFileWriteFileExistsError, "/Library/Ringtones/Folder - Tone.m4r" },
        { "/Library/Ringtones/Old - Tone.m4r", "/tmp/missing", ns::NSFileNoSuchFileError, "/tmp/missing" },
        { "/Library/Ringtones/Old - Tone.m4r", "/tmp/folder", ns::NSFileWriteFileExistsError, "/tmp/folder" },
        { "/Library/Missing/Old - Tone.m4r", "/tmp/new", ns::NSFileNoSuchFileError, "/Library/Missing/Old - Tone.m4r" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.original) + " <- " + c.replacement);
        std::optional<ns::Error> error;
        EXPECT_FALSE(files().replaceItemAtPath(c.original, c.replacement, &error));
        expectError(error, c.code, c.reported);
        EXPECT_EQ(readFile("/Library/Ringtones/Old - Tone.m4r"), "old");
        EXPECT_EQ(readFile("/Library/Ringtones/Folder - Tone.m4r/inside"), "kept");
        EXPECT_EQ(readFile("/tmp/new"), "new");
        EXPECT_TRUE(std::filesystem::is_directory(host("/tmp/folder")));
    }
}

TEST_F(FileManagerTests, MovesAndReplacesAcrossFileSystems)
{
    // The temporary folder on a file system of its own (memory), as a scratch folder can be.
    fixtures::TemporaryFolder elsewhere("/dev/shm");
    struct stat here {
    }, there {};
    // The test runs only when the two folders report different st_dev values, which means they are
    // on separate file systems. An empty path means the folder could not be made.
    if (elsewhere.path().empty() || stat(root().c_str(), &here) != 0 || stat(elsewhere.path().c_str(), &there) != 0
        || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    // The device's /tmp now maps into that other file system, so a plain rename from /tmp into
    // /Library would cross file systems.
    ns::DeviceRoot::mount("/tmp", elsewhere.path());
    writeFile("/Library/Ringtones/Old - Tone.m4r", "old");
    std::ofstream(elsewhere.path() / "new", std::ios::binary) << "new";
    std::ofstream(elsewhere.path() / "moved", std::ios::binary) << "moved";

    EXPECT_TRUE(files().replaceItemAtPath("/Library/Ringtones/Old - Tone.m4r", "/tmp/new"));
    EXPECT_TRUE(files().moveItemAtPath("/tmp/moved", "/Library/Ringtones/Moved - Tone.m4r"));
    // The mapping is undone before the checks, which then read the root directly.
    ns::DeviceRoot::unmountAll();

    EXPECT_EQ(readFile("/Library/Ringtones/Old - Tone.m4r"), "new");
    EXPECT_EQ(readFile("/Library/Ringtones/Moved - Tone.m4r"), "moved");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "new"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "moved"));
    std::vector<std::string> names = readdirNames("/Library/Ringtones");
    // readdir order is not fixed, so the names are sorted. Exactly two names means no temporary
    // copy was left in the folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Moved - Tone.m4r", "Old - Tone.m4r" })) << "no copy is left beside them";
}

// Where the file system does not know RENAME_NOREPLACE, a move links and unlinks instead: it
// still never replaces what is at the destination, whatever appeared there meanwhile.
TEST_F(FileManagerTests, AMoveByLinkingNeverReplaces)
{
    writeFile("/tmp/file", "file");
    writeFile("/tmp/folder/inner", "inner");
    // The link's target is the relative name "file". After the move, read_symlink must still give
    // "file", so the link itself was moved, not followed or rewritten.
    std::filesystem::create_symlink("file", host("/tmp/link"));
    writeFile("/tmp/taken", "taken");
    makeFolder("/tmp/takenFolder");

    for (const char* source : { "/tmp/file", "/tmp/folder", "/tmp/link" }) {
        SCOPED_TRACE(source);
        // renameByLinking returns an errno-style code: EEXIST for a taken file, some nonzero code
        // for a taken folder, and 0 on success. This holds for a file, a folder and a link as the
        // source.
        EXPECT_EQ(ns::renameByLinking(host(source), host("/tmp/taken")), EEXIST);
        EXPECT_NE(ns::renameByLinking(host(source), host("/tmp/takenFolder")), 0);
        // symlink_status checks the source itself, so a link counts even though its target does
        // not decide the result.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(host(source))));
    }
    EXPECT_EQ(readFile("/tmp/taken"), "taken");
    EXPECT_TRUE(std::filesystem::is_empty(host("/tmp/takenFolder")));

    EXPECT_EQ(ns::renameByLinking(host("/tmp/file"), host("/tmp/file2")), 0);
    EXPECT_EQ(ns::renameByLinking(host("/tmp/folder"), host("/tmp/folder2")), 0);
    EXPECT_EQ(ns::renameByLinking(host("/tmp/link"), host("/tmp/link2")), 0);
    EXPECT_EQ(readFile("/tmp/file2"), "file");
    EXPECT_EQ(readFile("/tmp/folder2/inner"), "inner");
    EXPECT_EQ(std::filesystem::read_symlink(host("/tmp/link2")), "file");
    for (const char* gone : { "/tmp/file", "/tmp/folder", "/tmp/link" })
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(host(gone)))) << gone;
}

TEST_F(FileManagerTests, CopiesAFolderTreeAndLeavesTheSource)
{
    writeFile("/tmp/src/a", "a");
    writeFile("/tmp/src/sub/.b", "b");
    // The copy takes the whole tree, hidden files included, and the source stays.
    EXPECT_TRUE(files().copyItemAtPath("/tmp/src", "/tmp/dst"));
    EXPECT_EQ(readFile("/tmp/dst/a"), "a");
    EXPECT_EQ(readFile("/tmp/dst/sub/.b"), "b");
    EXPECT_EQ(readFile("/tmp/src/a"), "a");

    std::optional<ns::Error> error;
    EXPECT_FALSE(files().copyItemAtPath("/tmp/src/a", "/tmp/dst/a", &error));
    expectError(error, ns::NSFileWriteFileExistsError, "/tmp/dst/a");
    // A missing copy source reports NSFileReadNoSuchFileError, a read code, while a missing move
    // source reports NSFileNoSuchFileError.
    EXPECT_FALSE(files().copyItemAtPath("/tmp/missing", "/tmp/x", &error));
    expectError(error, ns::NSFileReadNoSuchFileError, "/tmp/missing");
    // Copying a folder into its own subfolder fails and creates nothing there.
    EXPECT_FALSE(files().copyItemAtPath("/tmp/src", "/tmp/src/sub/again", &error));
    EXPECT_FALSE(std::filesystem::exists(host("/tmp/src/sub/again")));
}

TEST_F(FileManagerTests, CreatesFolders)
{
    std::optional<ns::Error> error;
    // With the second argument true, both missing levels are made, and asking again for an
    // existing folder succeeds.
    EXPECT_TRUE(files().createDirectoryAtPath("/Library/Ringtones/New Folder/Inner", true, &error));
    EXPECT_TRUE(std::filesystem::is_directory(host("/Library/Ringtones/New Folder/Inner")));
    EXPECT_TRUE(files().createDirectoryAtPath("/Library/Ringtones/New Folder", true, &error));

    // With false, an existing folder is an error and a missing parent folder is an error.
    EXPECT_TRUE(files().createDirectoryAtPath("/Library/Ringtones/Flat", false, &error));
    EXPECT_FALSE(files().createDirectoryAtPath("/Library/Ringtones/Flat", false, &error));
    expectError(error, ns::NSFileWriteFileExistsError, "/Library/Ringtones/Flat");
    EXPECT_FALSE(files().createDirectoryAtPath("/Library/Missing/Flat", false, &error));
    expectError(error, ns::NSFileNoSuchFileError, "/Library/Missing/Flat");

    writeFile("/Library/file", "f");
    // Even with true, a file in the way is an error and the file keeps its content.
    EXPECT_FALSE(files().createDirectoryAtPath("/Library/file", true, &error));
    expectError(error, ns::NSFileWriteFileExistsError, "/Library/file");
    EXPECT_EQ(readFile("/Library/file"), "f");
}

TEST_F(FileManagerTests, ListsAFolderInTheFileSystemsOrder)
{
    // The eight entries include a hidden file, a non-ASCII name, a name with a space and the
    // folder Mine. Only direct children are listed, so Mine appears but Mine/inner.m4r does not.
    for (auto name : { "zeta.m4r", "alpha.m4r", ".hidden", "Mine/inner.m4r", "beta", "Ω.mp3", "m", "a b" })
        writeFile(std::string("/Library/Ringtones/") + name, "x");

    auto names = files().contentsOfDirectoryAtPath("/Library/Ringtones");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, readdirNames("/Library/Ringtones"));
    EXPECT_EQ(names->size(), 8u);
    EXPECT_NE(std::find(names->begin(), names->end(), ".hidden"), names->end());
}

TEST_F(FileManagerTests, ListingWhatIsNotAFolderFails)
{
    writeFile("/tmp/file", "f");
    std::optional<ns::Error> error;
    EXPECT_FALSE(files().contentsOfDirectoryAtPath("/tmp/missing", &error));
    expectError(error, ns::NSFileReadNoSuchFileError, "/tmp/missing");
    error.reset();
    // Listing a file fails with an error, and its code is not checked.
    EXPECT_FALSE(files().contentsOfDirectoryAtPath("/tmp/file", &error));
    EXPECT_TRUE(error);
}

TEST_F(FileManagerTests, ReadsWholeFiles)
{
    // The embedded NUL is kept, and an empty file gives Data of length 0 rather than nothing,
    // which tells it apart from a missing file or a folder.
    writeFile("/tmp/small", std::string("a\0b", 3));
    writeFile("/tmp/empty", "");
    makeFolder("/tmp/folder");
    auto small = files().contentsAtPath("/tmp/small");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->toBytes(), (ns::Bytes { 'a', 0, 'b' }));
    ASSERT_TRUE(files().contentsAtPath("/tmp/empty"));
    EXPECT_EQ(files().contentsAtPath("/tmp/empty")->length(), 0u);
    EXPECT_FALSE(files().contentsAtPath("/tmp/folder"));
    EXPECT_FALSE(files().contentsAtPath("/tmp/missing"));
}

TEST_F(FileManagerTests, CreatesAndReplacesFilesInOneStep)
{
    makeFolder("/tmp");
    EXPECT_TRUE(files().createFileAtPath("/tmp/a.txt", std::string_view("first")));
    EXPECT_EQ(readFile("/tmp/a.txt"), "first");
    ns::Bytes bytes { 0, 1, 2, 255 };
    // The second call overwrites the first. The readdir check then shows that no temporary file
    // was left beside a.txt.
    EXPECT_TRUE(files().createFileAtPath("/tmp/a.txt", bytes));
    EXPECT_EQ(readFile("/tmp/a.txt"), std::string("\0\1\2\xff", 4));
    EXPECT_EQ(readdirNames("/tmp"), std::vector<std::string> { "a.txt" });

    struct stat info { };
    ASSERT_EQ(stat(host("/tmp/a.txt").c_str(), &info), 0);
    // The created file has permission bits 0644.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    EXPECT_FALSE(files().createFileAtPath("/no/folder/a.txt", std::string_view("x")));
    makeFolder("/tmp/folder/inner");
    // A folder with content at the path blocks the file, and the folder survives. /tmp then holds
    // just a.txt and folder.
    EXPECT_FALSE(files().createFileAtPath("/tmp/folder", std::string_view("x")));
    EXPECT_TRUE(std::filesystem::is_directory(host("/tmp/folder/inner")));
    EXPECT_EQ(readdirNames("/tmp").size(), 2u);
}

TEST_F(FileManagerTests, GivesAnItemsAttributes)
{
    writeFile("/tmp/a.m4r", "12345");
    makeFolder("/tmp/folder");
    // Both times are set to the same value plus 5000000 ns, which is 5 ms, so modificationDate
    // must keep that millisecond part.
    timespec times[2] = { { 1700000000, 5000000 }, { 1700000000, 5000000 } };
    ASSERT_EQ(utimensat(AT_FDCWD, host("/tmp/a.m4r").c_str(), times, 0), 0);

    auto file = files().attributesOfItemAtPath("/tmp/a.m4r");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 5u);
    EXPECT_FALSE(file->isDirectory);
    EXPECT_EQ(file->modificationDate, std::chrono::system_clock::time_point(std::chrono::seconds(1700000000) + std::chrono::milliseconds(5)));

    auto folder = files().attributesOfItemAtPath("/tmp/folder");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDirectory);

    std::optional<ns::Error> error;
    EXPECT_FALSE(files().attributesOfItemAtPath("/tmp/none", &error));
    expectError(error, ns::NSFileReadNoSuchFileError, "/tmp/none");
}

TEST_F(FileManagerTests, NamesTheStandardFolders)
{
    // The standard folders are given as device paths, and every call to defaultManager returns the
    // same object.
    EXPECT_EQ(files().temporaryDirectory(), "/tmp");
    EXPECT_EQ(files().documentsDirectory(), "/var/mobile/Documents");
    EXPECT_EQ(&FileManager::defaultManager(), &files());
}

}
