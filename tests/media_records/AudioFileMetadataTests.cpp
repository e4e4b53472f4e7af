/*
 * Tests the AudioFileMetadata helpers: turning seconds into short locale-aware text, picking
 * picture bytes out of metadata items by key space and decoding them, printing an array of images,
 * and reading a file's title and artist. Tests of the pure helpers build items directly with item
 * and id3Picture. The file tests make tones at device paths, then check both the results and the
 * lines read back through logs(). Artwork keeps item order and skips anything that does not decode
 * as an image.
 */
#include <gtest/gtest.h>

#include "Media/AudioFileMetadata.h"
#include "foundation/LocaleFixture.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/graphics/Image.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MetadataConstants.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"
#include "media_records/MediaRecordsTesting.h"

namespace {

using fixtures::AudioFormat;
using fixtures::ToneSpec;
using records::centreColour;
using records::id3Picture;
using records::item;

class AudioFileMetadataTests : public MainLoopFixture {
protected:
    // Makes the tone at a device path and gives its file URL.
    ns::URL tone(const std::string& devicePath, const ToneSpec& spec)
    {
        EXPECT_TRUE(records::makeDeviceTone(devicePath, spec)) << devicePath;
        return ns::URL::fileURLWithPath(devicePath);
    }
};

TEST(AudioFileMetadataDurationText, NarrowsToFloatAndKeepsAtMostTwoFractionDigits)
{
    // The locale is pinned so the decimal separator is a point.
    ScopedLocaleEnvironment locale(records::Environment { { "LANG", "en_US.UTF-8" } });
    struct Case {
        double seconds;
        const char* text;
    };
    // Text keeps at most two fraction digits and drops trailing zeros: 29.999 rounds to 30.00 and
    // prints as "30", while 19.98 stays as it is.
    const Case cases[] = {
        { 30.0, "30" },
        { 12.5, "12.5" },
        { 19.98, "19.98" },
        { 29.999, "30" },
        { 0.5, "0.5" },
        { 1234.5, "1234.5" }, // no grouping separator
        { 0.125, "0.12" }, // half to even
        { 2.675, "2.67" }, // 2.675 as a 32-bit float lies below the half
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioFileMetadata::durationText(c.seconds), c.text) << c.seconds;
}

TEST(AudioFileMetadataDurationText, UsesTheDecimalSeparatorOfTheUsersLocale)
{
    ScopedLocaleEnvironment locale(records::Environment { { "LANG", "de_DE.UTF-8" } });
    // A German locale uses a comma and still adds no grouping separator.
    EXPECT_EQ(AudioFileMetadata::durationText(12.5), "12,5");
    EXPECT_EQ(AudioFileMetadata::durationText(1234.5), "1234,5");
}

TEST(AudioFileMetadataArtwork, TakesPictureBytesByKeySpace)
{
    const auto red = fixtures::solidColorPNG(8, 8, 255, 0, 0);
    const auto blue = fixtures::solidColorPNG(8, 8, 0, 0, 255);
    const auto green = fixtures::solidColorPNG(8, 8, 0, 255, 0);
    const ns::Bytes notAPicture = { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g' };
    // covr as a four-char code number, the form item-list keys take.
    const auto covr = ns::Value(static_cast<std::int64_t>(*av::MetadataItem::fourCharCodeFromString("covr")));

    // Only the first ID3 picture and the last covr item decode. The others are a text frame, a
    // wrong key space, malformed ID3 values, or bytes that are not an image, so red then blue come
    // back in item order.
    av::MetadataItems items = {
        item("org.id3", "APIC", id3Picture(red)),
        item("org.id3", "TIT2", "A title"),
        item("comn", "artwork", ns::Value(green)), // other key space: skipped
        item("org.id3", "APIC", ns::Value(green)), // ID3 value without a dictionary
        item("org.id3", "APIC", ns::Value(ns::Dictionary { { "MIMEType", "image/png" } })), // no "data"
        item("org.id3", "APIC", id3Picture(notAPicture)), // not a picture
        item("itsk", covr, ns::Value(notAPicture)),
        item("itsk", covr, ns::Value(blue)),
    };
    auto images = AudioFileMetadata::artworksFromCommonMetadata(items);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(centreColour(images[0]), "red");
    EXPECT_EQ(centreColour(images[1]), "blue");
}

TEST(AudioFileMetadataDescription, PrintsAnArrayOfImagesInThePlatformStyle)
{
    EXPECT_EQ(AudioFileMetadata::describeImages({}), "(\n)");
    auto first = cg::Image::imageWithData(fixtures::solidColorPNG(100, 90, 1, 2, 3));
    auto second = cg::Image::imageWithData(fixtures::solidColorPNG(16, 8, 1, 2, 3));
    ASSERT_TRUE(first && second);
    // Each image appears quoted with its address, pixel size, orientation 0 and scale 1, separated
    // by commas, with no comma after the last.
    auto text = AudioFileMetadata::describeImages({ first, second });
    EXPECT_EQ(text,
        fmt::format("(\n    \"<UIImage: {}> size {{100, 90}} orientation 0 scale 1.000000\",\n"
                    "    \"<UIImage: {}> size {{16, 8}} orientation 0 scale 1.000000\"\n)",
            fmt::ptr(first.get()), fmt::ptr(second.get())));
}

TEST_F(AudioFileMetadataTests, InfoDictionaryHoldsTheTitleAndArtistOfAnMP3)
{
    ToneSpec spec;
    spec.title = "Morning Bell";
    spec.artist = "Wren & Co";
    auto url = tone("/var/mobile/Downloads/bell.mp3", spec);
    auto info = AudioFileMetadata::infoDictionaryForURL(url);
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["title"], ns::Value("Morning Bell"));
    EXPECT_EQ((*info)["artist"], ns::Value("Wren & Co"));
    // A successful read logs nothing.
    EXPECT_EQ(logs().lines().size(), 0u);
}

TEST_F(AudioFileMetadataTests, AMissingFileGivesNoDictionaryAndOneLogLine)
{
    auto info = AudioFileMetadata::infoDictionaryForURL(ns::URL::fileURLWithPath("/var/mobile/Downloads/none.mp3"));
    EXPECT_FALSE(info);
    // A missing file logs exactly one line, with the status of the failed read in decimal.
    EXPECT_EQ(logs().lines(), std::vector<std::string> { "Error reading tags: -43" });
}

TEST_F(AudioFileMetadataTests, AFileThatIsNotAudioGivesTheUnsupportedTypeStatus)
{
    auto host = ns::DeviceRoot::hostPath("/var/mobile/Downloads/notes.mp3");
    ASSERT_TRUE(host && fixtures::makeTextFile(*host, "just some words, no audio at all"));
    EXPECT_FALSE(AudioFileMetadata::infoDictionaryForURL(ns::URL::fileURLWithPath("/var/mobile/Downloads/notes.mp3")));
    // A text file is refused with a status that is likewise logged in decimal.
    EXPECT_EQ(logs().lines(), std::vector<std::string> { fmt::format("Error reading tags: {}", 0x7479703F) });
}

TEST_F(AudioFileMetadataTests, ArtworkOfAFileWithTwoPicturesComesInOrder)
{
    ToneSpec spec;
    spec.pictures = 2;
    for (auto format : { AudioFormat::MP3CBR, AudioFormat::M4A }) {
        spec.format = format;
        // Logs are cleared on each round, so the single expected line belongs to this format
        // alone.
        logs().clear();
        auto url = tone("/var/mobile/Downloads/two" + fixtures::extensionOf(format), spec);
        auto images = AudioFileMetadata::artworksForFileAtURL(url);
        ASSERT_EQ(images.size(), 2u) << fixtures::extensionOf(format);
        EXPECT_EQ(centreColour(images[0]), "red");
        EXPECT_EQ(centreColour(images[1]), "blue");
        EXPECT_EQ(images[0]->size(), (cg::Size { 16, 16 }));
        EXPECT_EQ(logs().lines(), std::vector<std::string> { "array description is " + AudioFileMetadata::describeImages(images) });
    }
}

TEST_F(AudioFileMetadataTests, ArtworkOfAFileWithoutPicturesIsEmptyAndLogged)
{
    auto url = tone("/var/mobile/Downloads/plain.mp3", ToneSpec {});
    EXPECT_TRUE(AudioFileMetadata::artworksForFileAtURL(url).empty());
    EXPECT_TRUE(AudioFileMetadata::artworksForFileAtURL(ns::URL::fileURLWithPath("/var/mobile/Downloads/none.mp3")).empty());
    // Both the file without pictures and the missing file log an empty array description, so the
    // line is counted twice.
    EXPECT_EQ(logs().count("array description is (\n)"), 2u);
}

TEST_F(AudioFileMetadataTests, APictureThatIsNotOneIsSkipped)
{
    // The plain tone is written under the fixture root and serves only as the audio copied behind
    // the tag.
    auto plain = root() / "plain.mp3";
    ASSERT_TRUE(fixtures::makeTone(plain, ToneSpec {}));
    // 64 bytes of 0x5a are no image, so only the second, blue picture decodes.
    const ns::Bytes junk(64, 0x5a);
    auto tag = av::buildID3v2({
        item("org.id3", "APIC", id3Picture(junk)),
        item("org.id3", "APIC", id3Picture(fixtures::solidColorPNG(10, 10, 0, 0, 255))),
    });
    auto host = ns::DeviceRoot::hostPath("/var/mobile/Downloads/junk.mp3");
    ASSERT_TRUE(host && fixtures::makeCopyWithLeadingTag(plain, *host, tag));
    auto images = AudioFileMetadata::artworksForFileAtURL(ns::URL::fileURLWithPath("/var/mobile/Downloads/junk.mp3"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(centreColour(images[0]), "blue");
}

TEST_F(AudioFileMetadataTests, DurationTextOfRealFiles)
{
    ScopedLocaleEnvironment locale(records::Environment { { "LANG", "en_US.UTF-8" } });
    struct Case {
        double seconds;
        const char* text;
    };
    for (const auto& c : { Case { 30.0, "30" }, Case { 12.5, "12.5" }, Case { 19.98, "19.98" }, Case { 29.999, "30" } }) {
        // Files are named after their seconds, for example /Library/Ringtones/12.5.wav.
        auto url = tone(fmt::format("/Library/Ringtones/{}.wav", c.seconds), records::wavTone(c.seconds));
        EXPECT_EQ(AudioFileMetadata::durationTextForURL(url), std::optional<std::string>(c.text)) << c.seconds;
    }
    // A missing file gives no text at all, not an empty string.
    EXPECT_FALSE(AudioFileMetadata::durationTextForURL(ns::URL::fileURLWithPath("/Library/Ringtones/none.m4r")));
}

}
