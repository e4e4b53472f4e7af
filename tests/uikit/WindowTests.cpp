/*
 * Renders the window to an image and checks it by sampling regions. The regions cover backgrounds
 * with alpha, hiding, corner radius and clipping; image views in three content modes and a
 * stretchable image with a left cap; and controls whose text and images must leave visible pixels.
 * shareNear turns a region into a fraction of matching samples, so each check is a threshold on
 * that fraction. One test instead checks that an overlay view stays the last subview and the
 * hit-test target while a controller is presented.
 */
#include <gtest/gtest.h>

#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/ViewController.h"
#include "uikit/RecordingController.h"
#include "uikit/WindowFixture.h"

namespace {

class WindowTest : public WindowFixture {
protected:
    // The share of half-point samples in a rectangle whose colour is near `color`.
    static double shareNear(const cg::Image& image, cg::Rect rect, cg::Color color, double tolerance = 0.1)
    {
        int near = 0;
        int all = 0;
        for (double y = rect.minY() + 0.25; y < rect.maxY(); y += 0.5)
            for (double x = rect.minX() + 0.25; x < rect.maxX(); x += 0.5) {
                auto c = image.colorAtPoint({ x, y });
                ++all;
                near += std::abs(c.redComponent() - color.redComponent()) < tolerance
                    && std::abs(c.greenComponent() - color.greenComponent()) < tolerance
                    && std::abs(c.blueComponent() - color.blueComponent()) < tolerance;
            }
        return all ? double(near) / all : 0;
    }

    // Every pixel gets the colour's premultiplied ARGB32 value, the pixel format that
    // imageWithPixels is given here.
    static cg::ImagePtr solidImage(int width, int height, cg::Color color)
    {
        return cg::Image::imageWithPixels(width, height, std::vector<std::uint32_t>(width * height, color.premultipliedARGB32()));
    }
};

// overflowing covers window (70, 90)..(170, 190), but red ends at x 120 and y 140, so only (70,
// 90, 50, 50) shows blue. Black at alpha 0.5 over white reads as grey 0.5, checked with tolerance
// 0.02. A 5 x 5 square at the corner of a radius-30 view lies outside the arc.
TEST_F(WindowTest, ASnapshotDrawsTheWholeTreeWithAlphaHiddenCornersAndClipping)
{
    window->setBackgroundColor(cg::Color::whiteColor());
    auto red = ui::View::initWithFrame({ 20, 40, 100, 100 });
    red->setBackgroundColor(cg::Color::redColor());
    red->setClipsToBounds(true);
    auto overflowing = ui::View::initWithFrame({ 50, 50, 100, 100 }); // runs past red's edges: cut there
    overflowing->setBackgroundColor(cg::Color::blueColor());
    red->addSubview(overflowing);
    auto faded = ui::View::initWithFrame({ 200, 40, 100, 100 });
    faded->setBackgroundColor(cg::Color::blackColor());
    faded->setAlpha(0.5);
    auto hidden = ui::View::initWithFrame({ 200, 200, 100, 100 });
    hidden->setBackgroundColor(cg::Color::blackColor());
    hidden->setHidden(true);
    auto rounded = ui::View::initWithFrame({ 20, 200, 100, 100 });
    rounded->setBackgroundColor(cg::Color::greenColor());
    rounded->setCornerRadius(30);
    for (auto& view : { red, faded, hidden, rounded })
        window->addSubview(view);

    auto image = window->snapshot(1.0);
    ASSERT_NE(image, nullptr);
    EXPECT_GT(shareNear(*image, { 20, 40, 30, 100 }, cg::Color::redColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 70, 90, 50, 50 }, cg::Color::blueColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 121, 90, 40, 60 }, cg::Color::whiteColor()), 0.99) << "clipped to red's bounds";
    EXPECT_GT(shareNear(*image, { 200, 40, 100, 100 }, cg::Color::white(0.5), 0.02), 0.99);
    EXPECT_GT(shareNear(*image, { 200, 200, 100, 100 }, cg::Color::whiteColor()), 0.99) << "hidden";
    EXPECT_GT(shareNear(*image, { 20, 200, 5, 5 }, cg::Color::whiteColor()), 0.99) << "a rounded corner";
    EXPECT_GT(shareNear(*image, { 45, 225, 50, 50 }, cg::Color::greenColor()), 0.99);
}

// Centre mode puts the 20 x 10 image at (40, 85) in the view, whose centre is (50, 90), leaving
// white left of x 38. The default mode fills all 100 x 100. Aspect fit scales to 100 x 50, 25
// points down, so y 40..64 stays white. The 4-point red cap survives stretching, and x 4..6 is
// skipped as the border.
TEST_F(WindowTest, ImagesAreDrawnByContentModeAndStretchableOnesKeepTheirCaps)
{
    window->setBackgroundColor(cg::Color::whiteColor());
    auto blue = solidImage(20, 10, cg::Color::blueColor());
    auto centered = ui::ImageView::initWithFrame({ 0, 40, 100, 100 });
    centered->setImage(blue);
    centered->setContentMode(ui::ViewContentModeCenter);
    auto filled = ui::ImageView::initWithFrame({ 100, 40, 100, 100 });
    filled->setImage(blue);
    auto fitted = ui::ImageView::initWithFrame({ 200, 40, 100, 100 });
    fitted->setImage(blue);
    fitted->setContentMode(ui::ViewContentModeScaleAspectFit);

    // A 10 x 10 picture: a red cap column at the left, green elsewhere; stretched to 100 wide the
    // cap stays 4 points.
    std::vector<std::uint32_t> pixels(100, cg::Color::greenColor().premultipliedARGB32());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y * 10 + x] = cg::Color::redColor().premultipliedARGB32();
    auto capped = cg::Image::imageWithPixels(10, 10, pixels)->stretchableImageWithLeftCapWidth(4, 0);
    auto stretched = ui::ImageView::initWithFrame({ 0, 200, 100, 20 });
    stretched->setImage(capped);
    for (auto& view : { centered, filled, fitted, stretched })
        window->addSubview(view);

    auto image = window->snapshot(1.0);
    EXPECT_GT(shareNear(*image, { 40, 85, 20, 10 }, cg::Color::blueColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 0, 40, 38, 100 }, cg::Color::whiteColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 100, 40, 100, 100 }, cg::Color::blueColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 200, 65, 100, 50 }, cg::Color::blueColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 200, 40, 100, 24 }, cg::Color::whiteColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 0, 200, 4, 20 }, cg::Color::redColor()), 0.99);
    EXPECT_GT(shareNear(*image, { 6, 200, 94, 20 }, cg::Color::greenColor()), 0.99);
}

// The overlay stays the last subview after a presentation and a later addSubview, so it takes the
// touch at (10, 10). The sheet still counts as the topmost controller.
TEST_F(WindowTest, OverlaysStayAboveThePresentedScreens)
{
    auto home = RecordingController::make(events, "home");
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    runPass();
    auto overlay = ui::View::initWithFrame(window->bounds());
    window->addOverlayView(overlay);
    auto sheet = RecordingController::make(events, "sheet");
    home->presentViewController(sheet, false);
    runPass();
    auto plain = ui::View::init();
    window->addSubview(plain);
    EXPECT_EQ(window->subviews().back(), overlay);
    EXPECT_EQ(window->hitTest({ 10, 10 }, nullptr), overlay);
    EXPECT_EQ(window->topmostViewController(), sheet);
}

TEST_F(WindowTest, ControlsDrawLegibly)
{
    window->setBackgroundColor(cg::Color::white(0.93));
    auto title = ui::Label::initWithFrame({ 20, 30, 280, 30 });
    title->setText("Make a ringtone");
    title->setFont(cg::Font::boldSystemFontOfSize(22));
    title->setTextAlignment(ui::TextAlignmentCenter);
    auto wrapped = ui::Label::initWithFrame({ 20, 70, 280, 60 });
    wrapped->setText("A long text that has to wrap onto a second line and then is cut at the end of the label");
    wrapped->setNumberOfLines(2);
    wrapped->setFont(cg::Font::systemFontOfSize(14));
    auto save = ui::Button::buttonWithType(ui::ButtonTypeSystem);
    save->setFrame({ 20, 140, 130, 44 });
    save->setTitle("Save", ui::ControlStateNormal);
    save->setImage(solidImage(16, 16, cg::Color::orangeColor()), ui::ControlStateNormal);
    auto cancel = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    cancel->setFrame({ 170, 140, 130, 44 });
    cancel->setBackgroundColor(cg::Color::darkGrayColor());
    cancel->setCornerRadius(8);
    cancel->setTitle("Cancel", ui::ControlStateNormal);
    auto address = ui::TextField::initWithFrame({ 20, 200, 280, 31 });
    address->setBorderStyle(ui::TextBorderStyleRoundedRect);
    address->setPlaceholder("Enter Url");
    auto secret = ui::TextField::initWithFrame({ 20, 240, 280, 31 });
    secret->setBorderStyle(ui::TextBorderStyleRoundedRect);
    secret->setSecureTextEntry(true);
    secret->setText("secret");
    secret->setClearButtonMode(ui::TextFieldViewModeAlways);
    auto spinner = ui::ActivityIndicatorView::initWithActivityIndicatorStyle(ui::ActivityIndicatorViewStyleGray);
    spinner->setCenter({ 160, 310 });
    spinner->startAnimating();
    for (std::shared_ptr<ui::View> view : std::initializer_list<std::shared_ptr<ui::View>> { title, wrapped, save, cancel, address, secret, spinner })
        window->addSubview(view);

    // The snapshot is also written as controls.png under the fixture's root() for viewing. The
    // checks below only test that enough pixels differ from the background.
    auto image = window->snapshot();
    ASSERT_TRUE(image->writePNG(root() / "controls.png"));
    // Text shows where it should: dark pixels in the title and the placeholder's grey, white
    // dots in the secure field, the spinner's spokes.
    EXPECT_GT(1.0 - shareNear(*image, { 40, 33, 240, 24 }, cg::Color::white(0.93)), 0.1);
    EXPECT_GT(1.0 - shareNear(*image, { 28, 205, 80, 21 }, cg::Color::whiteColor()), 0.05);
    EXPECT_GT(1.0 - shareNear(*image, { 28, 245, 60, 21 }, cg::Color::whiteColor()), 0.05);
    EXPECT_GT(1.0 - shareNear(*image, { 150, 300, 20, 20 }, cg::Color::white(0.93)), 0.1);
    // The image view's rectangle is converted with nullptr, which gives window coordinates, so the
    // samples land where the orange image was drawn.
    EXPECT_GT(shareNear(*image, save->imageView()->convertRectToView(save->imageView()->bounds(), nullptr), cg::Color::orangeColor()), 0.9);
    EXPECT_TRUE(spinner->isAnimating());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden()) << "hidden when stopped";
}

}
