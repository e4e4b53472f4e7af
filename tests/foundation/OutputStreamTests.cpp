#include "platform/foundation/FileManager.h"
#include "platform/foundation/OutputStream.h"
#include "support/DeviceRootFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ns::OutputStream;
using ns::StreamStatus;

class OutputStreamTest : public DeviceRootFixture {
protected:
    static bool write(OutputStream& stream, std::string_view text)
    {
        return stream.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())
            == static_cast<long>(text.size());
    }

    // The names in a device folder, sorted.
    std::vector<std::string> names(std::string_view folder) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(host(folder)))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(OutputStreamTest, TheFileTakesThePathOnlyWhenTheStreamCloses)
{
    writeFile("/Downloads/song.mp3", "older");
    auto stream = OutputStream::outputStreamToFileAtPath("/Downloads/song.mp3", false);
    stream->open();
    ASSERT_EQ(stream->streamStatus(), StreamStatus::Open);
    ASSERT_TRUE(write(*stream, "new "));
    ASSERT_TRUE(write(*stream, "body"));
    EXPECT_EQ(readFile("/Downloads/song.mp3"), "older")
        << "the older file stays whole while the new one is written";
    EXPECT_EQ(names("/Downloads").size(), 2u) << "a scratch file beside it";

    stream->close();
    EXPECT_EQ(stream->streamStatus(), StreamStatus::Closed);
    EXPECT_EQ(readFile("/Downloads/song.mp3"), "new body");
    EXPECT_EQ(names("/Downloads"), std::vector<std::string> { "song.mp3" });
    EXPECT_EQ(
        std::filesystem::status(host("/Downloads/song.mp3")).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
            | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(OutputStreamTest, ADiscardedOrAbandonedStreamLeavesThePathAsItWas)
{
    writeFile("/Downloads/song.mp3", "older");
    auto discarded = OutputStream::outputStreamToFileAtPath("/Downloads/song.mp3", false);
    discarded->open();
    ASSERT_TRUE(write(*discarded, "half"));
    discarded->discard();
    EXPECT_EQ(names("/Downloads"), std::vector<std::string> { "song.mp3" });
    EXPECT_EQ(readFile("/Downloads/song.mp3"), "older");
    EXPECT_EQ(discarded->write(reinterpret_cast<const std::uint8_t*>("x"), 1), -1)
        << "no writes after the end";

    auto abandoned = OutputStream::outputStreamToFileAtPath("/Downloads/other.mp3", false);
    abandoned->open();
    ASSERT_TRUE(write(*abandoned, "half"));
    abandoned.reset();
    EXPECT_EQ(names("/Downloads"), std::vector<std::string> { "song.mp3" });
}

TEST_F(OutputStreamTest, AnAppendingStreamWritesAtTheEnd)
{
    writeFile("/Downloads/log.txt", "one ");
    auto stream = OutputStream::outputStreamToFileAtPath("/Downloads/log.txt", true);
    stream->open();
    ASSERT_TRUE(write(*stream, "two"));
    EXPECT_EQ(readFile("/Downloads/log.txt"), "one two");
    stream->close();
    EXPECT_EQ(names("/Downloads"), std::vector<std::string> { "log.txt" });
}

TEST_F(OutputStreamTest, ALongNameStillGetsAScratchFile)
{
    makeFolder("/Downloads");
    const std::string name = std::string(251, 'n') + ".mp3";
    auto stream = OutputStream::outputStreamToFileAtPath("/Downloads/" + name, false);
    stream->open();
    ASSERT_EQ(stream->streamStatus(), StreamStatus::Open)
        << (stream->streamError() ? stream->streamError()->description() : "");
    ASSERT_TRUE(write(*stream, "x"));
    stream->close();
    EXPECT_EQ(names("/Downloads"), std::vector<std::string> { name });
}

TEST_F(OutputStreamTest, AStreamThatCannotOpenSaysWhy)
{
    struct Case {
        std::string path;
        long code;
    };
    makeFolder("/Downloads/folder");
    const Case cases[] = {
        { "/Missing/song.mp3", ns::NSFileNoSuchFileError },
        { "/../outside.mp3", ns::NSFileWriteInvalidFileNameError },
        { "/", ns::NSFileWriteInvalidFileNameError },
    };
    for (const auto& c : cases) {
        auto stream = OutputStream::outputStreamToFileAtPath(c.path, false);
        stream->open();
        EXPECT_EQ(stream->streamStatus(), StreamStatus::Error) << c.path;
        ASSERT_TRUE(stream->streamError()) << c.path;
        EXPECT_EQ(stream->streamError()->domain, "NSCocoaErrorDomain");
        EXPECT_EQ(stream->streamError()->code, c.code) << c.path;
    }

    // A folder in the file's place: the rename at the end fails, and no scratch file stays.
    auto stream = OutputStream::outputStreamToFileAtPath("/Downloads/folder", false);
    stream->open();
    ASSERT_TRUE(write(*stream, "x"));
    stream->close();
    EXPECT_EQ(stream->streamStatus(), StreamStatus::Error);
    EXPECT_TRUE(stream->streamError());
    EXPECT_EQ(names("/Downloads"), std::vector<std::string> { "folder" });
}

}
