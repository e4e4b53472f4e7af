#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/DeviceRoot.h"
#include "platform/mediaplayer/MediaItemCollection.h"
#include "platform/mediaplayer/MediaLibrary.h"
#include "platform/mediaplayer/MediaPickerController.h"
#include "platform/mediaplayer/MediaPickerControllerDelegate.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationItem.h"
#include "support/AudioFixtures.h"
#include "uikit/WindowFixture.h"

namespace {

using mp::MediaPickerController;

class RecordingPickerDelegate : public mp::MediaPickerControllerDelegate {
public:
    void mediaPickerDidPickMediaItems(const std::shared_ptr<MediaPickerController>&,
        const std::shared_ptr<mp::MediaItemCollection>& collection) override
    {
        std::vector<std::string> titles;
        for (const auto& item : collection->items())
            titles.push_back(item->title().value_or("?"));
        picks.push_back(titles);
    }
    void mediaPickerDidCancel(const std::shared_ptr<MediaPickerController>&) override { ++cancellations; }

    std::vector<std::vector<std::string>> picks;
    int cancellations = 0;
};

class MediaPickerControllerTest : public WindowFixture {
protected:
    static constexpr double kTransition = 0.5;

    void SetUp() override
    {
        WindowFixture::SetUp();
        m_music = root() / "host-music";
        std::filesystem::create_directories(m_music);
        setenv("CORVCHIME_MUSIC", m_music.c_str(), 1);
        presenter = ui::ViewController::init();
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        driver = std::make_unique<testing::Driver>(window);
        pickerDelegate = std::make_shared<RecordingPickerDelegate>();
    }

    void TearDown() override
    {
        driver.reset();
        unsetenv("CORVCHIME_MUSIC");
        ns::DeviceRoot::unmountAll();
        WindowFixture::TearDown();
    }

    void addSong(const std::string& fileName, const std::string& title, const std::string& artist)
    {
        fixtures::ToneSpec spec;
        spec.duration = 1.0;
        spec.title = title;
        spec.artist = artist;
        ASSERT_TRUE(fixtures::makeTone(m_music / fileName, spec)) << fileName;
    }

    std::shared_ptr<MediaPickerController> present(unsigned mediaTypes = mp::MediaTypeAnyAudio, bool multiple = false, bool withDelegate = true)
    {
        auto picker = MediaPickerController::initWithMediaTypes(mediaTypes);
        if (withDelegate)
            picker->setDelegate(pickerDelegate);
        picker->setAllowsPickingMultipleItems(multiple);
        picker->setPrompt(std::string("Pick a song"));
        presenter->presentViewController(picker, true);
        driver->advance(kTransition);
        return picker;
    }

    std::shared_ptr<ui::ViewController> presenter;
    std::unique_ptr<testing::Driver> driver;
    std::shared_ptr<RecordingPickerDelegate> pickerDelegate;

private:
    std::filesystem::path m_music;
};

TEST_F(MediaPickerControllerTest, ListsTheLibrarysSongsWithTheirArtistsUnderThePrompt)
{
    addSong("b.mp3", "Bravo", "Band B");
    addSong("a.mp3", "Alpha", "Band A");
    auto picker = present();

    EXPECT_EQ(picker->navigationBar()->topItem()->title(), "Songs");
    EXPECT_EQ(picker->navigationBar()->promptLabel()->text(), "Pick a song");
    EXPECT_TRUE(driver->findByText("Pick a song"));
    auto table = picker->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    const std::vector<std::pair<std::string, std::string>> expected { { "Alpha", "Band A" }, { "Bravo", "Band B" } };
    for (long row = 0; row < 2; ++row) {
        auto cell = table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRowInSection(row, 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), expected[static_cast<std::size_t>(row)].first);
        EXPECT_EQ(cell->detailTextLabel()->text(), expected[static_cast<std::size_t>(row)].second);
        EXPECT_TRUE(driver->isVisible(cell));
    }
    EXPECT_FALSE(driver->findByText("No Songs"));
    EXPECT_TRUE(driver->findButton("Cancel"));
}

TEST_F(MediaPickerControllerTest, OnlyItemsOfTheChosenMediaTypesAreListed)
{
    addSong("a.mp3", "Alpha", "Band A");
    auto picker = present(mp::MediaTypePodcast | mp::MediaTypeAudioBook);
    EXPECT_TRUE(picker->items().empty());
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(driver->findByText("No Songs"));
    EXPECT_FALSE(driver->findByText("Alpha"));
}

TEST_F(MediaPickerControllerTest, APickGoesToTheDelegateOnceAndThePickerWaitsToBeDismissed)
{
    addSong("a.mp3", "Alpha", "Band A");
    addSong("b.mp3", "Bravo", "Band B");
    auto picker = present();

    ASSERT_TRUE(driver->tap("Bravo"));
    driver->advance(kTransition);
    EXPECT_EQ(pickerDelegate->picks, (std::vector<std::vector<std::string>> { { "Bravo" } }));
    EXPECT_EQ(presenter->presentedViewController(), picker) << "the delegate dismisses it";

    ASSERT_TRUE(driver->tap("Alpha"));
    ASSERT_TRUE(driver->tap("Cancel"));
    EXPECT_EQ(pickerDelegate->picks.size(), 1u) << "the picker answers once";
    EXPECT_EQ(pickerDelegate->cancellations, 0);
}

TEST_F(MediaPickerControllerTest, CancelGoesToTheDelegateAndThePickerWaitsToBeDismissed)
{
    addSong("a.mp3", "Alpha", "Band A");
    auto picker = present();
    ASSERT_TRUE(driver->tap("Cancel"));
    driver->advance(kTransition);
    EXPECT_EQ(pickerDelegate->cancellations, 1);
    EXPECT_TRUE(pickerDelegate->picks.empty());
    EXPECT_EQ(presenter->presentedViewController(), picker);
}

TEST_F(MediaPickerControllerTest, WithoutADelegateThePickerDismissesItself)
{
    addSong("a.mp3", "Alpha", "Band A");
    for (const char* action : { "Cancel", "Alpha" }) {
        SCOPED_TRACE(action);
        present(mp::MediaTypeAnyAudio, false, false);
        ASSERT_TRUE(driver->tap(action));
        driver->advance(kTransition);
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
    }
}

TEST_F(MediaPickerControllerTest, MultiplePickingChecksSongsAndDoneHandsThemOverInListOrder)
{
    addSong("a.mp3", "Alpha", "Band A");
    addSong("b.mp3", "Bravo", "Band B");
    addSong("c.mp3", "Charlie", "Band C");
    auto picker = present(mp::MediaTypeAnyAudio, true);
    auto done = picker->navigationBar()->topItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Done");
    EXPECT_FALSE(done->isEnabled()) << "nothing checked yet";

    for (const char* title : { "Charlie", "Alpha", "Bravo", "Alpha" })
        ASSERT_TRUE(driver->tap(title));
    EXPECT_TRUE(pickerDelegate->picks.empty()) << "taps only check and uncheck";
    auto table = picker->tableView();
    std::vector<bool> checked;
    for (long row = 0; row < 3; ++row)
        checked.push_back(table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRowInSection(row, 0))->accessoryType() == ui::TableViewCellAccessoryCheckmark);
    EXPECT_EQ(checked, (std::vector<bool> { false, true, true }));
    EXPECT_TRUE(done->isEnabled());

    ASSERT_TRUE(driver->tap("Done"));
    EXPECT_EQ(pickerDelegate->picks, (std::vector<std::vector<std::string>> { { "Bravo", "Charlie" } }));
    EXPECT_FALSE(done->isEnabled());
}

}
