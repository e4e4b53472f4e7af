#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "platform/foundation/DeviceRoot.h"
#include "platform/graphics/Image.h"
#include "platform/mediaplayer/MediaItemArtwork.h"
#include "platform/mediaplayer/MediaLibrary.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

namespace {

using fixtures::AudioFormat;
using fixtures::ToneSpec;
using mp::MediaLibrary;

// A tone spec with some fields changed.
template<typename Edit>
ToneSpec spec(Edit edit)
{
    ToneSpec s;
    edit(s);
    return s;
}

// Points $CORVCHIME_MUSIC at a folder for one test.
class ScopedMusicFolder {
public:
    explicit ScopedMusicFolder(const std::filesystem::path& folder)
    {
        if (const char* old = std::getenv("CORVCHIME_MUSIC"))
            m_old = old;
        setenv("CORVCHIME_MUSIC", folder.c_str(), 1);
    }
    ~ScopedMusicFolder()
    {
        if (m_old)
            setenv("CORVCHIME_MUSIC", m_old->c_str(), 1);
        else
            unsetenv("CORVCHIME_MUSIC");
    }
    ScopedMusicFolder(const ScopedMusicFolder&) = delete;
    ScopedMusicFolder& operator=(const ScopedMusicFolder&) = delete;

private:
    std::optional<std::string> m_old;
};

class MediaLibraryTests : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        m_music = root() / "host-music";
        std::filesystem::create_directories(m_music);
        m_folder = std::make_unique<ScopedMusicFolder>(m_music);
    }
    void TearDown() override
    {
        m_folder.reset();
        ns::DeviceRoot::unmountAll();
        MainLoopFixture::TearDown();
    }

    void add(const std::string& relativePath, const ToneSpec& spec) { ASSERT_TRUE(fixtures::makeTone(m_music / relativePath, spec)) << relativePath; }

    std::vector<std::string> titles(const std::vector<std::shared_ptr<mp::MediaItem>>& items)
    {
        std::vector<std::string> result;
        for (const auto& item : items)
            result.push_back(item->title().value_or("(none)"));
        return result;
    }

    std::filesystem::path m_music;
    std::unique_ptr<ScopedMusicFolder> m_folder;
};

TEST_F(MediaLibraryTests, AMissingFolderIsAnEmptyLibrary)
{
    ScopedMusicFolder missing(root() / "no-such-folder");
    auto library = MediaLibrary::defaultLibrary();
    EXPECT_EQ(library->hostFolder(), root() / "no-such-folder");
    EXPECT_TRUE(library->items().empty());
}

TEST_F(MediaLibraryTests, FindsAudioFilesBelowTheFolderAndSkipsTheRest)
{
    add("Rock/Band/song.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Song"; }));
    add("tone.m4a", spec([](auto& s) { s.format = AudioFormat::M4A; s.duration = 0.5; s.title = "Tone"; }));
    add("Untitled Take.wav", spec([](auto& s) { s.format = AudioFormat::WAV; s.duration = 0.5; }));
    add(".hidden.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Hidden file"; }));
    add(".Trash/thrown.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Hidden folder"; }));
    add("song.mp3.backup", spec([](auto& s) { s.duration = 0.5; s.title = "Other extension"; }));
    ASSERT_TRUE(fixtures::makeTextFile(m_music / "notes.mp3", "not audio at all"));
    ASSERT_TRUE(fixtures::makeZeroLengthFile(m_music / "empty.m4a"));
    std::filesystem::create_directories(m_music / "Folder.mp3");

    auto items = MediaLibrary::defaultLibrary()->items();
    EXPECT_EQ(titles(items), (std::vector<std::string> { "Song", "Tone", "Untitled Take" }));
}

TEST_F(MediaLibraryTests, ItemsCarryTagsArtworkDurationAndADeviceURL)
{
    add("Album/cover.mp3", spec([](auto& s) { s.duration = 2.0; s.title = "Covered"; s.artist = "Wren"; s.album = "Birds"; s.pictures = 2; }));
    add("plain.m4a", spec([](auto& s) { s.format = AudioFormat::M4A; s.duration = 1.0; }));

    auto items = MediaLibrary::defaultLibrary()->items();
    ASSERT_EQ(items.size(), 2u);
    const auto& covered = items[0];
    EXPECT_EQ(covered->title(), std::optional<std::string>("Covered"));
    EXPECT_EQ(covered->artist(), std::optional<std::string>("Wren"));
    EXPECT_EQ(covered->albumTitle(), std::optional<std::string>("Birds"));
    EXPECT_NEAR(covered->playbackDuration(), 2.0, 0.1);
    EXPECT_EQ(covered->mediaType(), mp::MediaTypeMusic);
    ASSERT_TRUE(covered->artwork());
    EXPECT_EQ(covered->artwork()->bounds(), (cg::Size { 16, 16 })) << "the first picture";
    auto rendered = covered->artwork()->imageWithSize({ 100, 90 });
    ASSERT_TRUE(rendered);
    auto colour = rendered->colorAtPixel(50, 45);
    EXPECT_GT(colour.redComponent(), 0.9);
    EXPECT_LT(colour.blueComponent(), 0.1);

    ASSERT_TRUE(covered->assetURL());
    EXPECT_TRUE(covered->assetURL()->isFileURL());
    EXPECT_EQ(covered->assetURL()->path(), "/var/mobile/Media/iTunes_Control/Music/Album/cover.mp3");
    auto host = ns::DeviceRoot::hostPath(covered->assetURL()->path());
    ASSERT_TRUE(host);
    EXPECT_TRUE(std::filesystem::equivalent(*host, m_music / "Album/cover.mp3"));

    const auto& plain = items[1];
    EXPECT_EQ(plain->title(), std::optional<std::string>("plain"));
    EXPECT_FALSE(plain->artist());
    EXPECT_FALSE(plain->albumTitle());
    EXPECT_FALSE(plain->artwork());
    EXPECT_NEAR(plain->playbackDuration(), 1.0, 0.1);
}

TEST_F(MediaLibraryTests, SortsByTitleThenArtistIgnoringCase)
{
    add("1.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "beta"; s.artist = "Zed"; }));
    add("2.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Alpha"; s.artist = "bob"; }));
    add("3.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "ALPHA"; s.artist = "Abe"; }));
    add("4.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Émile"; s.artist = "Abe"; }));
    add("5.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "éclair"; }));

    auto items = MediaLibrary::defaultLibrary()->items();
    std::vector<std::string> order;
    for (const auto& item : items)
        order.push_back(item->title().value_or("") + "/" + item->artist().value_or(""));
    EXPECT_EQ(order, (std::vector<std::string> { "ALPHA/Abe", "Alpha/bob", "beta/Zed", "éclair/", "Émile/Abe" }));
}

TEST_F(MediaLibraryTests, PersistentIdentifiersAreStableAndDistinct)
{
    add("a.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Same"; }));
    add("Sub/a.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Same"; }));
    auto library = MediaLibrary::defaultLibrary();
    auto first = library->items();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0]->persistentID(), first[1]->persistentID());
    library->rescan();
    auto second = library->items();
    ASSERT_EQ(second.size(), 2u);
    std::set<std::uint64_t> before { first[0]->persistentID(), first[1]->persistentID() };
    std::set<std::uint64_t> after { second[0]->persistentID(), second[1]->persistentID() };
    EXPECT_EQ(before, after);
}

TEST_F(MediaLibraryTests, RescanFindsNewFilesAndAnotherFolderGivesAnotherLibrary)
{
    auto library = MediaLibrary::defaultLibrary();
    EXPECT_TRUE(library->items().empty());
    add("new.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "New"; }));
    EXPECT_TRUE(library->items().empty()) << "the library reads its folder only when asked";
    library->rescan();
    EXPECT_EQ(titles(library->items()), std::vector<std::string> { "New" });
    EXPECT_EQ(MediaLibrary::defaultLibrary(), library);

    auto other = root() / "other-music";
    ASSERT_TRUE(fixtures::makeTone(other / "x.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "Other"; })));
    ScopedMusicFolder switched(other);
    auto otherLibrary = MediaLibrary::defaultLibrary();
    EXPECT_NE(otherLibrary, library);
    EXPECT_EQ(titles(otherLibrary->items()), std::vector<std::string> { "Other" });
    EXPECT_EQ(otherLibrary->items()[0]->assetURL()->path(), "/var/mobile/Media/iTunes_Control/Music/x.mp3");
    EXPECT_TRUE(std::filesystem::equivalent(*ns::DeviceRoot::hostPath("/var/mobile/Media/iTunes_Control/Music/x.mp3"), other / "x.mp3"));
}

TEST_F(MediaLibraryTests, ItemsFilterByMediaType)
{
    add("a.mp3", spec([](auto& s) { s.duration = 0.5; s.title = "A"; }));
    auto library = MediaLibrary::defaultLibrary();
    EXPECT_EQ(library->items(mp::MediaTypeAnyAudio).size(), 1u);
    EXPECT_EQ(library->items(mp::MediaTypeMusic).size(), 1u);
    EXPECT_TRUE(library->items(mp::MediaTypePodcast | mp::MediaTypeAudioBook).empty());
}

TEST(MediaLibraryFolder, MusicFolderComesFromTheEnvironmentElseHome)
{
    ScopedMusicFolder music("/srv/tunes");
    EXPECT_EQ(MediaLibrary::musicFolder(), std::filesystem::path("/srv/tunes"));
    unsetenv("CORVCHIME_MUSIC");
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    EXPECT_EQ(MediaLibrary::musicFolder(), std::filesystem::path(home) / "Music");
}

}
