#include <gtest/gtest.h>

#include "platform/foundation/PathUtilities.h"

namespace {

struct PathCase {
    const char* path;
    const char* last;
    const char* extension;
    const char* withoutExtension;
    const char* parent;
};

const PathCase kPathCases[] = {
    // path                last            extension  without extension   parent
    { "/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp/scratch", "/tmp" },
    { "/tmp/scratch", "scratch", "", "/tmp/scratch", "/tmp" },
    { "/tmp/", "tmp", "", "/tmp", "/" },
    { "/tmp", "tmp", "", "/tmp", "/" },
    { "/", "/", "", "/", "/" },
    { "", "", "", "", "" },
    { "scratch.tiff", "scratch.tiff", "tiff", "scratch", "" },
    { "scratch///", "scratch", "", "scratch", "" },
    { "/tmp//lock/", "lock", "", "/tmp/lock", "/tmp" },
    { "a.", "a.", "", "a", "" },
    { ".hidden", ".hidden", "", ".hidden", "" },
    { "/x/.hidden", ".hidden", "", "/x/.hidden", "/x" },
    { ".scratch.tiff", ".scratch.tiff", "tiff", ".scratch", "" },
    { "a/b.c/d", "d", "", "a/b.c/d", "a/b.c" },
    { "scratch..tiff", "scratch..tiff", "tiff", "scratch.", "" },
    { "archive.tar.gz", "archive.tar.gz", "gz", "archive.tar", "" },
    { "..", "..", "", "..", "" },
    { "/a/..", "..", "", "/a/..", "/a" },
    { "Mine/Chime.m4r", "Chime.m4r", "m4r", "Mine/Chime", "Mine" },
    { "/Music/Ünïcødé sång.MP3", "Ünïcødé sång.MP3", "MP3", "/Music/Ünïcødé sång", "/Music" },
};

TEST(PathUtilitiesTests, ComponentsAndExtensionsMatchThePlatform)
{
    for (const auto& c : kPathCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ns::lastPathComponent(c.path), c.last);
        EXPECT_EQ(ns::pathExtension(c.path), c.extension);
        EXPECT_EQ(ns::stringByDeletingPathExtension(c.path), c.withoutExtension);
        EXPECT_EQ(ns::stringByDeletingLastPathComponent(c.path), c.parent);
    }
}

TEST(PathUtilitiesTests, AppendingAComponentJoinsWithOneSlash)
{
    struct Case {
        const char* path;
        const char* component;
        const char* joined;
    };
    const Case cases[] = {
        { "/tmp", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/tmp/", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/", "scratch.tiff", "/scratch.tiff" },
        { "", "scratch.tiff", "scratch.tiff" },
        { "/tmp", "/scratch.tiff", "/tmp/scratch.tiff" },
        { "/tmp", "sub/", "/tmp/sub" },
        { "/tmp", "", "/tmp" },
        { "/tmp/", "", "/tmp" },
        { "/", "", "/" },
        { "/Library/Ringtones", "Mine/Chime.m4r", "/Library/Ringtones/Mine/Chime.m4r" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ns::stringByAppendingPathComponent(c.path, c.component), c.joined) << c.path << " + " << c.component;
}

}
