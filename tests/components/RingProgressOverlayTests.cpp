#include <gtest/gtest.h>

#include "platform/components/RingProgressOverlay.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "uikit/WindowFixture.h"

namespace {

using components::RingProgressAction;
using components::RingProgressOverlay;
using components::RingProgressView;

class RingProgressOverlayTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        screen = ui::View::initWithFrame({ 0, 20, 320, 548 });
        window->addSubview(screen);
        button = ui::Button::buttonWithType(ui::ButtonTypeSystem);
        button->setFrame({ 110, 250, 100, 44 });
        button->addAction([this](const std::shared_ptr<ns::Object>&) { ++presses; }, ui::ControlEventTouchUpInside);
        screen->addSubview(button);

        auto ring = RingProgressView::init();
        overlay = RingProgressOverlay::initWithProgressView(ring);
        screen->addSubview(overlay);
        overlay->setStatus("Processing");
        runPass();
    }

    std::shared_ptr<ui::View> screen;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<RingProgressOverlay> overlay;
    int presses = 0;
};

TEST_F(RingProgressOverlayTest, StartsHiddenAndLetsTouchesThrough)
{
    EXPECT_FALSE(overlay->isShown());
    EXPECT_TRUE(overlay->isHidden());
    window->tapAt({ 160, 292 });
    EXPECT_EQ(presses, 1);
}

TEST_F(RingProgressOverlayTest, ShownItCoversItsParentAndTakesEveryTouch)
{
    screen->addSubview(ui::View::initWithFrame({ 0, 0, 10, 10 }));
    overlay->show(true);
    runPass();
    EXPECT_TRUE(overlay->isShown());
    EXPECT_EQ(overlay->frame(), screen->bounds());
    EXPECT_EQ(screen->subviews().back(), overlay) << "shown above what was added after it";

    window->tapAt({ 160, 292 });
    EXPECT_EQ(presses, 0) << "the button under the overlay cannot be touched";
    window->tapAt({ 5, 30 });
    EXPECT_EQ(presses, 0);

    screen->setFrame({ 0, 0, 568, 320 });
    EXPECT_EQ(overlay->frame(), screen->bounds()) << "it follows its parent's size";
}

TEST_F(RingProgressOverlayTest, HidingLetsTouchesThroughAtOnceAndHidesAfterTheFade)
{
    overlay->show(false);
    overlay->hide(true);
    EXPECT_FALSE(overlay->isShown());
    window->tapAt({ 160, 292 });
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(overlay->isHidden());
    runFor(overlay->animationDuration());
    EXPECT_TRUE(overlay->isHidden());

    // A show during the fade wins over the hide that started it.
    overlay->show(false);
    overlay->hide(true);
    overlay->show(true);
    runFor(overlay->animationDuration());
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_TRUE(overlay->isShown());
}

TEST_F(RingProgressOverlayTest, StateIsReadableAndTheRingShowsIt)
{
    EXPECT_EQ(overlay->animationDuration(), 0.3);
    EXPECT_EQ(overlay->status(), "Processing");
    overlay->setProgress(0.75f, true);
    EXPECT_FLOAT_EQ(overlay->progress(), 0.75f);
    EXPECT_FLOAT_EQ(overlay->progressView()->progress(), 0.75f);
    overlay->setProgress(1.5f, false);
    EXPECT_FLOAT_EQ(overlay->progress(), 1.0f);

    overlay->performAction(RingProgressAction::Success, true);
    EXPECT_EQ(overlay->action(), RingProgressAction::Success);
    overlay->performAction(RingProgressAction::None, false);
    EXPECT_EQ(overlay->action(), RingProgressAction::None);
}

TEST_F(RingProgressOverlayTest, TheRingKeepsItsSizeCentredAboveTheStatus)
{
    overlay->progressView()->setFrame({ 0, 0, 60, 60 });
    overlay->show(false);
    runPass();
    auto ring = overlay->progressView();
    const cg::Rect ringFrame = ring->convertRectToView(ring->bounds(), screen);
    EXPECT_EQ(ringFrame.size, (cg::Size { 60, 60 }));
    EXPECT_NEAR(ringFrame.midX(), screen->bounds().midX(), 0.5);
    auto status = std::dynamic_pointer_cast<ui::Label>(ring->superview()->subviews().back());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Processing");
    EXPECT_GT(status->convertRectToView(status->bounds(), screen).minY(), ringFrame.maxY());
}

TEST_F(RingProgressOverlayTest, TheSuccessTickIsDrawnInTheRing)
{
    auto ring = RingProgressView::init();
    auto draw = [&] {
        auto context = cg::Context::bitmapContext({ 60, 60 }, 2);
        ring->drawHierarchy(*context);
        return context->image();
    };
    // The tick's corner lies low and left of the ring's centre.
    const cg::Point tickCorner { 27, 39 };
    EXPECT_LT(draw()->colorAtPoint(tickCorner).alphaComponent(), 0.1);
    ring->setAction(RingProgressAction::Success);
    EXPECT_GT(draw()->colorAtPoint(tickCorner).alphaComponent(), 0.5);
}

}
