/*
 * Tests a UI test driver against a small ringtone list, a navigation stack, overlays, a text field
 * and a rotating screen, each acting as a user would. ToneList is a table controller that also
 * serves as delegate for its own swipe cells, its action sheet and its rename alert. It appends
 * each user action to events and remembers the swiped row in chosen, so the tests can check
 * outcomes. DriverTest puts a fresh ToneList at the root of a navigation controller in the key
 * window and settles before each test. Then the driver's swipes, taps, sheet and alert choices,
 * typing, rotation and snapshots are checked against what the screen and the log show.
 */
#include <gtest/gtest.h>

#include "platform/components/RingProgressOverlay.h"
#include "platform/components/SwipeMoreTableViewCell.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/TableViewController.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::IndexPath;

// Builds a path into section 0, the only section the list has; for example, row(2) is the third
// row.
IndexPath row(long index)
{
    return IndexPath::indexPathForRowInSection(index, 0);
}

// A square of one colour, as a tone's artwork.
cg::ImagePtr artwork(const cg::Color& color)
{
    // A 48 by 48 point bitmap at scale 2, so the image is 96 pixels square, filled with a rounded
    // square of corner radius 6.
    auto context = cg::Context::bitmapContext({ 48, 48 }, 2);
    context->setFillColor(color);
    context->fillRoundedRect({ 0, 0, 48, 48 }, 6);
    return context->image();
}

// A list of tones: subtitle cells that offer "More" beside "Delete", a rename alert in the
// login-and-password style, and a record of what the user did.
class ToneList : public ui::TableViewController,
                 public components::SwipeMoreTableViewCellDelegate,
                 public ui::AlertViewDelegate,
                 public ui::ActionSheetDelegate {
public:
    // The constructor is private, so make is the only way to get a ToneList, and it returns one
    // already held by a shared_ptr for the sharedAs calls that follow.
    static std::shared_ptr<ToneList> make()
    {
        auto list = std::shared_ptr<ToneList>(new ToneList);
        list->setTitle("Ringtones");
        return list;
    }

    // One row per entry in tones, so a change to tones shows only after the table reloads or is
    // told of it.
    long tableViewNumberOfRowsInSection(const std::shared_ptr<ui::TableView>&, long) override { return static_cast<long>(tones.size()); }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<ui::TableView>& table, const IndexPath& indexPath) override
    {
        // The cast gives null both when no cell can be reused and when the reused cell is of
        // another type; either way a new cell is made below.
        auto cell = std::dynamic_pointer_cast<components::SwipeMoreTableViewCell>(table->dequeueReusableCellWithIdentifier("Cell"));
        if (!cell) {
            // The delegate is set only on a new cell; a reused cell keeps the one it was given
            // here.
            cell = components::SwipeMoreTableViewCell::initWithStyle(ui::TableViewCellStyleSubtitle, "Cell");
            cell->setDelegate(sharedAs<ToneList>());
        }
        // Each entry is a title and its length as text, so "Chime" with "3.20" shows as "3.20 s"
        // under the title.
        const auto& [title, seconds] = tones[indexPath.row()];
        cell->textLabel()->setText(title);
        cell->detailTextLabel()->setText(fmt::format("{} s", seconds));
        // Odd rows get an orange square and even rows a blue one: row 0 is blue and row 1 orange.
        cell->imageView()->setImage(artwork(indexPath.row() % 2 ? cg::Color::rgba(0.9, 0.4, 0.1) : cg::Color::rgba(0.2, 0.5, 0.9)));
        cell->setAccessoryType(ui::TableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
    double tableViewHeightForRowAtIndexPath(const std::shared_ptr<ui::TableView>&, const IndexPath&) override { return 65; }
    bool tableViewCanEditRowAtIndexPath(const std::shared_ptr<ui::TableView>&, const IndexPath&) override { return true; }
    // The editing style is ignored, since deleting is the only edit the list offers.
    void tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<ui::TableView>& table, ui::TableViewCellEditingStyle,
        const IndexPath& indexPath) override
    {
        // The name is logged before the erase, which would move the next tone into this index.
        events.push_back("deleted " + tones[indexPath.row()].first);
        // The model shrinks before the table is told, so the row count it reads back (for example
        // 4 down to 3) matches the rows it removes.
        tones.erase(tones.begin() + indexPath.row());
        table->deleteRowsAtIndexPaths({ indexPath }, ui::TableViewRowAnimationFade);
    }
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<ui::TableView>& table, const IndexPath& indexPath) override
    {
        // Deselects with animation, so the row does not stay highlighted; the tap is then logged
        // as a play.
        table->deselectRowAtIndexPath(indexPath, true);
        events.push_back("played " + tones[indexPath.row()].first);
    }
    std::optional<std::string> tableViewTitleForSwipeAccessoryButtonForRowAtIndexPath(const std::shared_ptr<ui::TableView>&, const IndexPath&) override
    {
        return "More";
    }
    // The sheet's callback gets only a button index, so the swiped row is saved in chosen for the
    // rename that may follow.
    void tableViewSwipeAccessoryButtonPushedForRowAtIndexPath(const std::shared_ptr<ui::TableView>&, const IndexPath& indexPath) override
    {
        chosen = indexPath.row();
        // No title, "Cancel" as the cancel button, no destructive button, then Edit, Rename and
        // Share; the list is the sheet's delegate.
        ui::ActionSheet::initWithTitle("", sharedAs<ToneList>(), "Cancel", std::nullopt, { "Edit", "Rename", "Share" })->showInView(view());
    }
    void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<ui::ActionSheet>& sheet, long index) override
    {
        // A button index without a title logs "sheet without a button"; dismissing the sheet
        // through its cancel index logs "sheet Cancel".
        auto title = sheet->buttonTitleAtIndex(index);
        events.push_back(fmt::format("sheet {}", title.value_or("without a button")));
        // Only Rename goes on, opening the alert for the row saved when More was pressed.
        if (title == "Rename")
            showRenameAlert(chosen);
    }
    void showRenameAlert(long row)
    {
        auto alert = ui::AlertView::initWithTitle("Enter title & artist", "", sharedAs<ToneList>(), "Cancel", { "Save" });
        // This style gives the alert two text fields, the second of them secure by default.
        alert->setAlertViewStyle(ui::AlertViewStyleLoginAndPasswordInput);
        // The secure entry is switched off so the artist shows as typed.
        alert->textFieldAtIndex(1)->setSecureTextEntry(false);
        alert->textFieldAtIndex(0)->setPlaceholder("Title");
        alert->textFieldAtIndex(1)->setPlaceholder("Artist");
        // Only the title field is filled in, with the tone's whole name; the artist field starts
        // empty.
        alert->textFieldAtIndex(0)->setText(tones[row].first);
        alert->show();
    }
    void alertViewClickedButtonAtIndex(const std::shared_ptr<ui::AlertView>& alert, long index) override
    {
        // Cancel logs nothing; Save logs artist then title, so "Hello?" and "Rock/Pop" typed in
        // fields 0 and 1 log "renamed Rock/Pop - Hello?".
        if (alert->buttonTitleAtIndex(index) == "Save")
            events.push_back(fmt::format("renamed {} - {}", alert->textFieldAtIndex(1)->text(), alert->textFieldAtIndex(0)->text()));
    }

    // Each pair is a title and its seconds as text; tests add to it directly and then reload the
    // table.
    std::vector<std::pair<std::string, std::string>> tones {
        { "Band - Song", "12.50" },
        { "Chime", "3.20" },
        { "Morning Bells", "28.00" },
        { "Solo", "7.75" },
    };
    std::vector<std::string> events;
    // -1 until More is pressed on a row.
    long chosen = -1;

private:
    ToneList()
        : TableViewController(ui::TableViewStylePlain)
    {
    }
};

class DriverTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        list = ToneList::make();
        navigation = ui::NavigationController::initWithRootViewController(list);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Settling lets the window's first layout and any pending work finish, so every test
        // starts from a still screen.
        driver.settle();
    }

    std::shared_ptr<ui::TableView> table() { return list->tableView(); }

    testing::Driver driver;
    std::shared_ptr<ToneList> list;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(DriverTest, FillsBothFieldsOfALoginStyleAlertAndChoosesItsButton)
{
    // Row 0 is "Band - Song", so the rename alert that follows opens with that name in field 0.
    ASSERT_TRUE(driver.pressRowButton(table(), row(0), "More"));
    ASSERT_TRUE(driver.chooseSheetButton("Rename"));
    auto alert = driver.visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "Band - Song");

    EXPECT_TRUE(driver.fillAlertField(0, "Hello?"));
    EXPECT_TRUE(driver.fillAlertField(1, "Rock/Pop"));
    // Field 1 was filled last, and it is still the one being edited.
    EXPECT_TRUE(alert->textFieldAtIndex(1)->isEditing()) << "the driver typed where a user would have tapped";
    EXPECT_TRUE(driver.chooseAlertButton("Save"));

    EXPECT_EQ(list->events, (std::vector<std::string> { "sheet Rename", "renamed Rock/Pop - Hello?" }));
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    // With the alert gone the choice fails, and the log below records why.
    EXPECT_FALSE(driver.chooseAlertButton("Save")) << "no alert is left to choose from";
    EXPECT_TRUE(driver.logContains("no alert shows to choose \"Save\""));
}

TEST_F(DriverTest, DismissesASheetWithoutAButton)
{
    ASSERT_TRUE(driver.pressRowButton(table(), row(2), "More"));
    ASSERT_NE(driver.visibleSheet(), nullptr);
    EXPECT_EQ(list->chosen, 2);
    // The sheet is dismissed through its cancel index, so the delegate sees the title "Cancel".
    EXPECT_TRUE(driver.dismissSheet());
    EXPECT_EQ(driver.visibleSheet(), nullptr);
    EXPECT_EQ(list->events, (std::vector<std::string> { "sheet Cancel" })) << "dismissed with the cancel button's index";
    // The sheet is closed, so none of its buttons can be chosen.
    EXPECT_FALSE(driver.chooseSheetButton("Edit"));
}

TEST_F(DriverTest, SwipesARowAndPressesDelete)
{
    // Swiping shows the row's buttons; the table then reports row 1 as the swiped row.
    ASSERT_TRUE(driver.swipeRow(table(), row(1)));
    EXPECT_EQ(table()->indexPathForSwipedRow(), row(1));
    EXPECT_TRUE(driver.pressRowButton(table(), row(1), "Delete"));
    // The fade runs on the manual clock, so time is moved past it before the cell's text is looked
    // up.
    driver.advance(ui::TableView::kRowAnimationDuration);
    EXPECT_EQ(list->events, (std::vector<std::string> { "deleted Chime" }));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(driver.findByText("Chime"), nullptr);
    EXPECT_FALSE(driver.pressRowButton(table(), row(0), "Archive"));
    // The log prints the index path with its length and its section and row.
    EXPECT_TRUE(driver.logContains("row {length = 2, path = 0 - 0} has no button \"Archive\""));
}

TEST_F(DriverTest, TapsRowsOffScreenAfterScrollingThemIn)
{
    // Four tones plus twenty makes 24 rows, so "Tone 19" is row 23 (4 + 19), below the 568-point
    // screen at 65 points a row.
    for (int i = 0; i < 20; ++i)
        list->tones.emplace_back(fmt::format("Tone {}", i), "1.00");
    // Without a reload the table would still report the first four rows.
    table()->reloadData();
    EXPECT_EQ(driver.findByText("Tone 19"), nullptr) << "off screen";
    EXPECT_TRUE(driver.tapRow(table(), row(23)));
    EXPECT_EQ(list->events, (std::vector<std::string> { "played Tone 19" }));
    EXPECT_NE(driver.findByText("Tone 19"), nullptr);
    // Row 23 was scrolled into view by the previous tap, so "Tone 18" is now on screen and can be
    // found by its text.
    EXPECT_TRUE(driver.tap("Tone 18"));
    EXPECT_EQ(list->events.back(), "played Tone 18");
}

TEST_F(DriverTest, ATapDoesNotReachWhatIsCoveredOrHidden)
{
    auto other = ui::ViewController::init();
    int presses = 0;
    auto go = ui::Button::buttonWithType(ui::ButtonTypeSystem);
    go->setTitle("Go", ui::ControlStateNormal);
    go->setFrame({ 110, 200, 100, 44 });
    go->addAction([&](const std::shared_ptr<ns::Object>&) { ++presses; }, ui::ControlEventTouchUpInside);
    other->view()->addSubview(go);
    // The overlay is added after the button, so it lies above it when shown.
    auto hud = components::RingProgressOverlay::initWithProgressView(components::RingProgressView::init());
    other->view()->addSubview(hud);
    navigation->pushViewController(other, true);
    // The push is animated, so the clock is moved past the transition before anything is tapped.
    driver.advance(ui::kNavigationTransitionDuration);

    EXPECT_TRUE(driver.tap("Go"));
    EXPECT_EQ(presses, 1);
    hud->show(true);
    // The driver counts a tap only when the view it targets is the one that would receive the
    // touch.
    EXPECT_FALSE(driver.tap(go)) << "the overlay covers the button";
    EXPECT_EQ(presses, 1);
    hud->hide(true);
    EXPECT_TRUE(driver.tap(go));
    EXPECT_EQ(presses, 2);

    go->setHidden(true);
    EXPECT_FALSE(driver.tap(go)) << "the screen behind a hidden button takes the tap, not the button";
    EXPECT_EQ(presses, 2);
    // A hidden button is not found by its title.
    EXPECT_EQ(driver.findButton("Go"), nullptr);
    EXPECT_FALSE(driver.tap("Go"));
    EXPECT_TRUE(driver.logContains("nothing on screen shows \"Go\""));
}

TEST_F(DriverTest, ReadsTheScreensOnTopAndWhatIsPresented)
{
    EXPECT_EQ(driver.topScreen(), list);
    auto pushed = ui::ViewController::init();
    navigation->pushViewController(pushed, true);
    driver.advance(ui::kNavigationTransitionDuration);
    EXPECT_EQ(driver.topScreen(), pushed);
    EXPECT_EQ(driver.navigationStack(), (std::vector<std::shared_ptr<ui::ViewController>> { list, pushed }));
    EXPECT_EQ(driver.presentedScreen(), nullptr);

    auto modal = ui::NavigationController::initWithRootViewController(ui::ViewController::init());
    // The presented navigation controller covers the stack; the top screen then becomes its root
    // rather than the pushed screen.
    pushed->presentViewController(modal, true);
    driver.advance(ui::kModalTransitionDuration);
    EXPECT_EQ(driver.presentedScreen(), modal);
    EXPECT_EQ(driver.topScreen(), modal->topViewController());
    EXPECT_FALSE(driver.tap("Back")) << "the stack under the presented screen cannot be reached";
}

TEST_F(DriverTest, TypesIntoAFieldAndPressesReturn)
{
    class ReturnWatcher : public ns::Object, public ui::TextFieldDelegate {
    public:
        bool textFieldShouldReturn(const std::shared_ptr<ui::TextField>& field) override
        {
            returned = field->text();
            return true;
        }
        std::string returned;
    };
    auto watcher = std::make_shared<ReturnWatcher>();
    auto field = ui::TextField::initWithFrame({ 20, 100, 280, 31 });
    field->setDelegate(watcher);
    auto screen = ui::ViewController::init();
    screen->view()->addSubview(field);
    navigation->pushViewController(screen, false);
    driver.settle();

    // Nothing is being edited yet, so there is no field for the return key to act on.
    EXPECT_FALSE(driver.pressReturn()) << "nothing is being edited yet";
    // typeText puts the field into editing first; type then adds to whichever field is being
    // edited, giving "example.com".
    EXPECT_TRUE(driver.typeText(field, "example"));
    EXPECT_TRUE(driver.type(".com"));
    EXPECT_TRUE(driver.pressReturn());
    EXPECT_EQ(watcher->returned, "example.com");
    // fillText replaces the field's text rather than adding to it.
    EXPECT_TRUE(driver.fillText(field, "other.org"));
    EXPECT_EQ(field->text(), "other.org");
}

TEST_F(DriverTest, TurnsTheDeviceWhenTheScreenAllowsIt)
{
    class Turning : public ui::ViewController {
    public:
        static std::shared_ptr<Turning> make() { return std::shared_ptr<Turning>(new Turning); }
        bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) const override { return true; }
    };
    // The list does not allow turning, so the window keeps its upright 320 by 568 points.
    EXPECT_FALSE(driver.rotate(ui::InterfaceOrientationLandscapeLeft)) << "the list stays upright";
    EXPECT_EQ(window->bounds().size, (cg::Size { 320, 568 }));

    auto turning = ui::NavigationController::initWithRootViewController(Turning::make());
    window->setRootViewController(turning);
    // Settling lets the new root take over before the rotation is asked for.
    driver.settle();
    EXPECT_TRUE(driver.rotate(ui::InterfaceOrientationLandscapeLeft));
    EXPECT_EQ(window->bounds().size, (cg::Size { 568, 320 }));
}

TEST_F(DriverTest, SnapshotShowsTheBarTheRowsAndTheAlertOverThem)
{
    list->showRenameAlert(0);
    driver.settle();
    const auto path = std::filesystem::path(::testing::TempDir()) / "corvchime-driver-snapshot.png";
    // The file is removed first, so a file left from an earlier run cannot make the checks below
    // pass.
    std::filesystem::remove(path);
    ASSERT_TRUE(driver.snapshot(path));

    auto image = cg::Image::imageWithContentsOfFile(path);
    ASSERT_NE(image, nullptr);
    // 320 by 568 points at two pixels a point gives 640 by 1136 pixels.
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 1136);
    auto alert = driver.visibleAlert();
    ASSERT_NE(alert, nullptr);
    auto panel = alert->subviews().front();
    // The panel's bounds are turned into window coordinates, the same space the snapshot uses.
    const cg::Rect panelFrame = panel->convertRectToView(panel->bounds(), nullptr);
    // The file holds two pixels a point.
    auto colorAt = [&](cg::Point point) { return image->colorAtPixel(static_cast<int>(point.x * 2), static_cast<int>(point.y * 2)); };
    // 4 points right of and 12 down from the panel's corner, a spot inside the panel away from its
    // edge.
    const cg::Color inPanel = colorAt({ panelFrame.minX() + 4, panelFrame.minY() + 12 });
    // The point (300, 200) lies over the rows, under the alert's dimming but outside its panel.
    const cg::Color dimmedRow = colorAt({ 300, 200 });
    EXPECT_GT(inPanel.redComponent(), 0.9) << "the panel is light";
    EXPECT_LT(dimmedRow.redComponent(), 0.7) << "the screen under the alert is dimmed";
    EXPECT_GT(dimmedRow.redComponent(), 0.4) << "but still shows through";
    for (const auto& text : { "Ringtones", "Band - Song", "12.50 s", "Enter title & artist", "Save", "Cancel" })
        EXPECT_NE(driver.findByText(text), nullptr) << text;
}

}
