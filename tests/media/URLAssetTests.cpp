/*
 * Checks that a URL asset opened on generated audio and movie files reports the expected metadata
 * items, tracks, durations and load statuses. Each test writes a file at a device path through the
 * fixture's host() mapping, then opens it by its device URL, so the asset under test sees only
 * device paths. Helpers build a tone spec with fixed tags and reduce metadata items to their
 * common keys, so a single vector comparison checks both which items appear and in what order.
 * Completion hands out a handler that wakes wait() and records its thread, which lets the
 * asynchronous tests block until a load ends. Other cases cut or damage good files to check
 * durations and the failure statuses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/media/AudioFile.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MP4Boxes.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MutableMetadataItem.h"
#include "platform/media/URLAsset.h"
#include "support/AudioFixtures.h"
#include "support/DeviceRootFixture.h"

namespace {

namespace fs = std::filesystem;
using av::URLAsset;
using fixtures::AudioFormat;
using fixtures::ToneSpec;

class URLAssetTest : public DeviceRootFixture {
protected:
    // Makes the tone at a device path and gives its URL.
    ns::URL tone(const std::string& devicePath, const ToneSpec& spec)
    {
        // ASSERT_* cannot be used in a function that returns a value, so a failed tone is recorded
        // with EXPECT and the URL is still returned; the test then fails at its own later checks.
        EXPECT_TRUE(fixtures::makeTone(host(devicePath), spec));
        return ns::URL::fileURLWithPath(devicePath);
    }
};

// A one-second tone in the given format carrying fixed title, artist and album strings and
// `pictures` embedded pictures; the tests compare against these same strings.
ToneSpec tagged(AudioFormat format, int pictures)
{
    ToneSpec spec;
    spec.format = format;
    spec.duration = 1.0;
    spec.title = "Song Title";
    spec.artist = "Song Artist";
    spec.album = "Song Album";
    spec.pictures = pictures;
    return spec;
}

// Maps each item to its common key in order, writing "-" for an item that has none, so an expected
// vector fixes both the keys present and their positions.
std::vector<std::string> commonKeys(const av::MetadataItems& items)
{
    std::vector<std::string> keys;
    for (const auto& item : items)
        keys.push_back(item->commonKey().value_or("-"));
    return keys;
}

// Waits (in real time, bounded) for a completion that runs on a worker thread.
class Completion {
public:
    // The handler captures this, so the Completion must outlive every run of it. It sets the
    // thread id and m_done under the same lock, so once wait() returns true, thread() reads a
    // value that has been set.
    std::function<void()> handler()
    {
        return [this] {
            std::lock_guard guard(m_lock);
            m_thread = std::this_thread::get_id();
            m_done = true;
            m_changed.notify_all();
        };
    }
    bool wait()
    {
        std::unique_lock lock(m_lock);
        // The predicate covers spurious wakeups and also a handler that ran before wait() was
        // called; false means 30 seconds passed and the handler never ran.
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_done; });
    }
    std::thread::id thread() const { return m_thread; }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    // Holds a default-constructed id until the handler runs.
    std::thread::id m_thread;
};

}

TEST_F(URLAssetTest, MP3MetadataInEachKeySpaceWithZeroOneOrTwoPictures)
{
    const ns::Bytes red = fixtures::solidColorPNG(16, 16, 255, 0, 0);
    const ns::Bytes blue = fixtures::solidColorPNG(24, 16, 0, 0, 255);
    for (int pictures : { 0, 1, 2 }) {
        SCOPED_TRACE(fmt::format("{} pictures", pictures));
        auto asset = URLAsset::URLAssetWithURL(tone(fmt::format("/var/mobile/Downloads/p{}.mp3", pictures), tagged(AudioFormat::MP3CBR, pictures)));
        const auto common = asset->commonMetadata();
        // Expected order is the three text tags, then a software item, then one artwork item per
        // picture; with 2 pictures that is six keys.
        std::vector<std::string> expected = { "title", "artist", "albumName", "software" };
        for (int i = 0; i < pictures; ++i)
            expected.push_back("artwork");
        EXPECT_EQ(commonKeys(common), expected);
        for (const auto& item : common)
            EXPECT_EQ(item->keySpace(), "org.id3");
        EXPECT_EQ(common[0]->stringValue(), "Song Title");
        EXPECT_EQ(common[1]->stringValue(), "Song Artist");
        EXPECT_EQ(common[2]->stringValue(), "Song Album");
        for (int i = 0; i < pictures; ++i) {
            // Pictures start at index 4, after the four text items. The first is the red PNG and
            // the second the blue, so with 2 pictures common[4] holds red and common[5] holds
            // blue.
            const auto& artwork = common[4 + std::size_t(i)];
            ASSERT_TRUE(artwork->value().isDictionary());
            // An ID3 picture's value is a dictionary whose "data" entry holds the image bytes,
            // unlike the M4A item-list pictures below, whose value is the bytes themselves.
            EXPECT_EQ(artwork->value()["data"], ns::Value(i == 0 ? red : blue));
        }
        // Filtering by the common key "artwork" in the common key space finds these items even
        // though each item's own keySpace is org.id3.
        const auto artworks = av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(common, ns::Value("artwork"), av::AVMetadataKeySpaceCommon);
        EXPECT_EQ(artworks.size(), std::size_t(pictures));
        EXPECT_EQ(asset->availableMetadataFormats(), (std::vector<std::string> { "org.id3" }));
        // Every item of these MP3s comes from ID3, so the ID3 format holds all of metadata().
        EXPECT_EQ(asset->metadataForFormat("org.id3").size(), asset->metadata().size());
        EXPECT_TRUE(asset->metadataForFormat("com.apple.itunes").empty());
    }
}

TEST_F(URLAssetTest, M4AMetadataFromTheItemListAndAnID32Box)
{
    const ns::Bytes red = fixtures::solidColorPNG(16, 16, 255, 0, 0);
    const ns::Bytes blue = fixtures::solidColorPNG(24, 16, 0, 0, 255);
    const auto url = tone("/var/mobile/Downloads/tone.m4a", tagged(AudioFormat::M4A, 2));

    // Builds two ID3 items: a length frame whose text is "1000", and a copy of it switched to TIT2
    // with a different title. They are then appended to the generated M4A as an ID32 box.
    auto length = av::MutableMetadataItem::metadataItem();
    length->setKeySpace(std::string(av::AVMetadataKeySpaceID3));
    length->setKey(std::string(av::AVMetadataID3MetadataKeyLength));
    length->setValue("1000");
    // The copy keeps the ID3 key space of length, so only its key and value need changing.
    auto id3Title = length->mutableCopy();
    id3Title->setKey("TIT2");
    id3Title->setValue("ID3 Title");
    ASSERT_TRUE(av::mp4::appendID32Box(host(url.path()), av::buildID3v2({ length, id3Title })));

    auto asset = URLAsset::URLAssetWithURL(url);
    const auto common = asset->commonMetadata();
    // The item list comes first in the file, the appended ID32 box last.
    EXPECT_EQ(commonKeys(common), (std::vector<std::string> { "title", "artist", "albumName", "software", "artwork", "artwork", "title" }));
    // The size is asserted before indexing up to common[6]; the EXPECT above only reports a
    // mismatch and would let the indexing run past the end.
    ASSERT_EQ(common.size(), 7u);
    EXPECT_EQ(common[0]->keySpace(), "itsk");
    EXPECT_EQ(common[0]->key(), ns::Value(std::int64_t(0xA96E616D))); // '©nam'
    // The identifier joins the key space and the key, with the non-ASCII first byte of the key
    // percent-escaped as %A9.
    EXPECT_EQ(common[0]->identifier(), "itsk/%A9nam");
    EXPECT_EQ(common[0]->stringValue(), "Song Title");
    EXPECT_EQ(common[1]->stringValue(), "Song Artist");
    EXPECT_EQ(common[4]->keySpace(), "itsk");
    EXPECT_EQ(common[4]->value(), ns::Value(red)); // an iTunes picture's value is its bytes
    EXPECT_EQ(common[5]->value(), ns::Value(blue));
    EXPECT_EQ(common[4]->dataType(), std::string(av::kMetadataBaseDataTypePNG));
    EXPECT_EQ(common[6]->keySpace(), "org.id3");
    EXPECT_EQ(common[6]->stringValue(), "ID3 Title");

    // The expected order matches the order of the two tag blocks in the file: the item list comes
    // first and the appended ID32 box after it.
    EXPECT_EQ(asset->availableMetadataFormats(), (std::vector<std::string> { "com.apple.itunes", "org.id3" }));
    const auto id3 = asset->metadataForFormat("org.id3");
    ASSERT_EQ(id3.size(), 2u);
    // The length frame comes back under its four-letter ID TLEN, and its text "1000" reads as the
    // number 1000.
    EXPECT_EQ(id3[0]->key(), ns::Value("TLEN"));
    EXPECT_EQ(id3[0]->numberValue(), ns::Value(1000));
    // Looking up the song-name key in its own key space finds only the item-list title and not the
    // ID3 TIT2 copy, so exactly one item is found.
    const auto byKey = av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(
        asset->metadata(), ns::Value(std::string(av::AVMetadataiTunesMetadataKeySongName)), av::AVMetadataKeySpaceiTunes);
    ASSERT_EQ(byKey.size(), 1u);
    EXPECT_EQ(byKey[0]->stringValue(), "Song Title");
    // The appended tag box adds no track.
    EXPECT_EQ(asset->tracks().size(), 1u);
}

TEST_F(URLAssetTest, WAVInfoTagsInTheCommonKeySpace)
{
    auto asset = URLAsset::URLAssetWithURL(tone("/var/mobile/Downloads/tone.wav", tagged(AudioFormat::WAV, 0)));
    const auto common = asset->commonMetadata();
    // The size is asserted before common[0] is read.
    ASSERT_GE(common.size(), 3u);
    // WAV INFO tags are reported directly in the common key space, so their identifiers carry the
    // common/ prefix.
    EXPECT_EQ(common[0]->keySpace(), "comn");
    const auto titles = av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(common, ns::Value("title"), av::AVMetadataKeySpaceCommon);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->stringValue(), "Song Title");
    EXPECT_EQ(titles[0]->identifier(), "common/title");
}

TEST_F(URLAssetTest, TracksAndDurations)
{
    struct Case {
        AudioFormat format;
        double seconds;
        int sampleRate;
        int channels;
    };
    // The cases cover constant-bitrate MP3 at two sample rates, a 7.5 s mono variable-bitrate MP3
    // with no Xing header, M4A and WAV.
    const Case cases[] = {
        { AudioFormat::MP3CBR, 3.0, 44100, 2 },
        { AudioFormat::MP3VBRNoXing, 7.5, 44100, 1 },
        { AudioFormat::MP3CBR, 2.0, 22050, 1 },
        { AudioFormat::M4A, 2.5, 48000, 2 },
        { AudioFormat::WAV, 1.25, 8000, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("format {} {} s {} Hz", int(c.format), c.seconds, c.sampleRate));
        ToneSpec spec;
        spec.format = c.format;
        spec.duration = c.seconds;
        spec.sampleRate = c.sampleRate;
        spec.channels = c.channels;
        spec.waveform = fixtures::Waveform::Noise; // makes the VBR encoder vary its frames
        // The path joins the format number and the sample rate, so the two MP3CBR cases, at 44100
        // and 22050 Hz, write different files.
        const auto url = tone(fmt::format("/tmp/t{}-{}{}", int(c.format), c.sampleRate, fixtures::extensionOf(c.format)), spec);
        auto asset = URLAsset::URLAssetWithURL(url);
        const auto tracks = asset->tracks();
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0]->mediaType(), "soun");
        EXPECT_EQ(tracks[0]->trackID(), 1);
        // The track's time scale is the sample rate, for example 22050 for the mono MP3 case.
        EXPECT_EQ(tracks[0]->naturalTimeScale(), c.sampleRate);
        EXPECT_EQ(tracks[0]->asset(), asset);
        EXPECT_EQ(tracks[0]->timeRange().start, av::Time::zero());
        EXPECT_NEAR(asset->duration().seconds(), c.seconds, 0.1);
        // The asset's duration must equal the end of the track's range exactly, not just nearly.
        EXPECT_EQ(asset->duration(), tracks[0]->timeRange().end());
        EXPECT_TRUE(asset->isPlayable());
        // What a decoder finds agrees with the duration.
        const auto decoded = fixtures::decodeAudioFile(host(url.path()));
        ASSERT_TRUE(decoded);
        // The 0.06 s bound is tighter than the 0.1 s bound against the nominal length, so the
        // asset has to agree with what decoding actually yields.
        EXPECT_NEAR(decoded->duration(), asset->duration().seconds(), 0.06);
        EXPECT_EQ(asset->tracksWithMediaType("vide").size(), 0u);
        EXPECT_EQ(asset->trackWithTrackID(1), tracks[0]);
    }
}

// 20 kB of an MP3 whose Info header counts 75 s: as long as the frames it holds, as a decoder
// finds, for the asset and for the audio file service alike.
TEST_F(URLAssetTest, AnMP3CutShortLastsAsLongAsTheAudioItHolds)
{
    ToneSpec spec;
    spec.duration = 75.0;
    spec.title = "Whole Song";
    ASSERT_TRUE(fixtures::makeTone(host("/tmp/whole.mp3"), spec));
    // Keeps only the first 20000 bytes, so the Info header still claims 75 s while the frames
    // cover far less.
    ASSERT_TRUE(fixtures::makeTruncatedCopy(host("/tmp/whole.mp3"), host("/tmp/cut.mp3"), 20000));
    const auto url = ns::URL::fileURLWithPath("/tmp/cut.mp3");

    const auto decoded = fixtures::decodeAudioFile(host("/tmp/cut.mp3"));
    ASSERT_TRUE(decoded);
    // Confirms the cut left under 1.5 s of audio, so matching the decoder below rules out taking
    // 75 s from the header.
    ASSERT_LT(decoded->duration(), 1.5);
    EXPECT_NEAR(URLAsset::URLAssetWithURL(url)->duration().seconds(), decoded->duration(), 0.06);
    // The audio file service is held to the same decoded length, with the looser 0.1 s bound.
    auto opened = av::AudioFile::openURL(url, av::kAudioFileReadPermission);
    ASSERT_EQ(opened.status, av::kAudioFileNoError);
    EXPECT_NEAR(opened.file->estimatedDuration().seconds, decoded->duration(), 0.1);
}

TEST_F(URLAssetTest, WithinASharedOpeningAFilesTagsAreReadOnce)
{
    const auto url = tone("/tmp/tagged.mp3", tagged(AudioFormat::MP3CBR, 1));
    const auto itemsOf = [&] { return URLAsset::URLAssetWithURL(url)->metadata(); };
    {
        // While this object lives, assets for the same URL share one read of the tags.
        av::MediaSource::SharedOpening shared;
        const auto first = itemsOf();
        ASSERT_FALSE(first.empty());
        // The same items come back from the shared read, so the two vectors compare equal.
        EXPECT_EQ(itemsOf(), first) << "the very same items";
    }
    // Once the scope has ended, each asset reads the file on its own, and the two results compare
    // unequal.
    EXPECT_NE(itemsOf(), itemsOf()) << "without one, each asset reads the file";
}

TEST_F(URLAssetTest, PicturesAreNotVideoTracks)
{
    auto asset = URLAsset::URLAssetWithURL(tone("/tmp/pictures.m4a", tagged(AudioFormat::M4A, 2)));
    // Embedded pictures do not add tracks, in either the M4A or the MP3 container.
    EXPECT_EQ(asset->tracks().size(), 1u);
    auto mp3 = URLAsset::URLAssetWithURL(tone("/tmp/pictures.mp3", tagged(AudioFormat::MP3CBR, 2)));
    EXPECT_EQ(mp3->tracks().size(), 1u);
}

TEST_F(URLAssetTest, AsynchronousLoadingCompletesOnAWorkerThread)
{
    auto asset = URLAsset::URLAssetWithURL(tone("/tmp/async.mp3", tagged(AudioFormat::MP3CBR, 1)));
    EXPECT_EQ(asset->statusOfValueForKey("tracks"), av::KeyValueStatus::Unknown);
    Completion completion;
    // Asks for three keys at once; the handler runs once, after all of them are done.
    asset->loadValuesAsynchronouslyForKeys({ "tracks", "commonMetadata", "duration" }, completion.handler());
    ASSERT_TRUE(completion.wait());
    // The handler ran on a thread other than the test's own.
    EXPECT_NE(completion.thread(), std::this_thread::get_id());
    for (const char* key : { "tracks", "commonMetadata", "duration" })
        EXPECT_EQ(asset->statusOfValueForKey(key), av::KeyValueStatus::Loaded) << key;
    EXPECT_EQ(asset->statusOfValueForKey("metadata"), av::KeyValueStatus::Loaded); // loaded with commonMetadata
    ns::Error error;
    // A key the asset does not know fails, and the error is filled in with the AVFoundation
    // domain.
    EXPECT_EQ(asset->statusOfValueForKey("lyrics", &error), av::KeyValueStatus::Failed);
    EXPECT_EQ(error.domain, "AVFoundationErrorDomain");

    // Keys already loaded still get their completion.
    Completion again;
    asset->loadValuesAsynchronouslyForKeys({ "tracks" }, again.handler());
    EXPECT_TRUE(again.wait());
}

TEST_F(URLAssetTest, CancelledLoadingReportsCancelled)
{
    auto asset = URLAsset::URLAssetWithURL(tone("/tmp/cancel.mp3", tagged(AudioFormat::MP3CBR, 0)));
    Completion completion;
    asset->cancelLoading(); // before: nothing to cancel, the next load runs
    asset->loadValuesAsynchronouslyForKeys({ "duration" }, completion.handler());
    ASSERT_TRUE(completion.wait());
    EXPECT_EQ(asset->statusOfValueForKey("duration"), av::KeyValueStatus::Loaded);

    auto other = URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/cancel.mp3"));
    Completion cancelled;
    // The status of a key whose load was cancelled is Cancelled, or Loaded when the worker got
    // there first; never Loading once the completion has run.
    other->loadValuesAsynchronouslyForKeys({ "tracks" }, cancelled.handler());
    // The cancel races the worker that has just started; the completion still runs either way.
    other->cancelLoading();
    ASSERT_TRUE(cancelled.wait());
    const auto status = other->statusOfValueForKey("tracks");
    EXPECT_TRUE(status == av::KeyValueStatus::Cancelled || status == av::KeyValueStatus::Loaded);
    // A synchronous read loads anyway.
    EXPECT_EQ(other->tracks().size(), 1u);
    EXPECT_EQ(other->statusOfValueForKey("tracks"), av::KeyValueStatus::Loaded);
}

TEST_F(URLAssetTest, BadInputsGiveNoTracksNoMetadataAndAFailedStatus)
{
    ToneSpec mp3 = tagged(AudioFormat::MP3CBR, 1);
    ToneSpec m4a = tagged(AudioFormat::M4A, 1);
    const auto goodMP3 = host(tone("/tmp/good.mp3", mp3).path());
    const auto goodM4A = host(tone("/tmp/good.m4a", m4a).path());
    // tagLength is the size of the good MP3's leading ID3 tag, so a cut at half of it leaves a
    // file that ends inside the tag.
    const std::size_t tagLength = av::id3v2TagLength(fixtures::readFile(goodMP3));
    ASSERT_TRUE(fixtures::makeZeroLengthFile(host("/tmp/empty.mp3")));
    ASSERT_TRUE(fixtures::makeTextFile(host("/tmp/text.mp3"), "Just some words, no sound at all.\n"));
    ASSERT_TRUE(fixtures::makeRandomFile(host("/tmp/random.mp3"), 200000, 11));
    ASSERT_TRUE(fixtures::makeRandomFile(host("/tmp/random.m4a"), 200000, 12));
    ASSERT_TRUE(fixtures::makeTruncatedCopy(goodMP3, host("/tmp/cut-in-tag.mp3"), tagLength / 2));
    ASSERT_TRUE(fixtures::makeTruncatedCopy(goodM4A, host("/tmp/cut.m4a"), fs::file_size(goodM4A) / 2));
    ASSERT_TRUE(fixtures::makeDamagedMoovCopy(goodM4A, host("/tmp/damaged.m4a")));
    // A directory whose name looks like an MP3 file checks that a folder is refused.
    fs::create_directories(host("/tmp/folder.mp3"));

    struct Case {
        std::optional<ns::URL> url;
        std::string domain;
    };
    // Inputs that do not name a readable local file (no URL, a non-file scheme, a missing file, a
    // path with parent steps) fail in the URL error domain. Files that exist but are not usable
    // media fail in the AVFoundation domain.
    const Case cases[] = {
        { std::nullopt, "NSURLErrorDomain" },
        { ns::URL::URLWithString("http://127.0.0.1/a.mp3"), "NSURLErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/missing.mp3"), "NSURLErrorDomain" },
        { ns::URL::fileURLWithPath("/../../etc/passwd"), "NSURLErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/folder.mp3"), "AVFoundationErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/empty.mp3"), "AVFoundationErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/text.mp3"), "AVFoundationErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/random.mp3"), "AVFoundationErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/random.m4a"), "AVFoundationErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/cut-in-tag.mp3"), "AVFoundationErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/cut.m4a"), "AVFoundationErrorDomain" },
        { ns::URL::fileURLWithPath("/tmp/damaged.m4a"), "AVFoundationErrorDomain" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url ? c.url->absoluteString() : "no URL");
        // The factory takes an optional URL, so the no-URL case still yields an asset to query.
        auto asset = URLAsset::URLAssetWithURL(c.url);
        Completion completion;
        asset->loadValuesAsynchronouslyForKeys({ "tracks", "commonMetadata" }, completion.handler());
        ASSERT_TRUE(completion.wait());
        for (const char* key : { "tracks", "commonMetadata" }) {
            ns::Error error;
            EXPECT_EQ(asset->statusOfValueForKey(key, &error), av::KeyValueStatus::Failed) << key;
            EXPECT_EQ(error.domain, c.domain);
        }
        // After the failed load, the synchronous accessors give empty results, zero duration and
        // not playable, rather than a partial result.
        EXPECT_TRUE(asset->tracks().empty());
        EXPECT_TRUE(asset->commonMetadata().empty());
        EXPECT_TRUE(asset->availableMetadataFormats().empty());
        EXPECT_EQ(asset->duration(), av::Time::zero());
        EXPECT_FALSE(asset->isPlayable());
    }
}

TEST_F(URLAssetTest, AnMP3CutInItsAudioStillPlaysWhatIsThere)
{
    ToneSpec spec;
    spec.duration = 4.0;
    const auto good = host(tone("/tmp/whole.mp3", spec).path());
    // Keeps half the bytes of a 4 s tone plus 77 more, leaving audio for roughly the 2 s checked
    // below.
    ASSERT_TRUE(fixtures::makeTruncatedCopy(good, host("/tmp/half.mp3"), fs::file_size(good) / 2 + 77));
    // The VBR header still speaks of the whole; a precise asset counts the frames that are there.
    auto precise = URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/half.mp3"),
        { { std::string(av::AVURLAssetPreferPreciseDurationAndTimingKey), ns::Value(true) } });
    EXPECT_EQ(precise->tracks().size(), 1u);
    EXPECT_NEAR(precise->duration().seconds(), 2.0, 0.1);
}

TEST_F(URLAssetTest, APictureThatIsNotAnImageIsStillAnItem)
{
    auto picture = av::MutableMetadataItem::metadataItem();
    picture->setKeySpace(std::string(av::AVMetadataKeySpaceID3));
    picture->setKey("APIC");
    // The seven data bytes are plain text and not a PNG, though the MIME type claims one.
    picture->setValue(ns::Dictionary { { "data", ns::Value(ns::Bytes { 'n', 'o', 't', ' ', 'P', 'N', 'G' }) }, { "MIMEType", ns::Value("image/png") } });
    ToneSpec spec;
    const auto plain = host(tone("/tmp/plain.mp3", spec).path());
    // The tag goes in front of a tone that has no tags, so the bad picture is the only metadata
    // item.
    ASSERT_TRUE(fixtures::makeCopyWithLeadingTag(plain, host("/tmp/bad-picture.mp3"), av::buildID3v2({ picture })));
    auto asset = URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/bad-picture.mp3"));
    const auto common = asset->commonMetadata();
    ASSERT_EQ(common.size(), 1u);
    EXPECT_EQ(common[0]->commonKey(), "artwork");
    // The raw bytes come back unchanged; the asset keeps the item without decoding the image.
    EXPECT_EQ(common[0]->value()["data"], ns::Value(ns::Bytes { 'n', 'o', 't', ' ', 'P', 'N', 'G' }));
    EXPECT_EQ(asset->tracks().size(), 1u);
}

TEST_F(URLAssetTest, MovieTracksAndMuxedStreams)
{
    const auto movie = host("/tmp/movie.mp4");
    const auto program = host("/tmp/program.mpg");
    fs::create_directories(movie.parent_path());
    // Makes a 2 s MPEG-4 movie with one mpeg4 video stream and one AAC audio stream.
    ASSERT_EQ(fixtures::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=2", "-f", "lavfi", "-i",
                  "sine=d=2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", movie.string() }),
        0);
    // Makes a 2 s MPEG program stream that muxes MPEG-1 video with MP2 audio.
    ASSERT_EQ(fixtures::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=2", "-f", "lavfi", "-i",
                  "sine=d=2", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg", program.string() }),
        0);

    auto asset = URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/movie.mp4"));
    const auto tracks = asset->tracks();
    ASSERT_EQ(tracks.size(), 2u);
    // In this MP4 the video stream comes first and gets track ID 1; the audio is track 2.
    EXPECT_EQ(tracks[0]->mediaType(), "vide");
    EXPECT_EQ(tracks[0]->trackID(), 1);
    EXPECT_EQ(tracks[1]->mediaType(), "soun");
    EXPECT_EQ(tracks[1]->trackID(), 2);
    EXPECT_EQ(asset->tracksWithMediaType("vide").size(), 1u);
    EXPECT_NEAR(asset->duration().seconds(), 2.0, 0.1);

    auto muxed = URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/program.mpg"));
    const auto muxedTracks = muxed->tracks();
    // The program stream is reported as a single muxed track, not as separate video and audio
    // tracks.
    ASSERT_EQ(muxedTracks.size(), 1u);
    EXPECT_EQ(muxedTracks[0]->mediaType(), "muxx");
    EXPECT_TRUE(muxed->isPlayable());
    // The muxed stream is given a looser 0.2 s bound on its duration.
    EXPECT_NEAR(muxed->duration().seconds(), 2.0, 0.2);
}
