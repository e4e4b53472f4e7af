/*
 * Checks how CHMRingtone builds a ringtone record from a device path: the title comes from the
 * file name, the image from the first embedded picture, and the duration from the audio length
 * written in the user's locale. Each test first writes a tone with records::makeDeviceTone, then
 * builds the record with initWithFilePath and reads its accessors. A file that cannot be read
 * still yields its title and path. The static artworksForFileAtPath is tested on its own, with the
 * main loop run until its callback fires.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Media/CHMRingtone.h"
#include "foundation/LocaleFixture.h"
#include "media_records/MediaRecordsTesting.h"
#include "support/MainLoopFixture.h"

namespace {

using fixtures::AudioFormat;
using fixtures::ToneSpec;

class CHMRingtoneTests : public MainLoopFixture {
protected:
    // Every test starts under an American English locale, so durations use a decimal point unless
    // a test sets LANG itself.
    ScopedLocaleEnvironment m_locale { records::Environment { { "LANG", "en_US.UTF-8" } } };
};

TEST_F(CHMRingtoneTests, TitleIsTheFileNameWithEveryExactM4rRemoved)
{
    struct Case {
        const char* path;
        const char* title;
    };
    // Removal is case-sensitive and happens anywhere in the name: 'my.m4r tone.m4r' loses both
    // copies to give 'my tone', while '.M4R' stays. A name with no extension is used whole, and
    // parent folders are always dropped.
    const Case cases[] = {
        { "/Library/Ringtones/Artist - Title.m4r", "Artist - Title" },
        { "/Library/Ringtones/a.m4r.m4r", "a" },
        { "/Library/Ringtones/my.m4r tone.m4r", "my tone" },
        { "/Library/Ringtones/Song.M4R.m4r", "Song.M4R" },
        { "/Library/Ringtones/Sub/Bell.m4r", "Bell" },
        { "/Library/Ringtones/Chime", "Chime" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(records::makeDeviceTone(c.path, records::spec([](auto& s) { s.format = AudioFormat::M4A; s.duration = 0.5; }))) << c.path;
        auto tone = CHMRingtone::initWithFilePath(c.path);
        EXPECT_EQ(tone->title(), c.title) << c.path;
        EXPECT_EQ(tone->path(), c.path);
    }
}

TEST_F(CHMRingtoneTests, AToneWithoutArtworkHasNoImage)
{
    ASSERT_TRUE(records::makeDeviceTone("/Library/Ringtones/Plain.m4r", records::spec([](auto& s) { s.format = AudioFormat::M4A; })));
    auto tone = CHMRingtone::initWithFilePath("/Library/Ringtones/Plain.m4r");
    EXPECT_FALSE(tone->image());
    // Even a tone with no pictures writes exactly one log line holding the empty array's
    // description.
    EXPECT_EQ(logs().count("array description is (\n)"), 1u);
}

TEST_F(CHMRingtoneTests, TheFirstPictureBecomesTheImage)
{
    ASSERT_TRUE(records::makeDeviceTone("/Library/Ringtones/Cover.m4r", records::spec([](auto& s) { s.format = AudioFormat::M4A; s.pictures = 2; })));
    auto tone = CHMRingtone::initWithFilePath("/Library/Ringtones/Cover.m4r");
    ASSERT_TRUE(tone->image());
    EXPECT_EQ(records::centreColour(tone->image()), "red");
}

TEST_F(CHMRingtoneTests, DurationOfAToneFile)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // 29.999 seconds rounds to the whole '30', while 12.5 keeps its one decimal. Each path is
    // built from the number, for example '/Library/Ringtones/29.999.m4r'.
    for (const auto& c : { Case { 29.999, "30" }, Case { 12.5, "12.5" } }) {
        auto path = fmt::format("/Library/Ringtones/{}.m4r", c.seconds);
        ASSERT_TRUE(records::makeDeviceTone(path, records::wavTone(c.seconds)));
        EXPECT_EQ(CHMRingtone::initWithFilePath(path)->duration(), std::optional<std::string>(c.text)) << c.seconds;
    }
}

TEST_F(CHMRingtoneTests, DurationFollowsTheUsersLocale)
{
    ScopedLocaleEnvironment german(records::Environment { { "LANG", "de_DE.UTF-8" } });
    ASSERT_TRUE(records::makeDeviceTone("/Library/Ringtones/Half.m4r", records::wavTone(12.5)));
    EXPECT_EQ(CHMRingtone::initWithFilePath("/Library/Ringtones/Half.m4r")->duration(), std::optional<std::string>("12,5"));
}

TEST_F(CHMRingtoneTests, AFileThatCantBeReadKeepsItsTitleAndPath)
{
    // No file is written here, so only the fields taken from the name are filled.
    auto tone = CHMRingtone::initWithFilePath("/Library/Ringtones/Gone - Away.m4r");
    EXPECT_EQ(tone->title(), "Gone - Away");
    EXPECT_EQ(tone->path(), "/Library/Ringtones/Gone - Away.m4r");
    EXPECT_FALSE(tone->duration());
    EXPECT_FALSE(tone->image());
}

TEST_F(CHMRingtoneTests, UpdateDurationRereadsTheFile)
{
    // The record is made before the file exists, so its duration only appears after updateDuration
    // reads the newly written file.
    auto tone = CHMRingtone::initWithFilePath("/Library/Ringtones/Later.m4r");
    EXPECT_FALSE(tone->duration());
    ASSERT_TRUE(records::makeDeviceTone("/Library/Ringtones/Later.m4r", records::wavTone(30)));
    tone->updateDuration();
    EXPECT_EQ(tone->duration(), std::optional<std::string>("30"));
}

TEST_F(CHMRingtoneTests, AsynchronousArtworkReaderGivesThePicturesWithoutLogging)
{
    ASSERT_TRUE(records::makeDeviceTone("/Library/Ringtones/Two.m4r", records::spec([](auto& s) { s.format = AudioFormat::M4A; s.pictures = 2; })));
    std::atomic<bool> done = false;
    std::vector<cg::ImagePtr> images;
    CHMRingtone::artworksForFileAtPath("/Library/Ringtones/Two.m4r", [&](std::vector<cg::ImagePtr> result) {
        images = std::move(result);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(records::centreColour(images[0]), "red");
    EXPECT_EQ(records::centreColour(images[1]), "blue");
    // Unlike initWithFilePath, this reader must not write the array description to the log.
    EXPECT_FALSE(logs().contains("array description"));
}

}
