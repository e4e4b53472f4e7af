/*
 * Exercises AudioFile against files that FFmpeg fixtures write into the DeviceRootFixture's host
 * tree, reached through device paths such as /tmp/... that host() maps. Each test builds its files
 * first, then opens them by URL and checks the OSStatus in the result alongside whether a file
 * object came back. The tests cover the status for each kind of unusable input, the string-valued
 * info dictionary read from ID3v2, MP4 and WAV tags, and the estimated duration. One test also
 * checks FFmpeg's own duration guess, to show that AudioFile measures a VBR file without a Xing
 * header rather than trusting that guess.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/media/AudioFile.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/ID3v2.h"
#include "support/AudioFixtures.h"
#include "support/DeviceRootFixture.h"

namespace {

namespace fs = std::filesystem;
using av::AudioFile;
using fixtures::AudioFormat;
using fixtures::ToneSpec;

class AudioFileTest : public DeviceRootFixture {
protected:
    // Writes the tone at the host location of devicePath and returns a file URL for the device
    // path, which is what AudioFile::openURL is given. A failed write is recorded as a test
    // failure but the URL is still returned, so the test goes on and fails later on open.
    ns::URL tone(const std::string& devicePath, const ToneSpec& spec)
    {
        EXPECT_TRUE(fixtures::makeTone(host(devicePath), spec));
        return ns::URL::fileURLWithPath(devicePath);
    }
};

// One second of tone with title, artist and album tags; every format but WAV also carries one
// embedded picture.
ToneSpec tagged(AudioFormat format)
{
    ToneSpec spec;
    spec.format = format;
    spec.duration = 1.0;
    spec.title = "Info Title";
    spec.artist = "Info Artist";
    spec.album = "Info Album";
    spec.pictures = format == AudioFormat::WAV ? 0 : 1;
    return spec;
}

}

TEST_F(AudioFileTest, OpenStatuses)
{
    // The good files double as sources for the damaged and truncated copies below, so they must be
    // written first.
    const auto goodMP3 = host(tone("/tmp/good.mp3", tagged(AudioFormat::MP3CBR)).path());
    const auto goodM4A = host(tone("/tmp/good.m4a", tagged(AudioFormat::M4A)).path());
    ASSERT_TRUE(fixtures::makeZeroLengthFile(host("/tmp/empty.mp3")));
    ASSERT_TRUE(fixtures::makeTextFile(host("/tmp/text.m4a"), "hello"));
    ASSERT_TRUE(fixtures::makeRandomFile(host("/tmp/random.mp3"), 100000, 5));
    ASSERT_TRUE(fixtures::makeRandomFile(host("/tmp/random.m4a"), 100000, 6));
    ASSERT_TRUE(fixtures::makeDamagedMoovCopy(goodM4A, host("/tmp/damaged.m4a")));
    // Drops the last 100 bytes of a valid M4A; the result must be rejected as invalid, not
    // reported as an unsupported type.
    ASSERT_TRUE(fixtures::makeTruncatedCopy(goodM4A, host("/tmp/cut.m4a"), fs::file_size(goodM4A) - 100));
    // Keeps only the first 100 bytes of an MP3, which cuts it off partway through the tagged
    // header.
    ASSERT_TRUE(fixtures::makeTruncatedCopy(goodMP3, host("/tmp/cut-in-tag.mp3"), 100));
    // A directory whose name ends in .mp3 shows that the extension alone does not make a path
    // openable.
    fs::create_directories(host("/tmp/folder.mp3"));

    struct Case {
        std::optional<ns::URL> url;
        std::int8_t permissions;
        av::OSStatus status;
    };
    const auto file = [](const char* path) { return std::optional<ns::URL>(ns::URL::fileURLWithPath(path)); };
    // Permissions 0 and 9 are outside the accepted values, and a missing URL or one that is not a
    // file URL is a parameter error before any file is touched. Garbage, empty or text content
    // gives an unsupported type, while a recognisable file with broken structure gives an
    // invalid-file error.
    const Case cases[] = {
        { file("/tmp/good.mp3"), av::kAudioFileReadPermission, av::kAudioFileNoError },
        { file("/tmp/good.m4a"), av::kAudioFileReadWritePermission, av::kAudioFileNoError },
        { file("/tmp/good.mp3"), 0, av::kAudio_ParamError },
        { file("/tmp/good.mp3"), 9, av::kAudio_ParamError },
        { std::nullopt, av::kAudioFileReadPermission, av::kAudio_ParamError },
        { ns::URL::URLWithString("https://127.0.0.1/good.mp3"), av::kAudioFileReadPermission, av::kAudio_ParamError },
        { file("/tmp/missing.mp3"), av::kAudioFileReadPermission, av::kAudioFileFileNotFoundError },
        { file("/tmp/folder.mp3"), av::kAudioFileReadPermission, av::kAudioFileUnsupportedFileTypeError },
        { file("/tmp/empty.mp3"), av::kAudioFileReadPermission, av::kAudioFileUnsupportedFileTypeError },
        { file("/tmp/text.m4a"), av::kAudioFileReadPermission, av::kAudioFileUnsupportedFileTypeError },
        { file("/tmp/random.mp3"), av::kAudioFileReadPermission, av::kAudioFileUnsupportedFileTypeError },
        { file("/tmp/random.m4a"), av::kAudioFileReadPermission, av::kAudioFileUnsupportedFileTypeError },
        { file("/tmp/damaged.m4a"), av::kAudioFileReadPermission, av::kAudioFileInvalidFileError },
        { file("/tmp/cut.m4a"), av::kAudioFileReadPermission, av::kAudioFileInvalidFileError },
        { file("/tmp/cut-in-tag.mp3"), av::kAudioFileReadPermission, av::kAudioFileInvalidFileError },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} permissions {}", c.url ? c.url->absoluteString() : "no URL", c.permissions));
        const auto opened = AudioFile::openURL(c.url, c.permissions);
        EXPECT_EQ(opened.status, c.status);
        // A file object must come back exactly when the status is no error, never together with a
        // failure status.
        EXPECT_EQ(bool(opened.file), c.status == av::kAudioFileNoError);
    }
    // The four-character codes read as their text.
    EXPECT_EQ(av::kAudioFileUnsupportedFileTypeError, ('t' << 24) | ('y' << 16) | ('p' << 8) | '?');
}

TEST_F(AudioFileTest, InfoDictionaryFromEachKindOfTag)
{
    struct Case {
        AudioFormat format;
        int id3Version;
    };
    // An id3Version of 0 keeps the ToneSpec's default tag, so only the two MP3 cases choose
    // ID3v2.3 or ID3v2.4 explicitly.
    const Case cases[] = { { AudioFormat::MP3CBR, 3 }, { AudioFormat::MP3VBRNoXing, 4 }, { AudioFormat::M4A, 0 }, { AudioFormat::WAV, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("format {} ID3v2.{}", int(c.format), c.id3Version));
        ToneSpec spec = tagged(c.format);
        if (c.id3Version)
            spec.id3Version = c.id3Version;
        // The format number in the name keeps each case in its own file.
        const auto url = tone(fmt::format("/tmp/info{}{}", int(c.format), fixtures::extensionOf(c.format)), spec);
        const auto opened = AudioFile::openURL(url, av::kAudioFileReadPermission);
        ASSERT_EQ(opened.status, av::kAudioFileNoError);
        const auto info = opened.file->infoDictionary();
        EXPECT_EQ(info.status, av::kAudioFileNoError);
        const ns::Value dictionary(info.dictionary);
        EXPECT_EQ(dictionary["title"], ns::Value("Info Title"));
        EXPECT_EQ(dictionary["artist"], ns::Value("Info Artist"));
        EXPECT_EQ(dictionary["album"], ns::Value("Info Album"));
        // The duration is stored as text, so it is parsed before the 0.1 s tolerance is applied.
        const auto* approximate = dictionary["approximate duration in seconds"].asString();
        ASSERT_TRUE(approximate);
        EXPECT_NEAR(std::stod(*approximate), 1.0, 0.1);
        // Every entry, including the duration, must be a string value.
        for (const auto& [key, value] : info.dictionary)
            EXPECT_TRUE(value.isString()) << key;
    }
}

TEST_F(AudioFileTest, AFileWithoutTagsGivesOnlyItsDuration)
{
    ToneSpec spec;
    spec.duration = 1.5;
    // The lambda copies spec and sets the format to M4A, leaving the spec otherwise untagged.
    const auto opened = AudioFile::openURL(tone("/tmp/plain.m4a", [&] { auto s = spec; s.format = AudioFormat::M4A; return s; }()), av::kAudioFileReadPermission);
    ASSERT_EQ(opened.status, av::kAudioFileNoError);
    const auto info = opened.file->infoDictionary();
    EXPECT_EQ(info.status, av::kAudioFileNoError);
    // FFmpeg's muxer names itself as the encoding tool; no title, artist or album.
    EXPECT_EQ(info.dictionary.count("title"), 0u);
    EXPECT_EQ(info.dictionary.count("artist"), 0u);
    // The duration string carries three decimals, so 1.5 s reads back as "1.500".
    EXPECT_EQ(ns::Value(info.dictionary)["approximate duration in seconds"], ns::Value("1.500"));
}

TEST_F(AudioFileTest, EstimatedDurations)
{
    struct Case {
        AudioFormat format;
        fixtures::Waveform waveform;
        double seconds;
    };
    // Durations deliberately avoid round numbers, such as 12.5 s and 19.98 s, so rounding to whole
    // seconds or frames would show up.
    const Case cases[] = {
        { AudioFormat::MP3CBR, fixtures::Waveform::Sine, 12.5 },
        { AudioFormat::MP3VBRNoXing, fixtures::Waveform::Noise, 9.0 },
        { AudioFormat::MP3VBRNoXing, fixtures::Waveform::SilenceThenNoise, 30.0 },
        { AudioFormat::M4A, fixtures::Waveform::Sine, 19.98 },
        { AudioFormat::WAV, fixtures::Waveform::Sine, 2.25 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("format {} waveform {} {} s", int(c.format), int(c.waveform), c.seconds));
        ToneSpec spec;
        spec.format = c.format;
        spec.waveform = c.waveform;
        spec.duration = c.seconds;
        const auto url = tone(fmt::format("/tmp/d{}-{}{}", int(c.format), int(c.waveform), fixtures::extensionOf(c.format)), spec);
        const auto opened = AudioFile::openURL(url, av::kAudioFileReadPermission);
        ASSERT_EQ(opened.status, av::kAudioFileNoError);
        const auto duration = opened.file->estimatedDuration();
        EXPECT_EQ(duration.status, av::kAudioFileNoError);
        EXPECT_NEAR(duration.seconds, c.seconds, 0.1);
        // Uncompressed WAV gives its length exactly, with no tolerance.
        if (c.format == AudioFormat::WAV) {
            EXPECT_DOUBLE_EQ(duration.seconds, c.seconds);
        }
        if (c.format != AudioFormat::M4A && c.format != AudioFormat::WAV) {
            // An MP3's length from its frames includes the encoder's delay and padding.
            EXPECT_GE(duration.seconds, c.seconds);
        }
    }
}

TEST_F(AudioFileTest, VBRWithoutXingIsMeasuredNotGuessedFromTheBitRate)
{
    ToneSpec spec;
    spec.format = AudioFormat::MP3VBRNoXing;
    spec.waveform = fixtures::Waveform::SilenceThenNoise;
    spec.duration = 30.0;
    const auto url = tone("/tmp/vbr.mp3", spec);
    // A guess from the first frame's bit rate, as FFmpeg makes it, is far off for this file.
    auto input = av::ffmpeg::openInput(host(url.path()).string());
    ASSERT_TRUE(input);
    const double guessed = double(input->duration) / AV_TIME_BASE;
    // This guard keeps the test meaningful: if the fixture stopped misleading FFmpeg by more than
    // 5 s, passing below would prove nothing.
    ASSERT_GT(std::abs(guessed - 30.0), 5.0) << "the fixture no longer shows the fault: " << guessed;

    const auto opened = AudioFile::openURL(url, av::kAudioFileReadPermission);
    ASSERT_EQ(opened.status, av::kAudioFileNoError);
    EXPECT_NEAR(opened.file->estimatedDuration().seconds, 30.0, 0.1);
}
