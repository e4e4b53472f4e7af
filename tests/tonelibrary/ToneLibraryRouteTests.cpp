/*
 * Drives the whole application from its launch to check the two ways into the tone library: the
 * launch screen's My Tones button, and the same button on the editor, which is reached through a
 * row's More and then Edit. SetUp creates one tone on the host before launch so the library has a
 * row to act on. Each navigation step is followed by advancing the clock by kTransition, so the
 * pushed screen is on top before it is inspected.
 */
#include "Editor/CHMMakerViewController.h"
#include "Media/CHMRingtone.h"
#include "ToneLibrary/CHMToneManagerTableViewController.h"
#include "app/AppFixture.h"
#include "platform/uikit/NavigationItem.h"

namespace {

// The application from its launch: start-up puts the tone library behind its route.
class ToneLibraryRouteTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::M4A;
        spec.duration = 12.0;
        ASSERT_TRUE(fixtures::makeTone(hostPath("/Library/Ringtones/Band - Song.m4r"), spec));
        launch();
        driver->advance(kTransition);
    }

    std::shared_ptr<CHMToneManagerTableViewController> libraryOnTop() const
    {
        return driver->topScreenAs<CHMToneManagerTableViewController>();
    }
};

TEST_F(ToneLibraryRouteTest, TheLaunchScreenAndTheEditorBothOpenTheToneLibrary)
{
    ASSERT_TRUE(driver->tap("My Tones"));
    driver->advance(kTransition);
    auto library = libraryOnTop();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->tableViewStyle(), ui::TableViewStylePlain);
    EXPECT_EQ(library->navigationItem()->title(), "Ringtones");
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    ASSERT_EQ(library->fileList().size(), 1u);
    EXPECT_EQ(library->fileList()[0]->title(), "Band - Song");

    // Edit opens the editor over the library; its tone-list button opens a library of its own.
    ASSERT_TRUE(driver->pressRowButton(library->tableView(), ui::IndexPath::indexPathForRowInSection(0, 0), "More"));
    ASSERT_TRUE(driver->chooseSheetButton("Edit"));
    driver->advance(kTransition);
    ASSERT_TRUE(driver->topScreenAs<CHMMakerViewController>());
    // The editor hides the navigation bar and the library shows it again, so the bar's state is
    // checked on each side of the push.
    EXPECT_TRUE(navigation()->isNavigationBarHidden());
    ASSERT_TRUE(driver->tap("My Tones"));
    driver->advance(kTransition);
    auto second = libraryOnTop();
    ASSERT_TRUE(second);
    EXPECT_NE(second, library);
    // Four entries: the launch screen, the first library, the editor and the second library.
    EXPECT_EQ(driver->navigationStack().size(), 4u);
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
}

}
