#include <gtest/gtest.h>

#include "platform/components/CircularProgressView.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "uikit/WindowFixture.h"

namespace {

using components::CircularProgressView;

using CircularProgressViewTest = WindowFixture;

// Whether the pixel at a clock position (3 o'clock is 90 degrees) just inside the ring is filled.
bool filledAt(const std::shared_ptr<CircularProgressView>& view, double degrees)
{
    auto context = cg::Context::bitmapContext(view->bounds().size, 2);
    view->drawHierarchy(*context);
    const double radians = degrees * 3.14159265358979 / 180;
    const cg::Rect bounds = view->bounds();
    const double radius = bounds.width() / 2 - 6;
    const cg::Point point { bounds.midX() + radius * std::sin(radians), bounds.midY() - radius * std::cos(radians) };
    return context->image()->colorAtPoint(point).alphaComponent() > 0.5;
}

TEST_F(CircularProgressViewTest, FitsARowAccessoryAtItsOwnSize)
{
    auto view = CircularProgressView::init();
    EXPECT_EQ(view->frame(), (cg::Rect { 0, 0, 30, 30 }));
    EXPECT_FALSE(view->isUserInteractionEnabled()) << "a tap on it goes to its row";
}

TEST_F(CircularProgressViewTest, ProgressIsKeptWithinZeroAndOne)
{
    auto view = CircularProgressView::init();
    struct Case {
        float set;
        float read;
    };
    for (const auto& test : std::vector<Case> { { 0.01f, 0.01f }, { 0.5f, 0.5f }, { -1, 0 }, { 1.2f, 1 }, { 1, 1 } }) {
        view->setProgress(test.set, true);
        EXPECT_FLOAT_EQ(view->progress(), test.read);
    }
    // The ticks of a playing tone: a hundred steps of 0.01 reach the end.
    view->setProgress(0);
    while (view->progress() < 1.0f)
        view->setProgress(view->progress() + 0.01f, true);
    EXPECT_FLOAT_EQ(view->progress(), 1.0f);
}

TEST_F(CircularProgressViewTest, FillsClockwiseFromTheTop)
{
    auto view = CircularProgressView::init();
    view->setProgress(0.3f);
    EXPECT_TRUE(filledAt(view, 45));
    EXPECT_TRUE(filledAt(view, 100));
    EXPECT_FALSE(filledAt(view, 135));
    EXPECT_FALSE(filledAt(view, 270));
    view->setProgress(0.8f);
    EXPECT_TRUE(filledAt(view, 270));
    EXPECT_FALSE(filledAt(view, 300));
    view->setProgress(0);
    EXPECT_FALSE(filledAt(view, 45));
}

}
