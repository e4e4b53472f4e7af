/*
 * These tests cover ns::Data read from files. A file of at least kMappingThreshold bytes is
 * memory-mapped and a smaller one is read into memory. A mapping stays readable after the file is
 * gone and is shared by copies. Equality compares bytes whatever the storage. Folders, missing
 * files and FIFOs give no Data, and a FIFO must not block waiting for a writer.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/DeviceRootFixture.h"
#include "support/FifoGuard.h"
#include "platform/foundation/Data.h"

namespace {

class DataTests : public DeviceRootFixture { };

TEST_F(DataTests, LargeFilesAreMappedSmallOnesRead)
{
    struct Case {
        std::size_t size;
        bool mapped;
    };
    // The sizes straddle the threshold: one byte below is read, and exactly the threshold is
    // mapped, so the boundary is inclusive.
    const Case cases[] = {
        { 0, false },
        { 1, false },
        { ns::Data::kMappingThreshold - 1, false },
        { ns::Data::kMappingThreshold, true },
        { 3 * ns::Data::kMappingThreshold + 17, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string content(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i)
            content[i] = static_cast<char>(i * 7 + i / 251);
        writeFile("/tmp/file", content);

        auto data = ns::Data::dataWithContentsOfFile(host("/tmp/file"));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->isMapped(), c.mapped);
        EXPECT_EQ(data->length(), c.size);
        EXPECT_EQ(data->text(), content);
    }
}

TEST_F(DataTests, AMappingOutlivesTheFileAndIsSharedByCopies)
{
    std::string content(ns::Data::kMappingThreshold, 'm');
    writeFile("/tmp/big", content);
    auto data = ns::Data::dataWithContentsOfFile(host("/tmp/big"));
    ASSERT_TRUE(data && data->isMapped());
    // The copy is taken, then the original is released and the file deleted. Reading the copy
    // afterwards shows the mapping is kept alive by the copy alone.
    ns::Data copy = *data;
    data.reset();
    std::filesystem::remove(host("/tmp/big"));
    EXPECT_EQ(copy.text(), content);
    // A mapped Data compares equal to an in-memory Data of the same bytes.
    EXPECT_EQ(copy, ns::Data(ns::Bytes(content.begin(), content.end())));
}

TEST_F(DataTests, EqualityComparesBytes)
{
    // A default Data and one made from empty Bytes are equal.
    EXPECT_EQ(ns::Data(), ns::Data(ns::Bytes {}));
    EXPECT_EQ(ns::Data(ns::Bytes { 1, 2 }), ns::Data(ns::Bytes { 1, 2 }));
    EXPECT_NE(ns::Data(ns::Bytes { 1, 2 }), ns::Data(ns::Bytes { 1, 2, 3 }));
    EXPECT_NE(ns::Data(ns::Bytes { 1, 2 }), ns::Data(ns::Bytes { 2, 1 }));
}

TEST_F(DataTests, NoDataForFoldersOrMissingFiles)
{
    makeFolder("/tmp/folder");
    EXPECT_FALSE(ns::Data::dataWithContentsOfFile(host("/tmp/folder")));
    EXPECT_FALSE(ns::Data::dataWithContentsOfFile(host("/tmp/missing")));
}

TEST_F(DataTests, AFifoGivesNoDataWithoutWaitingForAWriter)
{
    // A normal open of a FIFO for reading would block until a writer appears. hadToRelease being
    // false shows the read returned without that wait.
    fixtures::FifoGuard fifo(host("/tmp/fifo"), 1.0);
    ASSERT_TRUE(fifo.made());
    EXPECT_FALSE(ns::Data::dataWithContentsOfFile(host("/tmp/fifo")));
    fifo.done();
    EXPECT_FALSE(fifo.hadToRelease()) << "the read waited for a writer";
}

}
