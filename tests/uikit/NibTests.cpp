/*
 * Tests building a view controller's view from a JSON interface file found in the bundle's
 * Interface folder under the controller's className. The loader makes views of registered classes,
 * sets their properties, and connects outlets, actions and delegates through the bindings each
 * class declares. It logs and skips any name it cannot resolve and falls back to a plain view when
 * the file is not valid JSON. Slider is registered under "Slider" in SetUp, before any file is
 * loaded, so the file can name it. MakerScreen is the file's owner, and the test reads its weak
 * outlets and counters to see what was connected.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/uikit/Button.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Nib.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/ViewController.h"
#include "uikit/WindowFixture.h"

namespace {

// A custom control of the application's kind: its decoding initialiser runs the class's set-up,
// which adds a thumb above the subviews of the file; its "track" outlet is connected afterwards.
class Slider : public ui::Control {
public:
    // initializeWithCoder decodes the file's properties and subviews first, so the track image
    // view is already a subview when setup adds the thumb above it. Outlets are connected only
    // after this returns.
    static std::shared_ptr<Slider> initWithCoder(const ui::Coder& coder)
    {
        std::shared_ptr<Slider> slider(new Slider);
        slider->initializeWithCoder(coder);
        slider->setup();
        return slider;
    }
    void declareBindings(ui::NibBindings& bindings) override
    {
        // The base class's bindings are declared first so its own outlets and actions still
        // resolve.
        Control::declareBindings(bindings);
        bindings.outlet("track", &Slider::setTrack);
    }
    void setTrack(std::shared_ptr<ui::ImageView> track)
    {
        // The thumb exists only once setup has run, so this records whether the outlet arrived
        // after the decoding initialiser.
        trackWasSetAfterSetup = thumb != nullptr;
        this->track = std::move(track);
    }
    void awakeFromNib() override { awoken = true; }

    std::shared_ptr<ui::ImageView> track;
    std::shared_ptr<ui::View> thumb;
    double scale = 0;
    bool trackWasSetAfterSetup = false;
    bool awoken = false;

private:
    Slider() = default;
    void setup()
    {
        thumb = ui::View::initWithFrame({ 0, 0, 20, 40 });
        addSubview(thumb);
    }
};

class MakerScreen : public ui::ViewController, public ui::ScrollViewDelegate {
public:
    static std::shared_ptr<MakerScreen> make(std::filesystem::path bundle)
    {
        return std::shared_ptr<MakerScreen>(new MakerScreen(std::move(bundle)));
    }
    // The loader looks for the interface file under this name, here MakerScreen.json.
    std::string className() const override { return "MakerScreen"; }
    void declareBindings(ui::NibBindings& bindings) override
    {
        ViewController::declareBindings(bindings);
        // The outlet and action names match the strings in the interface file. didPressSaveButton
        // receives the sender, while sliderMoved takes no argument.
        bindings.outlet("slider", &MakerScreen::setSlider)
            .outlet("titleLabel", &MakerScreen::setTitleLabel)
            .outlet("strip", &MakerScreen::setStrip)
            .outlet("contentView", &MakerScreen::setContentView)
            .action("didPressSaveButton", &MakerScreen::didPressSaveButton)
            .action("sliderMoved", &MakerScreen::sliderMoved);
    }
    void viewDidLoad() override
    {
        // Records whether the top-level content view, held only by a weak outlet, is still alive
        // while viewDidLoad runs.
        contentViewAliveInViewDidLoad = !contentView.expired();
    }
    // Every outlet is stored as a weak_ptr, so an object survives only while something else owns
    // it, as subviews are owned by their view.
    void setSlider(const std::weak_ptr<Slider>& value) { slider = value; }
    void setTitleLabel(std::shared_ptr<ui::Label> value) { titleLabel = value; }
    void setStrip(std::shared_ptr<ui::ScrollView> value) { strip = value; }
    void setContentView(std::shared_ptr<ui::View> value) { contentView = value; }
    void didPressSaveButton(const std::shared_ptr<ui::Button>& sender) { pressedBy = sender; }
    void sliderMoved() { ++moves; }

    std::weak_ptr<Slider> slider;
    std::weak_ptr<ui::Label> titleLabel;
    std::weak_ptr<ui::ScrollView> strip;
    std::weak_ptr<ui::View> contentView;
    bool contentViewAliveInViewDidLoad = false;
    std::shared_ptr<ui::Button> pressedBy;
    int moves = 0;

private:
    // With no nib name given, the interface file is found through className inside the given
    // bundle.
    explicit MakerScreen(std::filesystem::path bundle)
        : ViewController(std::nullopt, std::move(bundle))
    {
    }
};

// "owner" as a delegate means the file's owner. "id" names an object that "outlets" entries can
// point to, and "objects" lists top-level objects outside the view tree.
const char* kMakerScreen = R"({
  "view": {
    "frame": [0, 0, 320, 568],
    "backgroundColor": "#202830",
    "autoresizingMask": ["flexibleWidth", "flexibleHeight"],
    "subviews": [
      { "class": "Label", "outlet": "titleLabel", "frame": [20, 30, 280, 21], "text": "Title",
        "font": {"size": 14, "bold": true}, "textColor": "white", "textAlignment": "center" },
      { "class": "ScrollView", "outlet": "strip", "delegate": "owner", "frame": [0, 100, 320, 100],
        "contentSize": [1600, 100], "maximumZoomScale": 5 },
      { "class": "Slider", "outlet": "slider", "frame": [0, 100, 320, 100], "tag": 5,
        "outlets": {"track": "track"}, "actions": {"valueChanged": "sliderMoved"},
        "subviews": [ { "class": "ImageView", "id": "track", "frame": [10, 45, 300, 10], "hidden": true } ] },
      { "class": "Button", "frame": [110, 400, 100, 44], "buttonType": "custom",
        "title": {"normal": "Save", "highlighted": "Saving"}, "titleColor": {"white": 0.9, "alpha": 1},
        "actions": {"touchUpInside": "didPressSaveButton"} },
      { "class": "TextField", "frame": [20, 460, 280, 31], "placeholder": "Title", "borderStyle": "roundedRect",
        "keyboardType": 3, "returnKeyType": "done" }
    ]
  },
  "objects": [
    { "outlet": "contentView", "frame": [0, 0, 320, 1200] }
  ]
})";

class NibTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Registering the class before any load lets the "Slider" entries in the files build a
        // Slider.
        ui::registerViewClass<Slider>("Slider");
        bundle = root() / "Bundle";
        std::filesystem::create_directories(bundle / "Interface");
    }

    void writeInterface(const std::string& name, const std::string& text)
    {
        // The temporary stream flushes and closes at the end of the statement, so the file is
        // complete before a screen loads it.
        std::ofstream(bundle / "Interface" / (name + ".json")) << text;
    }

    std::filesystem::path bundle;
};

TEST_F(NibTest, AScreenIsBuiltFromItsInterfaceFileWithOutletsActionsAndDelegates)
{
    writeInterface("MakerScreen", kMakerScreen);
    auto screen = MakerScreen::make(bundle);
    auto view = screen->view();

    EXPECT_EQ(view->frame(), cg::Rect(0, 0, 320, 568));
    EXPECT_EQ(view->autoresizingMask(), ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    ASSERT_TRUE(view->backgroundColor());
    // "#202830" gives a red component of 0x20 / 255.
    EXPECT_NEAR(view->backgroundColor()->redComponent(), 0x20 / 255.0, 1e-9);
    // The five subviews keep file order, so the indices 3 and 4 used below pick the button and the
    // text field.
    ASSERT_EQ(view->subviews().size(), 5u);

    auto title = screen->titleLabel.lock();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Title");
    EXPECT_EQ(title->font(), cg::Font::boldSystemFontOfSize(14));
    EXPECT_EQ(title->textAlignment(), ui::TextAlignmentCenter);

    auto strip = screen->strip.lock();
    ASSERT_NE(strip, nullptr);
    // The "owner" delegate is the screen itself, seen through its scroll-view delegate base.
    EXPECT_EQ(strip->delegate(), std::static_pointer_cast<ui::ScrollViewDelegate>(screen));
    EXPECT_EQ(strip->contentSize(), (cg::Size { 1600, 100 }));
    EXPECT_EQ(strip->maximumZoomScale(), 5);

    auto slider = screen->slider.lock();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->tag(), 5);
    ASSERT_NE(slider->track, nullptr);
    EXPECT_TRUE(slider->track->isHidden());
    EXPECT_TRUE(slider->trackWasSetAfterSetup) << "own outlets come after the decoding initialiser";
    EXPECT_EQ(slider->subviews(), (std::vector<std::shared_ptr<ui::View>> { slider->track, slider->thumb })) << "set-up adds above the file's subviews";
    EXPECT_TRUE(slider->awoken);
    // The file wired valueChanged to sliderMoved, so sending that event bumps the counter once.
    slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(screen->moves, 1);

    auto button = std::dynamic_pointer_cast<ui::Button>(view->subviews()[3]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(ui::ControlStateHighlighted), "Saving");
    // The view must be in the window for taps. The point (160, 422) is the button's centre: 110 +
    // 50 across, 400 + 22 down.
    window->addSubview(view);
    window->tapAt({ 160, 422 });
    EXPECT_EQ(screen->pressedBy, button) << "the action gets its sender";

    auto field = std::dynamic_pointer_cast<ui::TextField>(view->subviews()[4]);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholder(), "Title");
    EXPECT_EQ(field->borderStyle(), ui::TextBorderStyleRoundedRect);
    EXPECT_EQ(field->keyboardType(), ui::KeyboardTypeURL);
    EXPECT_EQ(field->returnKeyType(), ui::ReturnKeyDone);

    EXPECT_TRUE(screen->contentViewAliveInViewDidLoad) << "top-level objects live through viewDidLoad";
    // After loading, nothing but a weak outlet refers to the top-level content view, so it is
    // gone.
    EXPECT_TRUE(screen->contentView.expired()) << "and go unless kept";
    EXPECT_TRUE(logs().lines().empty()) << "nothing to complain about";
}

TEST_F(NibTest, NamesThatDoNotResolveAreLoggedAndSkipped)
{
    writeInterface("MakerScreen", R"({
      "view": { "subviews": [
        { "class": "NoSuchView", "outlet": "noSuchOutlet", "frame": [1, 2, 3, 4] },
        { "class": "Button", "actions": {"touchUpInside": "noSuchAction", "notAnEvent": "didPressSaveButton"} },
        { "class": "Label", "outlet": "slider", "alpha": "opaque" },
        { "class": "Slider", "outlets": {"track": "missing"} }
      ] }
    })");
    auto screen = MakerScreen::make(bundle);
    auto view = screen->view();
    // Every entry still yields a subview, the loader carrying on past each bad name.
    ASSERT_EQ(view->subviews().size(), 4u);
    EXPECT_EQ(view->subviews()[0]->frame(), cg::Rect(1, 2, 3, 4)) << "a plain view stands in";
    // A Label cannot go into the Slider-typed outlet, so the slider outlet stays empty.
    EXPECT_TRUE(screen->slider.expired()) << "a label can't be the slider";
    // An alpha that is not a number is skipped, leaving the default 1.0.
    EXPECT_EQ(view->subviews()[2]->alpha(), 1.0);
    for (const char* complaint : { "unknown class \"NoSuchView\"", "no outlet \"noSuchOutlet\"", "no action \"noSuchAction\"",
             "can't send \"notAnEvent\"", "outlet \"slider\" can't hold", "\"alpha\" can't be read", "\"missing\", which is not in the file" })
        EXPECT_TRUE(logs().contains(complaint)) << complaint;
}

TEST_F(NibTest, TheControllersClassNameNamesItsFileAndAnInvalidFileFallsBackToAPlainView)
{
    // A file that fails to parse still gives a view, but an empty one, plus a log line naming the
    // file.
    writeInterface("MakerScreen", "{ not json");
    auto screen = MakerScreen::make(bundle);
    auto view = screen->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_TRUE(logs().contains("MakerScreen.json is not valid JSON"));
    EXPECT_EQ(ui::Nib::pathForNibName("MakerScreen", bundle), bundle / "Interface" / "MakerScreen.json");
}

}
