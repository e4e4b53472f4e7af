/*
 * Checks CVMediaItem, which gathers a title, author, image, metadata, tracks, a frame generator
 * and an export session for a file path, a URL, a library item or nothing at all. The fixture
 * writes tone files through tone and offers settle, which lets an asset finish one more load so a
 * test can show that a handler was not called. Construction reads tags at once. The
 * load...WithCompletionHandler methods tested here each run once, set a nonzero token, and call
 * back on the main thread only while the item is still alive. Log lines are counted to pin down
 * exactly what construction and loading write.
 */
#include <gtest/gtest.h>

#include "Media/CVAssetImageGenerator.h"
#include "Media/CVMediaItem.h"
#include "foundation/LocaleFixture.h"
#include "media_records/MediaRecordsTesting.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MP4Boxes.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/URLAsset.h"
#include "platform/mediaplayer/MediaItem.h"
#include "platform/mediaplayer/MediaItemArtwork.h"
#include "support/MainLoopFixture.h"

namespace {

using fixtures::AudioFormat;
using fixtures::ToneSpec;

class CVMediaItemTests : public MainLoopFixture {
protected:
    std::string tone(const std::string& devicePath, const ToneSpec& spec)
    {
        // EXPECT is used rather than ASSERT, so a failed write is reported, the path is still
        // returned, and the test carries on.
        EXPECT_TRUE(records::makeDeviceTone(devicePath, spec)) << devicePath;
        return devicePath;
    }

    // Lets the asset finish another load and the main thread take what was handed to it, so
    // that a loader that wrongly ran again would have called its handler by now.
    void settle(const std::shared_ptr<av::URLAsset>& asset)
    {
        bool idle = false;
        // The flag is set from a block queued on the main thread, so runUntil sees it only after
        // the main loop has run that block. runFor then gives any other queued work a further
        // tenth of a second.
        asset->loadValuesAsynchronouslyForKeys({ "tracks", "commonMetadata" }, [&] { ns::dispatchAsyncMain([&] { idle = true; }); });
        ASSERT_TRUE(runUntil([&] { return idle; }));
        runFor(0.1);
    }
};

TEST_F(CVMediaItemTests, ABareItemReadsNotAvailableAndHoldsNothing)
{
    // A bare item reports the text 'N/A' for its title and author, while every object member is
    // absent and every token is zero.
    auto item = CVMediaItem::init();
    EXPECT_EQ(item->title(), "N/A");
    EXPECT_EQ(item->author(), "N/A");
    EXPECT_FALSE(item->assetURL());
    EXPECT_FALSE(item->image());
    EXPECT_FALSE(item->metadata());
    EXPECT_FALSE(item->mediaAsset());
    EXPECT_FALSE(item->imageGenerator());
    EXPECT_FALSE(item->exportSession());
    EXPECT_FALSE(item->preset());
    for (auto token : { item->titleToken(), item->thumbnailToken(), item->metadataToken(), item->tracksToken() })
        EXPECT_EQ(token, 0);
}

TEST_F(CVMediaItemTests, OnlyAnAbsentTextReadsNotAvailable)
{
    auto item = CVMediaItem::init();
    // Only a missing value reads 'N/A'. An empty string and padded text are kept exactly, and
    // clearing the author with nullopt brings 'N/A' back.
    item->setTitle("");
    item->setAuthor(" Wren ");
    EXPECT_EQ(item->title(), "");
    EXPECT_EQ(item->author(), " Wren ");
    item->setAuthor(std::nullopt);
    EXPECT_EQ(item->author(), "N/A");
    item->setTitle("N/A by choice");
    EXPECT_EQ(item->title(), "N/A by choice");
}

TEST_F(CVMediaItemTests, SettersAfterABareInitAreReadBack)
{
    auto item = CVMediaItem::init();
    auto url = ns::URL::fileURLWithPath("/Library/Ringtones/Wren - Bell.m4r");
    item->setAssetURL(url);
    item->setAuthor("Wren");
    item->setTitle("Bell");
    EXPECT_EQ(item->assetURL(), url);
    EXPECT_EQ(item->author(), "Wren");
    EXPECT_EQ(item->title(), "Bell");
    EXPECT_FALSE(item->image());
}

TEST_F(CVMediaItemTests, AnMP3FileGivesItsTaggedTitleAndArtist)
{
    auto path = tone("/var/mobile/Downloads/song.mp3", records::spec([](auto& s) { s.title = "Morning Bell"; s.artist = "Wren & Co"; }));
    // A file path and a file URL for the same MP3 must give the same fields. The generator must
    // share the item's asset rather than hold a different one.
    for (auto item : { CVMediaItem::initWithFilePath(path), CVMediaItem::initWithRemoteURL(ns::URL::fileURLWithPath(path)) }) {
        EXPECT_EQ(item->title(), "Morning Bell");
        EXPECT_EQ(item->author(), "Wren & Co");
        EXPECT_EQ(item->assetURL(), ns::URL::fileURLWithPath(path));
        EXPECT_FALSE(item->image());
        ASSERT_TRUE(item->mediaAsset());
        ASSERT_TRUE(item->imageGenerator());
        EXPECT_EQ(item->imageGenerator()->asset(), item->mediaAsset());
    }
}

TEST_F(CVMediaItemTests, AFLACGivesItsTitleAndArtistWhateverTheCaseOfTheirNames)
{
    const std::string path = "/var/mobile/Downloads/song.flac";
    const auto host = *ns::DeviceRoot::hostPath(path);
    std::filesystem::create_directories(host.parent_path());
    // The artist's field name is written in mixed case. The byte search below confirms the file
    // stores 'ArTiSt' as written, so the item's match must ignore case.
    ASSERT_EQ(fixtures::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.3", "-c:a", "flac",
                  "-metadata", "TITLE=Morning Bell", "-metadata", "ArTiSt=Wren", host.string() }),
        0);
    const auto bytes = fixtures::readFile(host);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find("TITLE=Morning Bell"), std::string::npos) << "the comment names as written";
    ASSERT_NE(text.find("ArTiSt=Wren"), std::string::npos);

    auto item = CVMediaItem::initWithFilePath(path);
    EXPECT_EQ(item->title(), "Morning Bell");
    EXPECT_EQ(item->author(), "Wren");
    // The artist reaches the common key space exactly once.
    auto common = item->mediaAsset()->commonMetadata();
    EXPECT_EQ(av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(common, ns::Value(std::string(av::AVMetadataCommonKeyArtist)),
                  av::AVMetadataKeySpaceCommon)
                  .size(),
        1u);
}

// A cover padded to 17 MB before a small one: the big one is left out, with one log line for the
// pick (the info dictionary and the artwork share one reading of the tags).
TEST_F(CVMediaItemTests, APictureOver16MegabytesIsLeftOutOnceForThePick)
{
    const std::string path = "/var/mobile/Downloads/big cover.mp3";
    const auto host = *ns::DeviceRoot::hostPath(path);
    ASSERT_TRUE(records::makeDeviceTone("/var/mobile/Downloads/plain.mp3", ToneSpec {}));
    // The red PNG is padded with zeros to 17*1024*1024 = 17,825,792 bytes, which is above the 16
    // MB limit. The small blue one comes second.
    ns::Bytes huge = fixtures::solidColorPNG(16, 16, 255, 0, 0);
    huge.resize(17 * 1024 * 1024, 0);
    const ns::Bytes small = fixtures::solidColorPNG(16, 16, 0, 0, 255);
    const auto tag = av::buildID3v2({ records::item(std::string(av::AVMetadataKeySpaceID3), ns::Value("TIT2"), ns::Value("Big Cover")),
        records::item(std::string(av::AVMetadataKeySpaceID3), ns::Value("TPE1"), ns::Value("Wren")),
        records::item(std::string(av::AVMetadataKeySpaceID3), ns::Value("APIC"), records::id3Picture(huge)),
        records::item(std::string(av::AVMetadataKeySpaceID3), ns::Value("APIC"), records::id3Picture(small)) });
    ASSERT_TRUE(fixtures::makeCopyWithLeadingTag(*ns::DeviceRoot::hostPath("/var/mobile/Downloads/plain.mp3"), host, tag));

    auto item = CVMediaItem::initWithFilePath(path);
    EXPECT_EQ(item->title(), "Big Cover");
    EXPECT_EQ(item->author(), "Wren");
    ASSERT_TRUE(item->image());
    EXPECT_EQ(records::centreColour(item->image()), "blue");
    // The skip message is counted over every log line. It must appear once, even though the title,
    // author and image all come from the same tags.
    std::size_t skipped = 0;
    for (const auto& line : logs().lines())
        skipped += line.find("pictures over 16 MB are not read") != std::string::npos;
    EXPECT_EQ(skipped, 1u);
}

TEST_F(CVMediaItemTests, MetadataIsAnEmptyArrayForAPathAndAbsentForAURL)
{
    auto path = tone("/var/mobile/Downloads/song.mp3", ToneSpec {});
    auto fromPath = CVMediaItem::initWithFilePath(path);
    // For a path, the metadata is a present but empty list until loadMetadataWithCompletionHandler
    // fills it. For a URL, it is absent.
    ASSERT_TRUE(fromPath->metadata());
    EXPECT_TRUE(fromPath->metadata()->empty());
    EXPECT_FALSE(CVMediaItem::initWithRemoteURL(ns::URL::fileURLWithPath(path))->metadata());
}

TEST_F(CVMediaItemTests, AFileWithoutTagsReadsNotAvailable)
{
    auto path = tone("/var/mobile/Downloads/untagged.wav", records::spec([](auto& s) { s.format = AudioFormat::WAV; s.duration = 0.5; }));
    auto item = CVMediaItem::initWithFilePath(path);
    EXPECT_EQ(item->title(), "N/A");
    EXPECT_EQ(item->author(), "N/A");
}

TEST_F(CVMediaItemTests, AMissingFileLogsItsStatusOnceAndReadsNotAvailable)
{
    // Nothing exists at this path. Construction logs the read status and the empty array once
    // each, and writes no other line.
    auto item = CVMediaItem::initWithFilePath("/var/mobile/Downloads/gone.mp3");
    EXPECT_EQ(item->title(), "N/A");
    EXPECT_EQ(item->author(), "N/A");
    EXPECT_FALSE(item->image());
    EXPECT_EQ(logs().count("Error reading tags: -43"), 1u);
    EXPECT_EQ(logs().count("array description is (\n)"), 1u);
    EXPECT_EQ(logs().lines().size(), 2u);
}

TEST_F(CVMediaItemTests, TheFirstOfTwoPicturesBecomesTheImage)
{
    auto path = tone("/var/mobile/Downloads/covers.mp3", records::spec([](auto& s) { s.pictures = 2; }));
    auto item = CVMediaItem::initWithFilePath(path);
    ASSERT_TRUE(item->image());
    EXPECT_EQ(records::centreColour(item->image()), "red");
    // The first picture is kept at its own 16x16 size.
    EXPECT_EQ(item->image()->size(), (cg::Size { 16, 16 }));
}

TEST_F(CVMediaItemTests, ALibraryItemWithArtworkGetsItAt100By90)
{
    auto picture = cg::Image::imageWithData(fixtures::solidColorPNG(40, 40, 0, 0, 255));
    ASSERT_TRUE(picture);
    auto url = ns::URL::fileURLWithPath("/var/mobile/Media/iTunes_Control/Music/a.mp3");
    mp::MediaItem::Properties properties;
    properties.title = "Song";
    properties.artist = "Singer";
    properties.assetURL = url;
    properties.artwork = mp::MediaItemArtwork::initWithImage(picture);
    auto libraryItem = mp::MediaItem::initWithProperties(std::move(properties));
    auto item = CVMediaItem::initWithMPMediaItem(libraryItem);
    EXPECT_EQ(item->title(), "Song");
    EXPECT_EQ(item->author(), "Singer");
    EXPECT_EQ(item->assetURL(), url);
    ASSERT_TRUE(item->image());
    // The 40x40 artwork is taken at 100x90, so the image has exactly that size. A library item
    // gets no asset and no generator, and nothing is logged.
    EXPECT_EQ(item->image()->size(), (cg::Size { 100, 90 }));
    EXPECT_EQ(records::centreColour(item->image()), "blue");
    ASSERT_TRUE(item->metadata());
    EXPECT_TRUE(item->metadata()->empty());
    EXPECT_FALSE(item->mediaAsset());
    EXPECT_FALSE(item->imageGenerator());
    EXPECT_TRUE(logs().lines().empty());
}

TEST_F(CVMediaItemTests, ALibraryItemWithoutArtworkGetsThePlaceholder)
{
    mp::MediaItem::Properties properties;
    properties.title = "Song";
    auto libraryItem = mp::MediaItem::initWithProperties(std::move(properties));
    auto item = CVMediaItem::initWithMPMediaItem(libraryItem);
    // Without artwork, the image is the bundled image named 'noAtwork.png', and one log line
    // records that.
    EXPECT_EQ(item->image(), cg::Image::imageNamed("noAtwork.png"));
    EXPECT_TRUE(item->image());
    EXPECT_EQ(item->author(), "N/A");
    EXPECT_FALSE(item->assetURL());
    EXPECT_EQ(logs().lines(), std::vector<std::string> { "No ALBUM ARTWORK" });
}

TEST_F(CVMediaItemTests, KeysReadAsFourCharacterCodesOrTheirDescription)
{
    struct Case {
        ns::Value key;
        const char* text;
    };
    const Case cases[] = {
        { ns::Value(std::int64_t { 0x636F7672 }), "covr" },
        { ns::Value(std::int64_t { 0x1A9636F7672 }), "covr" }, // only the low 32 bits count
        { ns::Value(std::int64_t { 0x74726B6E }), "trkn" },
        { ns::Value("TIT2"), "TIT2" },
        { ns::Value("title"), "title" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVMediaItem::stringFromKeyOfMetadataItem(*records::item("itsk", c.key, "x")), c.text) << ns::describe(c.key);
    // A byte above 0x7F is passed through as a raw byte, so 0xA9 is the first byte of the result.
    EXPECT_EQ(CVMediaItem::stringFromKeyOfMetadataItem(*records::item("itsk", std::int64_t { 0xA96E616D }, "x")), "\xA9nam");
}

TEST_F(CVMediaItemTests, EachLoaderRunsOnceAndCallsItsHandlerOnTheMainThread)
{
    auto path = tone("/var/mobile/Downloads/tagged.m4a", records::spec([](auto& s) { s.format = AudioFormat::M4A; s.title = "Bell"; s.artist = "Wren"; }));
    auto item = CVMediaItem::initWithFilePath(path);
    int metadataCalls = 0;
    int tracksCalls = 0;
    int titleCalls = 0;
    bool onMain = true;
    auto record = [&](int& calls) {
        onMain = onMain && ns::isMainThread();
        ++calls;
    };
    item->loadMetadataWithCompletionHandler([&] { record(metadataCalls); });
    item->loadTracksWithCompletionHandler([&] { record(tracksCalls); });
    // loadTitle returns the current title at once, here the 'Bell' read at construction, and
    // passes the loaded title to the handler later.
    EXPECT_EQ(item->loadTitleWithCompletionHandler([&](std::string) { record(titleCalls); }), "Bell");
    ASSERT_TRUE(runUntil([&] { return metadataCalls && tracksCalls && titleCalls; }));
    EXPECT_TRUE(onMain);
    EXPECT_NE(item->metadataToken(), 0);
    EXPECT_NE(item->tracksToken(), 0);
    EXPECT_NE(item->titleToken(), 0);

    ASSERT_TRUE(item->metadata());
    EXPECT_FALSE(item->metadata()->empty());
    // Loading the tracks also creates an export session with the medium-quality preset and
    // QuickTime output.
    ASSERT_TRUE(item->exportSession()) << "loading the tracks resets the export";
    EXPECT_EQ(item->preset(), std::optional<std::string>(av::AVAssetExportPresetMediumQuality));
    EXPECT_EQ(item->exportSession()->outputFileType(), std::optional<std::string>(av::AVFileTypeQuickTimeMovie));

    // Later calls neither load nor call their handlers.
    item->setMetadata(av::MetadataItems {});
    item->setExportSession(nullptr);
    item->loadMetadataWithCompletionHandler([&] { record(metadataCalls); });
    item->loadTracksWithCompletionHandler([&] { record(tracksCalls); });
    item->loadTitleWithCompletionHandler([&](std::string) { record(titleCalls); });
    settle(item->mediaAsset());
    EXPECT_EQ(metadataCalls, 1);
    EXPECT_EQ(tracksCalls, 1);
    EXPECT_EQ(titleCalls, 1);
    EXPECT_TRUE(item->metadata()->empty());
    EXPECT_FALSE(item->exportSession());
}

TEST_F(CVMediaItemTests, MetadataCollectsEveryFormatInOrder)
{
    auto path = tone("/var/mobile/Downloads/tagged.mp3", records::spec([](auto& s) { s.title = "Bell"; s.artist = "Wren"; s.pictures = 1; }));
    auto item = CVMediaItem::initWithFilePath(path);
    bool done = false;
    item->loadMetadataWithCompletionHandler([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    av::MetadataItems expected;
    // The expected list joins every format's items in the order availableMetadataFormats gives the
    // formats.
    for (const auto& format : item->mediaAsset()->availableMetadataFormats()) {
        auto items = item->mediaAsset()->metadataForFormat(format);
        expected.insert(expected.end(), items.begin(), items.end());
    }
    ASSERT_TRUE(item->metadata());
    ASSERT_EQ(item->metadata()->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*item->metadata())[i]->identifier(), expected[i]->identifier());
        // A label is the item's common key when it has one, and otherwise its key as text. An
        // index past the end gives nullopt.
        EXPECT_EQ(item->metadataLabelAtIndex(i), expected[i]->commonKey() ? expected[i]->commonKey() : CVMediaItem::stringFromKeyOfMetadataItem(*expected[i]));
    }
    EXPECT_EQ(item->metadataLabelAtIndex(expected.size()), std::nullopt);
}

TEST_F(CVMediaItemTests, AHandlerIsNotCalledOnceTheItemIsGone)
{
    auto path = tone("/var/mobile/Downloads/tagged.mp3", records::spec([](auto& s) { s.title = "Bell"; }));
    auto item = CVMediaItem::initWithFilePath(path);
    // The asset is kept separately so settle can still drive it after the item is destroyed.
    auto asset = item->mediaAsset();
    bool called = false;
    item->loadMetadataWithCompletionHandler([&] { called = true; });
    std::weak_ptr<CVMediaItem> weak = item;
    item.reset();
    EXPECT_TRUE(weak.expired()) << "a waiting loader must not keep the item alive";
    settle(asset);
    EXPECT_FALSE(called);
}

TEST_F(CVMediaItemTests, LoadTitleTakesTheOnlyTitleOfTheCommonMetadata)
{
    auto path = tone("/var/mobile/Downloads/one.mp3", records::spec([](auto& s) { s.title = "Only"; }));
    auto item = CVMediaItem::initWithFilePath(path);
    item->setTitle(std::nullopt);
    std::optional<std::string> given;
    // With the title cleared, the call returns 'N/A', and the one common title then takes its
    // place.
    EXPECT_EQ(item->loadTitleWithCompletionHandler([&](std::string title) { given = title; }), "N/A");
    ASSERT_TRUE(runUntil([&] { return given.has_value(); }));
    EXPECT_EQ(given, std::optional<std::string>("Only"));
    EXPECT_EQ(item->title(), "Only");
}

TEST_F(CVMediaItemTests, LoadTitleLeavesSeveralTitlesWithoutALanguageOfTheUser)
{
    // An MPEG-4 file with an iTunes title and a second title in an ID3 tag: the items carry no
    // language, so none is chosen.
    auto path = tone("/var/mobile/Downloads/two-titles.m4a", records::spec([](auto& s) { s.format = AudioFormat::M4A; s.duration = 0.5; s.title = "Bell"; }));
    auto tag = av::buildID3v2({ records::item("org.id3", "TIT2", "Glocke") });
    ASSERT_TRUE(av::mp4::appendID32Box(*ns::DeviceRoot::hostPath(path), tag, "deu"));
    // Both titles carry the common title key, yet neither has a language. So even with German
    // preferred no title is chosen, the handler is not called, and the title set by hand stays.
    ScopedLocaleEnvironment german(records::Environment { { "LANGUAGE", "de:en" }, { "LANG", "de_DE.UTF-8" } });

    auto item = CVMediaItem::initWithFilePath(path);
    ASSERT_EQ(av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(item->mediaAsset()->commonMetadata(),
                  ns::Value(av::AVMetadataCommonKeyTitle), av::AVMetadataKeySpaceCommon)
                  .size(),
        2u);
    item->setTitle("Mine");
    bool called = false;
    EXPECT_EQ(item->loadTitleWithCompletionHandler([&](std::string) { called = true; }), "Mine");
    settle(item->mediaAsset());
    EXPECT_FALSE(called);
    EXPECT_EQ(item->title(), "Mine");
}

TEST_F(CVMediaItemTests, ThumbnailOfAnAudioFileFailsWithALogLine)
{
    auto path = tone("/var/mobile/Downloads/cover.mp3", records::spec([](auto& s) { s.pictures = 1; }));
    auto item = CVMediaItem::initWithFilePath(path);
    auto before = item->image();
    bool called = false;
    // An audio-only file cannot give a frame. The call returns the image read at construction,
    // logs the generator's error once and never calls the handler.
    EXPECT_EQ(item->loadThumbnailWithCompletionHandler([&](cg::ImagePtr) { called = true; }), before);
    ASSERT_TRUE(runUntil([&] { return logs().contains("couldn't generate thumbnail"); }));
    EXPECT_NE(item->thumbnailToken(), 0);
    // The token is already set, so this call starts no second attempt.
    EXPECT_EQ(item->loadThumbnailWithCompletionHandler([&](cg::ImagePtr) { called = true; }), before) << "the second call only gives the image";
    settle(item->mediaAsset());
    EXPECT_FALSE(called);
    EXPECT_EQ(item->image(), before);
    EXPECT_EQ(logs().count("couldn't generate thumbnail, error:Error Domain=AVFoundationErrorDomain Code=-11832 \"Cannot Open\""), 1u);
}

TEST_F(CVMediaItemTests, PresetChangesKeepTheFileTypeAndNetworkFlag)
{
    auto path = tone("/var/mobile/Downloads/song.m4a", records::spec([](auto& s) { s.format = AudioFormat::M4A; }));
    auto item = CVMediaItem::initWithFilePath(path);
    // resetExport makes a medium-quality session that writes QuickTime and is not optimised for
    // network use. The supported types come back sorted.
    item->resetExport();
    auto first = item->exportSession();
    ASSERT_TRUE(first);
    EXPECT_EQ(item->preset(), std::optional<std::string>(av::AVAssetExportPresetMediumQuality));
    EXPECT_EQ(first->outputFileType(), std::optional<std::string>(av::AVFileTypeQuickTimeMovie));
    EXPECT_FALSE(first->shouldOptimizeForNetworkUse());
    auto types = item->supportedFileTypes();
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));

    item->setPreset(av::AVAssetExportPresetMediumQuality);
    EXPECT_EQ(item->exportSession(), first) << "the same preset keeps the session";

    // The flag is set on the old session before the change, so the test can see it carried over to
    // the new session.
    first->setShouldOptimizeForNetworkUse(true);
    item->setPreset(av::AVAssetExportPresetAppleM4A);
    auto second = item->exportSession();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(item->preset(), std::optional<std::string>(av::AVAssetExportPresetAppleM4A));
    EXPECT_TRUE(second->shouldOptimizeForNetworkUse());
    auto m4aTypes = item->supportedFileTypes();
    ASSERT_FALSE(m4aTypes.empty());
    // The new session keeps QuickTime output when the new preset supports it, and otherwise takes
    // the first supported type.
    auto keeps = std::find(m4aTypes.begin(), m4aTypes.end(), av::AVFileTypeQuickTimeMovie) != m4aTypes.end();
    EXPECT_EQ(second->outputFileType(), std::optional<std::string>(keeps ? std::string(av::AVFileTypeQuickTimeMovie) : m4aTypes.front()));
}

TEST_F(CVMediaItemTests, ExportOperationsWithoutAnAssetDoNothing)
{
    auto item = CVMediaItem::init();
    // With no asset, setting a preset or resetting makes no session, and the list accessors give
    // empty results.
    item->setPreset(av::AVAssetExportPresetAppleM4A);
    EXPECT_FALSE(item->exportSession());
    item->resetExport();
    EXPECT_FALSE(item->exportSession());
    EXPECT_TRUE(item->supportedFileTypes().empty());
    EXPECT_TRUE(item->tracks().empty());
    EXPECT_EQ(item->metadataLabelAtIndex(0), std::nullopt);
}

TEST_F(CVMediaItemTests, TracksComeFromTheAsset)
{
    auto path = tone("/var/mobile/Downloads/song.mp3", ToneSpec {});
    auto item = CVMediaItem::initWithFilePath(path);
    auto tracks = item->tracks();
    // A tone file holds one audio track.
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->mediaType(), av::AVMediaTypeAudio);
}

TEST_F(CVMediaItemTests, NoThumbnailFromAFileWithoutPictures)
{
    auto path = tone("/var/mobile/Downloads/song.mp3", ToneSpec {});
    // Neither an audio file nor a missing path gives a video thumbnail.
    EXPECT_FALSE(CVMediaItem::getThumbnailFromVideo(path));
    EXPECT_FALSE(CVMediaItem::getThumbnailFromVideo("/var/mobile/Downloads/none.mp4"));
}

}
