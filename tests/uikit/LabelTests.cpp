/*
 * Tests a label's measuring and layout. It checks one-line and wrapped fitting sizes, vertical
 * centring of the text rect, and the shrunk font picked when the label adjusts its font size to
 * fit its width, which never goes below the minimum scale factor.
 */
#include <gtest/gtest.h>

#include "platform/graphics/TextLayout.h"
#include "platform/uikit/Label.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::Label;

class LabelTest : public WindowFixture { };

TEST_F(LabelTest, SizeThatFitsMeasuresOneLineOrWrapsWithinTheWidth)
{
    auto label = Label::init();
    label->setText("Three words here");
    // An empty size puts no limit on the text, giving one line whose height is the font's line
    // height rounded up.
    cg::Size oneLine = label->sizeThatFits({});
    EXPECT_GT(oneLine.width, 100);
    EXPECT_NEAR(oneLine.height, std::ceil(label->font().lineHeight()), 1);

    label->setNumberOfLines(0);
    // With numberOfLines 0, half the one-line width and zero height, the text wraps; more than 1.5
    // line heights means at least two lines.
    cg::Size wrapped = label->sizeThatFits({ oneLine.width / 2, 0 });
    EXPECT_LE(wrapped.width, oneLine.width / 2);
    EXPECT_GT(wrapped.height, oneLine.height * 1.5);

    label->setText("");
    EXPECT_EQ(label->sizeThatFits({ 100, 100 }), (cg::Size { 0, 0 }));
    label->setText("Fit me");
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, label->sizeThatFits({}));
}

TEST_F(LabelTest, TheTextIsCentredVerticallyInTheBounds)
{
    auto label = Label::initWithFrame({ 0, 0, 200, 100 });
    label->setText("Middle");
    // In a 100-point-tall frame, the one-line text rect has its middle at y 50, within a point.
    cg::Rect text = label->textRectForBounds(label->bounds(), 1);
    EXPECT_NEAR(text.midY(), 50, 1);
    EXPECT_LT(text.size.height, 40);
}

TEST_F(LabelTest, AdjustingTheFontSizeShrinksATooWideTextDownToTheMinimumScale)
{
    auto label = Label::initWithFrame({ 0, 0, 60, 21 });
    label->setText("A rather long title");
    EXPECT_EQ(label->fittingFont(), label->font()) << "no shrinking unless asked";
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.25);
    cg::Font fitted = label->fittingFont();
    EXPECT_LT(fitted.pointSize(), label->font().pointSize());
    EXPECT_GE(fitted.pointSize(), label->font().pointSize() * 0.25);
    // The label's text is measured with the fitted font on one clipped, unbounded line, to show it
    // fits the 60-point width.
    cg::TextStyle style { fitted, cg::LineBreakMode::Clip, cg::TextAlignment::Left, 1 };
    EXPECT_LE(cg::TextLayout::measure(label->text(), style, {}).width, 60);

    // At 0.9 the text cannot fit in 60 points, so the font is exactly nine tenths of the label's
    // size.
    label->setMinimumScaleFactor(0.9);
    EXPECT_DOUBLE_EQ(label->fittingFont().pointSize(), label->font().pointSize() * 0.9) << "stops at the minimum";
}

}
