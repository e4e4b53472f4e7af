/*
 * These tests walk /Library/Ringtones through FileManager::enumeratorAtPath. The walk yields paths
 * relative to the start, depth-first, each folder before its content, in readdir order, with
 * hidden files included. They also check level as the depth of each entry, that skipDescendants
 * cuts only the current folder, that links are not followed, that anything not a folder walks
 * nothing, and that a folder removed before it is entered is passed over.
 */
#include "support/DeviceRootFixture.h"

#include <algorithm>
#include <dirent.h>
#include <set>

#include "platform/foundation/FileManager.h"

namespace {

class DirectoryEnumeratorTests : public DeviceRootFixture {
protected:
    // The expected walk, built from readdir itself: each entry, then (for a real folder) its content.
    void expectedWalk(const std::string& relative, std::vector<std::string>& out) const
    {
        // An empty relative path stands for the start folder itself.
        auto folder = relative.empty() ? root() / "Library/Ringtones" : root() / "Library/Ringtones" / relative;
        DIR* dir = opendir(folder.c_str());
        ASSERT_NE(dir, nullptr);
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            auto path = relative.empty() ? name : relative + "/" + name;
            out.push_back(path);
            // DT_DIR marks only real folders, not links to folders, which matches a walk that does
            // not follow links.
            if (entry->d_type == DT_DIR)
                expectedWalk(path, out);
        }
        closedir(dir);
    }
};

TEST_F(DirectoryEnumeratorTests, WalksDepthFirstInTheFileSystemsOrder)
{
    // Ten files and four folders (Mine, Mine/Deeper, Other, Empty) give the 14 entries. The
    // uppercase extension, the .bak name and the hidden files all appear, so the walk filters
    // nothing.
    for (auto path : { "Chime.m4r", ".hidden.m4r", "Mine/Chime.m4r", "Mine/Deeper/x.m4r", "Mine/Deeper/.y", "Song.M4R",
             "Song.m4r.bak", "Other/a", "Other/b", "Other/c" })
        writeFile(std::string("/Library/Ringtones/") + path, "x");
    makeFolder("/Library/Ringtones/Empty");

    std::vector<std::string> expected;
    expectedWalk("", expected);
    auto walk = ns::FileManager::defaultManager().enumeratorAtPath("/Library/Ringtones")->allObjects();
    EXPECT_EQ(walk, expected);
    EXPECT_EQ(walk.size(), 14u);

    // Every folder comes right before its own content.
    for (auto folder : { "Mine", "Mine/Deeper", "Other" }) {
        // Each folder's content must be the entries right after it, up to the first path without
        // its prefix. For Mine there are four such entries (Mine/Chime.m4r, Mine/Deeper and its
        // two files), so contentEnd - at - 1 must be 4.
        auto at = std::find(walk.begin(), walk.end(), folder);
        ASSERT_NE(at, walk.end());
        std::string prefix = std::string(folder) + "/";
        // rfind(prefix, 0) == 0 is a starts-with test.
        auto contentEnd = std::find_if(at + 1, walk.end(), [&](const std::string& p) { return p.rfind(prefix, 0) != 0; });
        EXPECT_EQ(std::count_if(walk.begin(), walk.end(), [&](const std::string& p) { return p.rfind(prefix, 0) == 0; }), contentEnd - at - 1)
            << folder;
    }
}

TEST_F(DirectoryEnumeratorTests, ReportsTheLevelOfEachEntry)
{
    writeFile("/Library/Ringtones/Mine/Deeper/x.m4r", "x");
    auto walk = ns::FileManager::defaultManager().enumeratorAtPath("/Library/Ringtones");
    std::vector<std::pair<std::string, std::size_t>> seen;
    while (auto path = walk->nextObject())
        seen.emplace_back(*path, walk->level());
    // Level counts path components, so a top-level entry has level 1.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::size_t>> { { "Mine", 1 }, { "Mine/Deeper", 2 }, { "Mine/Deeper/x.m4r", 3 } }));
}

// A set is used because readdir order between Skip, Keep and top.m4r is not fixed. Skip itself is
// seen but its two descendants are not, and the walk still reaches Keep's content.
TEST_F(DirectoryEnumeratorTests, SkipsTheDescendantsOfTheCurrentFolderOnly)
{
    writeFile("/Library/Ringtones/Skip/a.m4r", "x");
    writeFile("/Library/Ringtones/Skip/Inner/b.m4r", "x");
    writeFile("/Library/Ringtones/Keep/c.m4r", "x");
    writeFile("/Library/Ringtones/top.m4r", "x");

    auto walk = ns::FileManager::defaultManager().enumeratorAtPath("/Library/Ringtones");
    std::set<std::string> seen;
    while (auto path = walk->nextObject()) {
        seen.insert(*path);
        if (*path == "Skip")
            walk->skipDescendants();
        if (*path == "top.m4r")
            walk->skipDescendants(); // a file has no descendants: nothing changes
    }
    EXPECT_EQ(seen, (std::set<std::string> { "Skip", "Keep", "Keep/c.m4r", "top.m4r" }));
}

TEST_F(DirectoryEnumeratorTests, GivesLinksWithoutFollowingThem)
{
    writeFile("/Library/Target/inside.m4r", "x");
    makeFolder("/Library/Ringtones");
    // The link points at a folder with a file in it, yet only "Link" is listed.
    std::filesystem::create_directory_symlink(host("/Library/Target"), host("/Library/Ringtones/Link"));
    EXPECT_EQ(ns::FileManager::defaultManager().enumeratorAtPath("/Library/Ringtones")->allObjects(), std::vector<std::string> { "Link" });
}

TEST_F(DirectoryEnumeratorTests, WhatIsNotAFolderWalksNothing)
{
    writeFile("/Library/file.m4r", "x");
    makeFolder("/Library/Ringtones");
    auto& files = ns::FileManager::defaultManager();
    // An empty folder, a missing path, a file, and a path leaving the root all return a walker,
    // never null. That walker yields nothing, and it still yields nothing on a second call.
    for (auto path : { "/Library/Ringtones", "/Library/Missing", "/Library/file.m4r", "/../.." }) {
        auto walk = files.enumeratorAtPath(path);
        ASSERT_TRUE(walk) << path;
        EXPECT_FALSE(walk->nextObject()) << path;
        EXPECT_FALSE(walk->nextObject()) << path;
    }
}

TEST_F(DirectoryEnumeratorTests, AFolderRemovedBeforeItIsEnteredIsPassedOver)
{
    writeFile("/Library/Ringtones/Gone/a.m4r", "x");
    auto walk = ns::FileManager::defaultManager().enumeratorAtPath("/Library/Ringtones");
    // Gone is reported before it is entered. Deleting it then makes the descent find nothing, and
    // the walk simply ends.
    EXPECT_EQ(walk->nextObject(), "Gone");
    std::filesystem::remove_all(host("/Library/Ringtones/Gone"));
    EXPECT_EQ(walk->nextObject(), std::nullopt);
}

}
