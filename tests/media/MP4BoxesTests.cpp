/*
 * Tests the MP4 box walker on hand-built bytes and the appending of a meta box holding an ID3v2
 * tag to real M4A files. parseBoxes returns the whole boxes it found and whether the walk reached
 * the end; readTopLevelBoxes does the same for a file on disk. The appending is checked for the
 * bytes it adds, the box layout it leaves and the unchanged audio. It must also refuse files it
 * cannot extend and leave them as they were. The last test reads iTunes-style metadata from bytes
 * and checks the 16 MB cover limit through the log.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/foundation/Log.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MP4Boxes.h"
#include "platform/media/MP4Metadata.h"
#include "platform/media/MutableMetadataItem.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// The 32-bit size counts the eight header bytes too, so an empty payload gives size 8.
ns::Bytes box(std::string_view type, const ns::Bytes& payload)
{
    const auto size = std::uint32_t(8 + payload.size());
    ns::Bytes out = { std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size) };
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

ns::Bytes concat(std::initializer_list<ns::Bytes> parts)
{
    ns::Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A one-frame ID3v2 tag from the library's own writer, used as the payload to append.
ns::Bytes sampleTag()
{
    auto title = av::MutableMetadataItem::metadataItem();
    title->setKeySpace("org.id3");
    title->setKey("TIT2");
    title->setValue("In a box");
    return av::buildID3v2({ title });
}

class MP4Boxes : public ::testing::Test {
protected:
    fixtures::TemporaryFolder m_folder;
    const fs::path m_root = m_folder.path();
};

}

TEST_F(MP4Boxes, WalksBoxesOfEverySizeForm)
{
    // Size 1 means a 64-bit size follows the type; the total here is 20, so a 16-byte header and 4
    // payload bytes.
    const ns::Bytes large = { 0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 20, 'x', 'y', 'z', 'w' };
    // A uuid box of size 28 whose header is 24 bytes, 16 of them the UUID, leaving 4 payload
    // bytes.
    ns::Bytes uuid = box("uuid", ns::Bytes(20, 7));
    // Size 0 makes mdat run to the end of the data, 3 bytes here.
    const ns::Bytes toEnd = { 0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2, 3 };
    const ns::Bytes bytes = concat({ box("ftyp", { 'M', '4', 'A', ' ' }), large, uuid, toEnd });

    const auto list = av::mp4::parseBoxes(bytes);
    EXPECT_TRUE(list.complete);
    ASSERT_EQ(list.boxes.size(), 4u);
    EXPECT_EQ(list.boxes[0].type, "ftyp");
    EXPECT_EQ(list.boxes[0].payloadSize(), 4u);
    EXPECT_EQ(list.boxes[1].type, "free");
    EXPECT_EQ(list.boxes[1].headerSize, 16u);
    EXPECT_EQ(list.boxes[1].payloadSize(), 4u);
    EXPECT_EQ(list.boxes[2].headerSize, 24u);
    EXPECT_EQ(list.boxes[3].type, "mdat");
    EXPECT_TRUE(list.boxes[3].extendsToEnd);
    EXPECT_EQ(list.boxes[3].payloadSize(), 3u);

    struct Damage {
        const char* name;
        ns::Bytes bytes;
        std::size_t whole;
    };
    // In each damaged case the walk stops at the bad box and keeps the whole boxes before it: ftyp
    // in the first three cases, nothing when the 64-bit size itself is cut.
    const Damage damages[] = {
        { "size past the end", concat({ box("ftyp", {}), { 0, 0, 0, 99, 'm', 'o', 'o', 'v', 0 } }), 1 },
        { "size below the header", concat({ box("ftyp", {}), { 0, 0, 0, 4, 'm', 'o', 'o', 'v' } }), 1 },
        { "header cut short", concat({ box("ftyp", {}), { 0, 0, 0 } }), 1 },
        { "64-bit size cut short", { 0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0 }, 0 },
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        const auto damaged = av::mp4::parseBoxes(d.bytes);
        EXPECT_FALSE(damaged.complete);
        EXPECT_EQ(damaged.boxes.size(), d.whole);
    }
}

TEST_F(MP4Boxes, AppendedID32BoxLeavesTheFilePlayable)
{
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::M4A;
    spec.duration = 1.0;
    spec.title = "Title";
    const fs::path file = m_root / "tone.m4a";
    ASSERT_TRUE(fixtures::makeTone(file, spec));
    const auto before = fixtures::decodeAudioFile(file);
    const auto sizeBefore = fs::file_size(file);
    const ns::Bytes tag = sampleTag();

    ASSERT_TRUE(av::mp4::appendID32Box(file, tag, "eng"));

    // The file grows by the meta header (8), its version and flags word (4), a 33-byte handler box
    // and the 14 bytes of the ID32 box before the tag.
    EXPECT_EQ(fs::file_size(file), sizeBefore + 8 + 4 + 33 + 14 + tag.size());
    const auto top = av::mp4::readTopLevelBoxes(file);
    ASSERT_TRUE(top && top->complete);
    // The new meta box is the last top-level box.
    const auto& meta = top->boxes.back();
    EXPECT_EQ(meta.type, "meta");
    const ns::Bytes bytes = fixtures::readFile(file);
    const auto payload = av::mp4::payloadOf(bytes, meta);
    // metaChildren skips the meta payload's leading bytes so the children can be walked as boxes.
    const auto childBytes = av::mp4::metaChildren(payload);
    const auto children = av::mp4::parseBoxes(childBytes);
    ASSERT_EQ(children.boxes.size(), 2u);
    // The handler box comes first and names ID32; then comes the ID32 box, which carries the
    // language and the unchanged tag.
    EXPECT_EQ(av::mp4::handlerType(av::mp4::payloadOf(childBytes, children.boxes[0])), "ID32");
    EXPECT_EQ(children.boxes[1].type, "ID32");
    const auto content = av::mp4::parseID32Box(av::mp4::payloadOf(childBytes, children.boxes[1]));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->language, "eng");
    EXPECT_EQ(ns::Bytes(content->tag.begin(), content->tag.end()), tag);

    // The audio is untouched.
    const auto after = fixtures::decodeAudioFile(file);
    ASSERT_TRUE(before && after);
    // Decoded samples before and after are compared exactly.
    EXPECT_EQ(after->samples, before->samples);
}

TEST_F(MP4Boxes, AppendRefusesFilesItCannotExtend)
{
    const ns::Bytes tag = sampleTag();
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::M4A;
    spec.duration = 0.5;
    const fs::path m4a = m_root / "ok.m4a";
    ASSERT_TRUE(fixtures::makeTone(m4a, spec));

    const fs::path missing = m_root / "missing.m4a";
    const fs::path text = m_root / "text.m4a";
    const fs::path truncated = m_root / "truncated.m4a";
    const fs::path mp3 = m_root / "tone.mp3";
    ASSERT_TRUE(fixtures::makeTextFile(text, "not a movie"));
    // Cutting seven bytes leaves the last box declaring a size past the end of the file.
    ASSERT_TRUE(fixtures::makeTruncatedCopy(m4a, truncated, fs::file_size(m4a) - 7));
    ASSERT_TRUE(fixtures::makeTone(mp3, {}));

    // A missing file, a text file, a truncated M4A and an MP3 are each refused and left as they
    // were: still absent, or at the same size.
    for (const auto& path : { missing, text, truncated, mp3 }) {
        SCOPED_TRACE(path.filename().string());
        const bool existed = fs::exists(path);
        const auto size = existed ? fs::file_size(path) : 0;
        EXPECT_FALSE(av::mp4::appendID32Box(path, tag));
        EXPECT_EQ(fs::exists(path), existed);
        if (existed) {
            EXPECT_EQ(fs::file_size(path), size);
        }
    }
    // An empty tag is refused even for a file that could be extended.
    EXPECT_FALSE(av::mp4::appendID32Box(m4a, {}));
}

TEST_F(MP4Boxes, ALastBoxRunningToTheEndGetsItsSizeFirst)
{
    // mdat has size 0, so it runs to the end of the file over four payload bytes.
    const ns::Bytes file = concat({ box("ftyp", { 'M', '4', 'A', ' ' }), { 0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2, 3, 4 } });
    const fs::path path = m_root / "open-ended.m4a";
    ASSERT_TRUE(fixtures::writeFile(path, file));
    // The box running to the end must get its real size before anything is appended, or its extent
    // would take in the new meta box.
    ASSERT_TRUE(av::mp4::appendID32Box(path, sampleTag()));
    const auto top = av::mp4::readTopLevelBoxes(path);
    ASSERT_TRUE(top && top->complete);
    ASSERT_EQ(top->boxes.size(), 3u);
    EXPECT_EQ(top->boxes[1].type, "mdat");
    EXPECT_FALSE(top->boxes[1].extendsToEnd);
    // 12 is the eight header bytes plus the four payload bytes.
    EXPECT_EQ(top->boxes[1].size, 12u);
    EXPECT_EQ(top->boxes[2].type, "meta");
}

TEST_F(MP4Boxes, ACoverOver16MegabytesIsLeftOutWithOneLogLine)
{
    const ns::Bytes png = fixtures::solidColorPNG(4, 4, 0, 0, 255);
    ns::Bytes huge = png;
    huge.resize(17 * 1024 * 1024, 0);
    // A data box holds a type word and four zero bytes before the value.
    const auto data = [](std::uint8_t type, const ns::Bytes& value) { return box("data", concat({ { 0, 0, 0, type, 0, 0, 0, 0 }, value })); };
    // The handler names mdir after eight zero bytes, with thirteen more after it.
    const ns::Bytes handler = box("hdlr", concat({ ns::Bytes(8, 0), { 'm', 'd', 'i', 'r' }, ns::Bytes(13, 0) }));
    const ns::Bytes items = box("ilst",
        concat({ box("\xA9nam", data(1, { 'B', 'i', 'g' })), box("covr", data(14, huge)), box("covr", data(14, png)) }));
    // The items sit under moov, udta and meta, and the meta payload begins with four zero bytes
    // before the handler.
    const ns::Bytes file = concat({ box("ftyp", { 'M', '4', 'A', ' ' }), box("moov", box("udta", box("meta", concat({ { 0, 0, 0, 0 }, handler, items })))) });

    ns::LogCapture logs;
    const auto metadata = av::mp4::readMetadata(file);
    // Of the three items, the oversized cover is left out and the small one kept, with one log
    // line giving the oversized image's size.
    ASSERT_EQ(metadata.size(), 2u);
    EXPECT_EQ(metadata[0]->stringValue(), "Big");
    EXPECT_EQ(metadata[1]->dataValue(), png);
    EXPECT_EQ(logs.count(fmt::format("MP4: a picture of {} bytes is left out: pictures over 16 MB are not read", huge.size())), 1u);
}
