/*
 * Tests the ID3v2 tag reader and writer against tags that FFmpeg writes, hand-built tags for
 * versions 2.2, 2.3 and 2.4, every prefix of a real tag, and a round trip through buildID3v2 that
 * FFmpeg then reads back. Small helpers assemble tags byte by byte: tag wraps a body in the
 * ten-byte header, and frame22, frame23 and frame24 give each version's frame header with its own
 * size form. parseID3v2 takes the tag bytes and returns the items in frame order, while
 * id3v2TagLength reads only the header. The 16 MB picture limit is checked through a captured log.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Log.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MutableMetadataItem.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using av::MetadataItems;
using av::MutableMetadataItem;

// Copies the characters of text as bytes, with no terminator.
ns::Bytes bytesOf(std::string_view text) { return ns::Bytes(text.begin(), text.end()); }

ns::Bytes concat(std::initializer_list<ns::Bytes> parts)
{
    ns::Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Splits a value into four 7-bit bytes with the high bit clear, as ID3v2 syncsafe integers: 257
// gives 00 00 02 01 and 200 gives 00 00 01 48; only the low 28 bits survive.
ns::Bytes syncsafe(std::uint32_t v) { return { std::uint8_t((v >> 21) & 0x7F), std::uint8_t((v >> 14) & 0x7F), std::uint8_t((v >> 7) & 0x7F), std::uint8_t(v & 0x7F) }; }
// Big-endian 32-bit value, the form that 2.3 frame sizes use.
ns::Bytes plain32(std::uint32_t v) { return { std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v) }; }

// Writes "ID3", the major version, a zero revision byte and the flags, then the body size as a
// syncsafe integer; that size leaves out these ten header bytes, and no padding is added.
ns::Bytes tag(int major, std::uint8_t flags, const ns::Bytes& body)
{
    return concat({ { 'I', 'D', '3', std::uint8_t(major), 0, flags }, syncsafe(std::uint32_t(body.size())), body });
}

// Version 2.2 frames have a three-character identifier and a 24-bit big-endian size, with no flag
// bytes.
ns::Bytes frame22(std::string_view id, const ns::Bytes& data)
{
    const auto n = data.size();
    return concat({ bytesOf(id), { std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n) }, data });
}
// Version 2.3 frame: four-character identifier, plain 32-bit size and two flag bytes, the second
// holding format flags such as 0x80 for compression and 0x20 for grouping.
ns::Bytes frame23(std::string_view id, const ns::Bytes& data, std::uint8_t formatFlags = 0)
{
    return concat({ bytesOf(id), plain32(std::uint32_t(data.size())), { 0, formatFlags }, data });
}
// Same layout as frame23 but with a syncsafe size, as version 2.4 uses; in the second flag byte,
// 0x02 marks unsynchronisation and 0x01 a data length indicator.
ns::Bytes frame24(std::string_view id, const ns::Bytes& data, std::uint8_t formatFlags = 0)
{
    return concat({ bytesOf(id), syncsafe(std::uint32_t(data.size())), { 0, formatFlags }, data });
}

// Every 0xFF followed by a zero byte.
ns::Bytes unsynchronise(const ns::Bytes& data)
{
    ns::Bytes out;
    for (auto b : data) {
        out.push_back(b);
        // A zero goes after every 0xFF, even where the next byte could not look like a sync; the
        // tests expect the reader to give back the original bytes either way.
        if (b == 0xFF)
            out.push_back(0);
    }
    return out;
}

// Items whose key is not a string show as "?" so that key lists can still be compared.
std::string keyOf(const av::MetadataItem& item) { return item.key().asString() ? *item.key().asString() : "?"; }

// m_root is initialised from m_folder, which works because members are initialised in declaration
// order and m_folder comes first.
class ID3v2 : public ::testing::Test {
protected:
    fixtures::TemporaryFolder m_folder;
    const fs::path m_root = m_folder.path();
};

}

TEST_F(ID3v2, ReadsTheTagsThatFFmpegWrites)
{
    // FFmpeg writes both a 2.3 and a 2.4 tag, and both must read back the same.
    for (int version : { 3, 4 }) {
        SCOPED_TRACE(fmt::format("ID3v2.{}", version));
        fixtures::ToneSpec spec;
        spec.duration = 0.5;
        spec.title = "Ünïcödé title";
        spec.artist = "The Artist";
        spec.album = "Album";
        spec.pictures = 2;
        spec.id3Version = version;
        const fs::path file = m_root / fmt::format("v{}.mp3", version);
        ASSERT_TRUE(fixtures::makeTone(file, spec));
        const ns::Bytes bytes = fixtures::readFile(file);
        // Only the tag's own bytes reach the parser, cut from the file at the length the header
        // gives, so the audio after the tag is never read as frames.
        const std::size_t length = av::id3v2TagLength(bytes);
        ASSERT_GT(length, 10u);
        const MetadataItems items = av::parseID3v2(std::span(bytes).first(length));

        std::vector<std::string> keys;
        for (const auto& item : items)
            keys.push_back(keyOf(*item));
        // Besides the title, artist and album the spec sets, the expected list has a TSSE frame,
        // which the spec does not set, before the two pictures.
        EXPECT_EQ(keys, (std::vector<std::string> { "TIT2", "TPE1", "TALB", "TSSE", "APIC", "APIC" }));
        ASSERT_EQ(items.size(), 6u);
        EXPECT_EQ(items[0]->stringValue(), "Ünïcödé title");
        // Frame identifiers map to common keys: TIT2 to title, TPE1 to artist, TALB to albumName
        // and APIC to artwork.
        EXPECT_EQ(items[0]->commonKey(), "title");
        EXPECT_EQ(items[0]->keySpace(), "org.id3");
        EXPECT_EQ(items[0]->identifier(), "id3/TIT2");
        EXPECT_EQ(items[1]->stringValue(), "The Artist");
        EXPECT_EQ(items[1]->commonKey(), "artist");
        EXPECT_EQ(items[2]->commonKey(), "albumName");

        const ns::Bytes red = fixtures::solidColorPNG(16, 16, 255, 0, 0);
        const ns::Bytes blue = fixtures::solidColorPNG(24, 16, 0, 0, 255);
        // Without this guard, an empty fixture image could make the picture comparisons below pass
        // with nothing compared.
        ASSERT_FALSE(red.empty());
        // The pictures are items 4 and 5: first the red 16 by 16 front cover, then the blue 24 by
        // 16 back cover.
        for (int i : { 4, 5 }) {
            const auto& picture = *items[std::size_t(i)];
            EXPECT_EQ(picture.commonKey(), "artwork");
            // A picture's value is a dictionary of data, MIMEType, picturetype and description
            // rather than plain bytes.
            ASSERT_TRUE(picture.value().isDictionary());
            EXPECT_EQ(*picture.value()["data"].asBytes(), i == 4 ? red : blue);
            EXPECT_EQ(*picture.value()["MIMEType"].asString(), "image/png");
            EXPECT_EQ(*picture.value()["picturetype"].asString(), i == 4 ? "Cover (front)" : "Cover (back)");
            EXPECT_EQ(*picture.value()["description"].asString(), i == 4 ? "Picture 1" : "Picture 2");
        }
    }
}

TEST_F(ID3v2, DecodesEveryVersionEncodingAndFraming)
{
    // Each text payload starts with its encoding byte: 0 is Latin-1, where 0xE9 alone is é; 1 is
    // UTF-16 with a byte order mark (FF FE, little-endian here); 2 is UTF-16 big-endian without
    // one; 3 is UTF-8, where é takes C3 A9.
    const ns::Bytes latin1Cafe = { 0, 'C', 'a', 'f', 0xE9 };
    const ns::Bytes utf16Cafe = { 1, 0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0 };
    const ns::Bytes utf16beCafe = { 2, 0, 'C', 0, 'a', 0, 'f', 0, 0xE9 };
    const ns::Bytes utf8Cafe = { 3, 'C', 'a', 'f', 0xC3, 0xA9 };
    // A G clef (U+1D11E) as a surrogate pair.
    const ns::Bytes utf16Clef = { 1, 0xFE, 0xFF, 0xD8, 0x34, 0xDD, 0x1E };
    // Bytes that need unsynchronisation: FF E0 is written FF 00 E0.
    const ns::Bytes raw = { 0xFF, 0xE0, 0x01 };
    // The hand-made unsynchronised form of raw, used where a case writes the frame data itself.
    const ns::Bytes rawUnsynchronised = { 0xFF, 0x00, 0xE0, 0x01 };
    // Only the frame's compression flag matters here: the reader skips such a frame, and the case
    // checks that the next frame is still read.
    const ns::Bytes compressed = { 0, 0, 0, 9, 0x78, 0x9C, 0x01 };

    // Each case gives the complete tag bytes and the expected items in order, as key and value
    // pairs.
    struct Case {
        std::string name;
        ns::Bytes tag;
        std::vector<std::pair<std::string, ns::Value>> expected; // key, value
    };
    // In the 2.3 extended-header case a plain size of 6 comes before six bytes, and the 0x20
    // grouping flag puts a group byte of 7 before the text. In the 2.4 data-length case flags 0x03
    // put a four-byte length of 3 before the unsynchronised bytes, which come back as raw. The 2.4
    // extended header has a syncsafe size of 6 that counts itself, a flag-byte count of 1 and one
    // flag byte. Texts separated by zero bytes come back joined with "/".
    const std::vector<Case> cases = {
        { "2.2 three-letter frames", tag(2, 0, concat({ frame22("TT2", latin1Cafe), frame22("TP1", utf16Cafe) })),
            { { "TT2", "Café" }, { "TP1", "Café" } } },
        { "2.3 encodings", tag(3, 0, concat({ frame23("TIT2", utf16Cafe), frame23("TPE1", utf16beCafe), frame23("TALB", utf8Cafe), frame23("TCOM", utf16Clef) })),
            { { "TIT2", "Café" }, { "TPE1", "Café" }, { "TALB", "Café" }, { "TCOM", "\U0001D11E" } } },
        // Version 2.3 unsynchronises the whole tag, frame headers included; sizes count resynchronised bytes.
        { "2.3 whole-tag unsynchronisation", tag(3, 0x80, unsynchronise(concat({ frame23("PRIV", raw), frame23("TIT2", latin1Cafe) }))),
            { { "PRIV", raw }, { "TIT2", "Café" } } },
        { "2.3 extended header and grouping", tag(3, 0x40, concat({ plain32(6), ns::Bytes(6, 0), frame23("TIT2", concat({ { 7 }, latin1Cafe }), 0x20) })),
            { { "TIT2", "Café" } } },
        { "2.3 compressed frame skipped", tag(3, 0, concat({ frame23("TIT2", compressed, 0x80), frame23("TPE1", latin1Cafe) })),
            { { "TPE1", "Café" } } },
        { "2.4 frame unsynchronisation and data length", tag(4, 0, concat({ frame24("PRIV", concat({ plain32(3), rawUnsynchronised }), 0x03), frame24("TIT2", utf8Cafe) })),
            { { "PRIV", raw }, { "TIT2", "Café" } } },
        { "2.4 tag unsynchronisation", tag(4, 0x80, concat({ frame24("PRIV", rawUnsynchronised) })), { { "PRIV", raw } } },
        { "2.4 text list", tag(4, 0, frame24("TPE1", concat({ utf8Cafe, { 0 }, bytesOf("Bar"), { 0 } }))), { { "TPE1", "Café/Bar" } } },
        { "2.4 plain (not syncsafe) sizes", tag(4, 0, concat({ bytesOf("TXXX"), plain32(200), { 0, 0 }, ns::Bytes { 0, 'k', 0 }, ns::Bytes(197, 'x'), frame24("TIT2", utf8Cafe) })),
            { { "TXXX", std::string(197, 'x') }, { "TIT2", "Café" } } },
        { "2.4 extended header", tag(4, 0x40, concat({ syncsafe(6), { 1, 0 }, frame24("TIT2", utf8Cafe) })), { { "TIT2", "Café" } } },
        { "2.4 padding ends the frames", tag(4, 0, concat({ frame24("TIT2", utf8Cafe), ns::Bytes(64, 0) })), { { "TIT2", "Café" } } },
        { "frame larger than the tag", tag(4, 0, concat({ frame24("TIT2", utf8Cafe), bytesOf("TPE1"), syncsafe(5000), { 0, 0 }, utf8Cafe })),
            { { "TIT2", "Café" } } },
        { "garbage instead of frames", tag(3, 0, concat({ bytesOf("ti!2"), plain32(2), { 0, 0, 0, 'x' } })), {} },
        { "unknown text encoding", tag(3, 0, concat({ frame23("TIT2", { 9, 'x' }), frame23("TPE1", latin1Cafe) })), { { "TPE1", "Café" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The TXXX size 200 is written plainly, and since its last byte C8 has the high bit set it
        // cannot be syncsafe; 3 bytes (encoding, the "k" description, its zero) plus 197 make the
        // 200. Zeros end the frame list. A TPE1 frame claiming 5000 bytes, an identifier with a
        // lowercase letter and "!", and an unknown encoding byte each give no item, while frames
        // before them, or after the bad encoding, are still read.
        const MetadataItems items = av::parseID3v2(c.tag);
        // The count is asserted first so the loop below never indexes past the expected list.
        ASSERT_EQ(items.size(), c.expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(keyOf(*items[i]), c.expected[i].first);
            // The value is printed through ns::describe when it differs, since it may be bytes
            // rather than text.
            EXPECT_EQ(items[i]->value(), c.expected[i].second) << ns::describe(items[i]->value());
            EXPECT_EQ(items[i]->keySpace(), "org.id3");
        }
    }
}

TEST_F(ID3v2, CommentsUserTextsAndVersion22Pictures)
{
    const ns::Bytes png = fixtures::solidColorPNG(16, 16, 255, 0, 0);
    // COM holds encoding, a three-letter language, a description up to a zero byte, then the text;
    // TXX holds encoding, description, zero, value; PIC holds encoding, a three-letter image
    // format in place of a MIME type, picture type 4, description, zero, then the image.
    const ns::Bytes body = concat({
        frame22("COM", concat({ { 0 }, bytesOf("eng"), bytesOf("short"), { 0 }, bytesOf("A comment") })),
        frame22("TXX", concat({ { 3 }, bytesOf("MOOD"), { 0 }, bytesOf("calm") })),
        frame22("PIC", concat({ { 0 }, bytesOf("PNG"), { 4 }, bytesOf("back"), { 0 }, png })),
    });
    const MetadataItems items = av::parseID3v2(tag(2, 0, body));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->stringValue(), "A comment");
    EXPECT_EQ(items[0]->locale(), "eng");
    // A description lands in extraAttributes under "info" for both the comment and the user text,
    // and the language becomes the locale.
    EXPECT_EQ(items[0]->extraAttributes().at("info"), ns::Value("short"));
    EXPECT_EQ(items[1]->stringValue(), "calm");
    EXPECT_EQ(items[1]->extraAttributes().at("info"), ns::Value("MOOD"));
    EXPECT_EQ(items[2]->commonKey(), "artwork");
    // The 2.2 format "PNG" comes out as the MIME type image/png, and picture type 4 as "Cover
    // (back)".
    EXPECT_EQ(items[2]->value()["MIMEType"], ns::Value("image/png"));
    EXPECT_EQ(items[2]->value()["picturetype"], ns::Value("Cover (back)"));
    EXPECT_EQ(items[2]->value()["description"], ns::Value("back"));
    EXPECT_EQ(items[2]->value()["data"], ns::Value(png));
}

TEST_F(ID3v2, TagLengthFromTheHeader)
{
    struct Case {
        ns::Bytes header;
        std::size_t length;
    };
    // Example: size bytes 00 00 02 01 are syncsafe for 2 × 128 + 1 = 257, plus the ten header
    // bytes. Flag 0x10 adds a ten-byte footer only from 2.4 on. A version above 4, a size byte
    // with its high bit set, fewer than ten bytes or no "ID3" all give 0.
    const Case cases[] = {
        { { 'I', 'D', '3', 4, 0, 0, 0, 0, 2, 1 }, 10 + 257 },
        { { 'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 5 }, 10 + 5 + 10 }, // footer
        { { 'I', 'D', '3', 3, 0, 0x10, 0, 0, 0, 5 }, 10 + 5 }, // no footer before 2.4
        { { 'I', 'D', '3', 5, 0, 0, 0, 0, 0, 5 }, 0 }, // unknown version
        { { 'I', 'D', '3', 3, 0, 0, 0x80, 0, 0, 5 }, 0 }, // not syncsafe
        { { 'I', 'D', '3', 3, 0, 0, 0, 0 }, 0 }, // short
        { { 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0 }, 0 }, // audio, no tag
    };
    for (const auto& c : cases)
        EXPECT_EQ(av::id3v2TagLength(c.header), c.length) << ns::describe(ns::Value(c.header));
}

TEST_F(ID3v2, EveryCutOfARealTagParsesSafely)
{
    fixtures::ToneSpec spec;
    spec.duration = 0.3;
    spec.title = "Title";
    spec.artist = "Artist";
    spec.pictures = 1;
    const fs::path file = m_root / "cut.mp3";
    ASSERT_TRUE(fixtures::makeTone(file, spec));
    const ns::Bytes bytes = fixtures::readFile(file);
    const std::size_t length = av::id3v2TagLength(bytes);
    ASSERT_GT(length, 100u);
    std::size_t previous = 0;
    // Every prefix length from 0 through the full tag is parsed, so cuts fall inside headers and
    // inside the picture.
    for (std::size_t cut = 0; cut <= length; ++cut) {
        const ns::Bytes prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        const std::size_t count = av::parseID3v2(prefix).size();
        // Because the count never drops, a partial frame at the end is left out without taking
        // earlier complete frames with it.
        EXPECT_GE(count, previous) << "cut at " << cut; // a longer cut never loses whole frames
        previous = count;
    }
    // At the full length all four frames are read.
    EXPECT_EQ(previous, 4u); // TIT2, TPE1, TSSE, APIC
}

TEST_F(ID3v2, BuiltTagsReadBackHereAndInFFmpeg)
{
    const ns::Bytes png = fixtures::solidColorPNG(16, 16, 255, 0, 0);
    // Builds a mutable item from a key space, key and value.
    auto item = [](std::string_view keySpace, ns::Value key, ns::Value value) {
        auto i = MutableMetadataItem::metadataItem();
        i->setKeySpace(std::string(keySpace));
        i->setKey(std::move(key));
        i->setValue(std::move(value));
        return i;
    };
    auto comment = item(av::AVMetadataKeySpaceID3, "COMM", "Nice tone");
    comment->setLocale("fra");
    comment->setExtraAttributes({ { "info", ns::Value("desc") } });
    // The input mixes ID3 keys with a common key and an iTunes key, which come back as TPE1 and
    // TALB; the last two items have no ID3 frame and are left out, so six of the eight items
    // return.
    const MetadataItems input = {
        item(av::AVMetadataKeySpaceID3, "TIT2", "Ringtone ♫"),
        item(av::AVMetadataKeySpaceCommon, "artist", "Common Artist"),
        item(av::AVMetadataKeySpaceID3, "TLEN", 30000),
        item(av::AVMetadataKeySpaceiTunes, std::string(av::AVMetadataiTunesMetadataKeyAlbum), "From iTunes key"),
        item(av::AVMetadataKeySpaceID3, "APIC", png),
        comment,
        item(av::AVMetadataKeySpaceID3, "bad!", "skipped: not a frame identifier"),
        item("mdta", "com.example", "skipped: no ID3 frame"),
    };
    const ns::Bytes built = av::buildID3v2(input);
    // The length from the header covers the whole output, so nothing follows the tag; byte 3 is
    // the major version, so the writer produces 2.4.
    ASSERT_EQ(av::id3v2TagLength(built), built.size());
    EXPECT_EQ(built[3], 4);

    const MetadataItems items = av::parseID3v2(built);
    std::vector<std::string> keys;
    for (const auto& i : items)
        keys.push_back(keyOf(*i));
    // Frames come back in the order of the input items.
    EXPECT_EQ(keys, (std::vector<std::string> { "TIT2", "TPE1", "TLEN", "TALB", "APIC", "COMM" }));
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->stringValue(), "Ringtone ♫");
    EXPECT_EQ(items[1]->stringValue(), "Common Artist");
    // TLEN written from a number reads back as a number.
    EXPECT_EQ(items[2]->numberValue(), ns::Value(30000));
    EXPECT_EQ(items[3]->stringValue(), "From iTunes key");
    EXPECT_EQ(items[4]->value()["data"], ns::Value(png));
    EXPECT_EQ(items[4]->value()["MIMEType"], ns::Value("image/png"));
    // Bare bytes under APIC are written as a PNG front cover.
    EXPECT_EQ(items[4]->value()["picturetype"], ns::Value("Cover (front)"));
    EXPECT_EQ(items[5]->locale(), "fra");
    EXPECT_EQ(items[5]->extraAttributes().at("info"), ns::Value("desc"));

    // FFmpeg, an independent reader, sees the same tag in front of an MP3.
    fixtures::ToneSpec spec;
    spec.duration = 0.3;
    const fs::path source = m_root / "plain.mp3";
    const fs::path tagged = m_root / "tagged.mp3";
    ASSERT_TRUE(fixtures::makeTone(source, spec));
    ASSERT_TRUE(fixtures::makeCopyWithLeadingTag(source, tagged, built));
    // Straight to FFmpeg: the platform's own opening has it start after the tags.
    AVFormatContext* raw = nullptr;
    // The context from avformat_open_input goes to InputContext, which then owns it.
    ASSERT_EQ(avformat_open_input(&raw, tagged.c_str(), nullptr, nullptr), 0);
    const av::ffmpeg::InputContext input2(raw);
    auto value = [&](const char* key) -> std::string {
        const AVDictionaryEntry* e = av_dict_get(input2->metadata, key, nullptr, 0);
        return e ? e->value : "";
    };
    EXPECT_EQ(value("title"), "Ringtone ♫");
    EXPECT_EQ(value("artist"), "Common Artist");
    // FFmpeg reports TLEN under the frame identifier itself, as the string "30000".
    EXPECT_EQ(value("TLEN"), "30000");
    EXPECT_EQ(value("album"), "From iTunes key");
    // The tagged and untagged copies decode to the same frame count, so the leading tag is not
    // decoded as audio.
    EXPECT_EQ(fixtures::decodeAudioFile(tagged)->frameCount(), fixtures::decodeAudioFile(source)->frameCount());

    // The platform's opening leaves the tag (and any picture in it) to the tag readers.
    const auto skipped = av::ffmpeg::openInput(tagged.string());
    ASSERT_TRUE(skipped);
    EXPECT_EQ(av_dict_get(skipped->metadata, "title", nullptr, 0), nullptr);
    // openInput starts past the tag, so neither the title nor a stream for the APIC picture
    // appears.
    EXPECT_EQ(skipped->nb_streams, 1u) << "no stream for the attached picture";
}

TEST_F(ID3v2, APictureOver16MegabytesIsLeftOutWithOneLogLine)
{
    const ns::Bytes png = fixtures::solidColorPNG(4, 4, 255, 0, 0);
    ns::Bytes huge = png;
    // Zeros pad the PNG to 17 MiB, past the limit.
    huge.resize(17 * 1024 * 1024, 0); // a picture padded past the limit
    // Picture payload: UTF-8 encoding byte, the MIME type and its zero, picture type 3 and the
    // zero of an empty description, then the image.
    const auto picture = [](const ns::Bytes& image) { return concat({ { 3 }, bytesOf("image/png"), { 0, 3, 0 }, image }); };
    for (const int version : { 3, 4 }) {
        SCOPED_TRACE(version);
        // A new capture for each version, so the one expected log line is counted for that version
        // alone.
        ns::LogCapture logs;
        // Both frame helpers share a signature, so one pointer picks the version's size form; 17
        // MiB fits both a plain size and a 28-bit syncsafe size.
        const auto frame = version == 3 ? &frame23 : &frame24;
        const ns::Bytes bytes = tag(version, 0,
            concat({ frame("TIT2", concat({ { 3 }, bytesOf("Big Cover") }), 0), frame("APIC", picture(huge), 0), frame("APIC", picture(png), 0) }));
        const auto items = av::parseID3v2(bytes);
        // Only the oversized picture is dropped; the frames before and after it are still read.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0]->stringValue(), "Big Cover");
        EXPECT_EQ(*items[1]->value()[std::string(av::kID3PictureDataKey)].asBytes(), png);
        // The logged size is that of the whole frame payload, encoding and MIME bytes included,
        // not just the image.
        const auto line = fmt::format("ID3: a picture of {} bytes is left out: pictures over 16 MB are not read", picture(huge).size());
        EXPECT_EQ(logs.count(line), 1u) << fmt::format("{}", fmt::join(logs.lines(), "\n"));
    }
}

TEST_F(ID3v2, NothingToWriteGivesNoTag)
{
    // No items give no bytes at all, not an empty ten-byte tag.
    EXPECT_TRUE(av::buildID3v2({}).empty());
    auto item = MutableMetadataItem::metadataItem();
    item->setKeySpace(std::string(av::AVMetadataKeySpaceID3));
    item->setKey("APIC");
    // An APIC item with a string value gives no frame, so the result is again empty.
    item->setValue("not a picture: a picture needs bytes");
    EXPECT_TRUE(av::buildID3v2({ item }).empty());
}
