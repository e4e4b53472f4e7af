#include <gtest/gtest.h>

#include "platform/components/AddressBarView.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/Button.h"
#include "uikit/WindowFixture.h"

namespace {

using components::AddressBarView;

class AddressBarViewTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->makeKeyAndVisible();
        header = ui::View::initWithFrame({ 0, 20, 320, 44 });
        window->addSubview(header);
        bar = AddressBarView::initWithFrame({ 32, 6, 220, 31 });
        bar->setPlaceholder("Enter Url");
        header->addSubview(bar);
        runPass();
    }

    cg::Point reloadCentre() const
    {
        auto button = bar->reloadButton();
        return button->convertRectToView(button->bounds(), nullptr).center();
    }

    std::shared_ptr<ui::View> header;
    std::shared_ptr<AddressBarView> bar;
};

TEST_F(AddressBarViewTest, TheReloadButtonSitsAtTheRightEndAndReloads)
{
    int reloads = 0;
    int targetCalls = 0;
    bar->setOnReload([&] { ++reloads; });
    bar->reloadButton()->addAction([&](const std::shared_ptr<ns::Object>&) { ++targetCalls; }, ui::ControlEventTouchUpInside);

    EXPECT_EQ(bar->rightView(), bar->reloadButton());
    const cg::Point centre = reloadCentre();
    const cg::Rect field = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_GT(centre.x, field.maxX() - AddressBarView::kReloadButtonSize);
    EXPECT_LT(centre.x, field.maxX());

    window->tapAt(centre);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(targetCalls, 1);
    EXPECT_FALSE(bar->isEditing()) << "the reload button does not start editing";
}

TEST_F(AddressBarViewTest, WhileEditingTheClearButtonTakesItsPlace)
{
    int reloads = 0;
    bar->setOnReload([&] { ++reloads; });
    const cg::Point centre = reloadCentre();
    window->tapAt(bar->convertRectToView(bar->bounds(), nullptr).center());
    ASSERT_TRUE(bar->isEditing());
    bar->insertText("example.com");
    runPass();
    EXPECT_TRUE(bar->reloadButton()->isHidden() || bar->reloadButton()->superview() == nullptr);

    window->tapAt(centre);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(bar->text(), "") << "the tap went to the clear button";

    bar->resignFirstResponder();
    runPass();
    window->tapAt(reloadCentre());
    EXPECT_EQ(reloads, 1);
}

TEST_F(AddressBarViewTest, TheArrowIsDrawnForTheButton)
{
    auto image = AddressBarView::reloadImage(28, cg::Color::blackColor());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (cg::Size { 28, 28 }));
    EXPECT_GT(image->colorAtPoint({ 14, 14 + 28 * 0.25 }).alphaComponent(), 0.5) << "the circle passes under the centre";
    EXPECT_LT(image->colorAtPoint({ 14, 14 }).alphaComponent(), 0.1) << "its middle is open";
}

}
