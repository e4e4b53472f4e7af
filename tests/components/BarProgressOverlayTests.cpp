#include <gtest/gtest.h>

#include "platform/components/BarProgressOverlay.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Touch.h"
#include "uikit/WindowFixture.h"

namespace {

using components::BarProgressOverlay;
using components::BarProgressOverlayMode;

class BarProgressOverlayTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        screen = ui::View::initWithFrame(window->bounds());
        screen->setBackgroundColor(cg::Color::whiteColor());
        window->addSubview(screen);
    }

    // The overlay drawn alone, at one pixel a point.
    cg::ImagePtr draw(const std::shared_ptr<BarProgressOverlay>& overlay)
    {
        overlay->layoutIfNeeded();
        auto context = cg::Context::bitmapContext(overlay->bounds().size);
        overlay->drawHierarchy(*context);
        return context->image();
    }

    std::shared_ptr<ui::View> screen;
};

TEST_F(BarProgressOverlayTest, ShownOnAViewItCoversItAndLeavesItWhenHidden)
{
    auto overlay = BarProgressOverlay::showHUDAddedTo(screen, true);
    EXPECT_EQ(overlay->superview(), screen);
    EXPECT_TRUE(overlay->isShown());
    EXPECT_EQ(overlay->frame(), screen->bounds());
    const int touch = window->beginTouch({ 10, 10 });
    EXPECT_EQ(window->touch(touch)->view(), overlay) << "it takes the touches";
    window->endTouch(touch);

    overlay->hide(false);
    EXPECT_FALSE(overlay->isShown());
    EXPECT_EQ(overlay->superview(), nullptr);

    auto kept = BarProgressOverlay::initWithView(screen);
    screen->addSubview(kept);
    kept->show(false);
    kept->hide(true);
    runFor(kept->animationDuration());
    EXPECT_EQ(kept->superview(), screen) << "an overlay made by hand stays in its view";
    EXPECT_TRUE(kept->isHidden());
}

TEST_F(BarProgressOverlayTest, TheBarFillsFromTheLeftWithTheProgress)
{
    auto overlay = BarProgressOverlay::showHUDAddedTo(screen, false);
    overlay->setLabelText("Downloading MP3...");
    EXPECT_TRUE(overlay->barFrame().isNull()) << "the indeterminate mode spins instead";
    overlay->setMode(BarProgressOverlayMode::DeterminateHorizontalBar);
    overlay->setProgress(0.25f);
    auto image = draw(overlay);
    const cg::Rect bar = overlay->barFrame();
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(bar.size, (cg::Size { BarProgressOverlay::kBarWidth, BarProgressOverlay::kBarHeight }));
    auto brightness = [&](double fraction) { return image->colorAtPoint({ bar.minX() + bar.width() * fraction, bar.midY() }).redComponent(); };
    EXPECT_GT(brightness(0.15), 0.9) << "filled";
    EXPECT_LT(brightness(0.5), 0.5) << "empty";

    overlay->setProgress(2.0f);
    EXPECT_FLOAT_EQ(overlay->progress(), 1.0f);
    image = draw(overlay);
    EXPECT_GT(brightness(0.85), 0.9);
}

TEST_F(BarProgressOverlayTest, TheLabelSitsUnderTheIndicator)
{
    auto overlay = BarProgressOverlay::showHUDAddedTo(screen, false);
    overlay->setLabelText("Downloading MP3...");
    overlay->setMode(BarProgressOverlayMode::DeterminateHorizontalBar);
    overlay->layoutIfNeeded();
    auto label = std::dynamic_pointer_cast<ui::Label>(overlay->subviews().front()->subviews().front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(overlay->labelText(), "Downloading MP3...");
    EXPECT_GT(label->convertRectToView(label->bounds(), overlay).minY(), overlay->barFrame().maxY());
}

}
