/*
 * Checks Color's components for named colors and factories, replacing alpha, packing into
 * premultiplied 32-bit ARGB pixels and back, and pattern colors that keep their tile image through
 * alpha changes.
 */
#include <gtest/gtest.h>

#include "GraphicsTesting.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

using cg::Color;
using graphics_testing::colorNear;

namespace {

TEST(Color, NamedColorsAndFactories)
{
    struct Case {
        Color color;
        double r, g, b, a;
    };
    // Light gray and dark gray are two thirds and one third, and EXPECT_DOUBLE_EQ requires the
    // factories to give those quotients almost exactly.
    const Case cases[] = {
        { Color::blackColor(), 0, 0, 0, 1 },
        { Color::whiteColor(), 1, 1, 1, 1 },
        { Color::clearColor(), 0, 0, 0, 0 },
        { Color::redColor(), 1, 0, 0, 1 },
        { Color::grayColor(), 0.5, 0.5, 0.5, 1 },
        { Color::lightGrayColor(), 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 },
        { Color::darkGrayColor(), 1.0 / 3, 1.0 / 3, 1.0 / 3, 1 },
        { Color::orangeColor(), 1, 0.5, 0, 1 },
        { Color::white(0.957, 1), 0.957, 0.957, 0.957, 1 },
        { Color::rgba(0.886, 0, 0, 0.8), 0.886, 0, 0, 0.8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color.description());
        EXPECT_DOUBLE_EQ(c.color.redComponent(), c.r);
        EXPECT_DOUBLE_EQ(c.color.greenComponent(), c.g);
        EXPECT_DOUBLE_EQ(c.color.blueComponent(), c.b);
        EXPECT_DOUBLE_EQ(c.color.alphaComponent(), c.a);
    }
}

TEST(Color, AlphaComponentKeepsTheRest)
{
    Color c = Color::redColor().colorWithAlphaComponent(0.25);
    EXPECT_EQ(c, Color::rgba(1, 0, 0, 0.25));
    EXPECT_NE(c, Color::redColor());
    // Formatting prints the color space name followed by the red, green, blue and alpha
    // components.
    EXPECT_EQ(fmt::format("{}", c), "UIDeviceRGBColorSpace 1 0 0 0.25");
}

TEST(Color, PremultipliedPixelsRoundTrip)
{
    // Half-transparent red is stored as half-intensity red.
    EXPECT_EQ(Color::rgba(1, 0, 0, 0.5).premultipliedARGB32(), 0x80800000u);
    // Pixels hold 8-bit channels, so round trips are compared with colorNear rather than exactly.
    // An all-zero pixel decodes to clear exactly.
    EXPECT_TRUE(colorNear(Color::fromPremultipliedARGB32(0x80800000u), Color::rgba(1, 0, 0, 0.5)));
    EXPECT_EQ(Color::fromPremultipliedARGB32(0), Color::clearColor());
    const Color samples[] = { Color::rgba(0.2, 0.4, 0.6, 1), Color::rgba(0.9, 0.1, 0.5, 0.3), Color::whiteColor() };
    for (const auto& c : samples)
        EXPECT_TRUE(colorNear(Color::fromPremultipliedARGB32(c.premultipliedARGB32()), c));
}

TEST(Color, PatternCarriesItsImage)
{
    auto tile = cg::Image::imageWithPixels(2, 1, { 0xffff0000u, 0xff0000ffu });
    ASSERT_TRUE(tile);
    Color pattern = Color::colorWithPatternImage(tile);
    EXPECT_TRUE(pattern.isPattern());
    EXPECT_EQ(pattern.patternImage(), tile);
    EXPECT_FALSE(Color::redColor().isPattern());
    EXPECT_NE(pattern, Color::whiteColor());
    // Changing a pattern's alpha keeps its tile image, and the description gives the tile's size.
    EXPECT_EQ(pattern.colorWithAlphaComponent(0.5).patternImage(), tile);
    EXPECT_EQ(pattern.description(), "UIPatternColor {2, 1}");
}

}
