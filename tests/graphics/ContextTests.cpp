/*
 * Checks the cairo-backed drawing Context by drawing into small bitmaps and sampling pixels from
 * image(). It covers sizes and scale, fills, strokes and clears, saved state with alpha and clips,
 * rounded rectangles, transforms, gradients, pattern fills, drawing images, wrapping an existing
 * cairo context and writing PNG files. saveScope pushes a graphics state that its guard pops when
 * the scope ends. Blended or quantised pixels are compared with colorNear, and exact equality is
 * used only where a pixel must stay untouched.
 */
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include "GraphicsTesting.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

using cg::Color;
using cg::Context;
using cg::Gradient;
using cg::Rect;
using graphics_testing::colorNear;

namespace {

const Color kClear = Color::clearColor();

TEST(Context, BitmapSizesAndScale)
{
    struct Case {
        cg::Size size;
        double scale;
        bool made;
        int pixelWidth, pixelHeight;
    };
    // Pixel sizes round up after scaling, so 10.2 by 0.5 gives 11 by 1. Zero or negative sizes, a
    // zero scale and an oversized width give no context.
    const Case cases[] = {
        { { 10, 20 }, 1, true, 10, 20 },
        { { 10, 20 }, 2, true, 20, 40 },
        { { 10.2, 0.5 }, 1, true, 11, 1 },
        { { 0, 20 }, 1, false, 0, 0 },
        { { -5, 20 }, 1, false, 0, 0 },
        { { 10, 10 }, 0, false, 0, 0 },
        { { 40000, 10 }, 1, false, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}", c.size, c.scale));
        auto context = Context::bitmapContext(c.size, c.scale);
        ASSERT_EQ(context != nullptr, c.made);
        if (!context)
            continue;
        auto image = context->image();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_EQ(image->colorAtPixel(0, 0), kClear) << "a new bitmap is transparent";
    }
}

TEST(Context, FillsStrokesAndClears)
{
    // At scale 2, colorAtPoint samples in points. The red square spans 10 to 30, the 4-point line
    // at y 60 covers 58 to 62, and clearRect leaves transparency rather than the white beneath.
    auto context = Context::bitmapContext({ 100, 100 }, 2);
    context->setFillColor(Color::whiteColor());
    context->fillRect({ 0, 0, 100, 100 });
    context->setFillColor(Color::redColor());
    context->fillRect({ 10, 10, 20, 20 });
    context->setStrokeColor(Color::blueColor());
    context->setLineWidth(4);
    context->beginPath();
    context->moveToPoint({ 0, 60 });
    context->addLineToPoint({ 100, 60 });
    context->strokePath();
    context->clearRect({ 90, 0, 10, 10 });
    auto image = context->image();

    EXPECT_TRUE(colorNear(image->colorAtPoint({ 10, 10 }), Color::redColor()));
    EXPECT_TRUE(colorNear(image->colorAtPoint({ 29.9, 29.9 }), Color::redColor()));
    EXPECT_TRUE(colorNear(image->colorAtPoint({ 30.1, 20 }), Color::whiteColor()));
    EXPECT_TRUE(colorNear(image->colorAtPoint({ 50, 58.1 }), Color::blueColor()));
    EXPECT_TRUE(colorNear(image->colorAtPoint({ 50, 61.9 }), Color::blueColor()));
    EXPECT_TRUE(colorNear(image->colorAtPoint({ 50, 62.1 }), Color::whiteColor()));
    EXPECT_TRUE(colorNear(image->colorAtPoint({ 95, 5 }), kClear));
}

TEST(Context, AlphaBlendsAndIsSavedWithTheState)
{
    auto context = Context::bitmapContext({ 20, 10 });
    context->setFillColor(Color::whiteColor());
    context->fillRect({ 0, 0, 20, 10 });
    {
        // The guard restores alpha and fill color as the block ends, so the second fill is black
        // at a quarter opacity. Over white, black at 0.5 gives gray 0.5, and black at 0.25 gives
        // 0.75.
        auto guard = context->saveScope();
        context->setAlpha(0.5);
        context->setFillColor(Color::blackColor());
        context->fillRect({ 0, 0, 10, 10 });
    }
    EXPECT_EQ(context->alpha(), 1.0);
    EXPECT_EQ(context->fillColor(), Color::whiteColor());
    context->setFillColor(Color::blackColor().colorWithAlphaComponent(0.25));
    context->fillRect({ 10, 0, 10, 10 });
    auto image = context->image();
    EXPECT_TRUE(colorNear(image->colorAtPixel(5, 5), Color::white(0.5)));
    EXPECT_TRUE(colorNear(image->colorAtPixel(15, 5), Color::white(0.75)));
}

TEST(Context, ClipHoldsUntilRestored)
{
    auto context = Context::bitmapContext({ 50, 50 });
    context->setFillColor(Color::greenColor());
    {
        auto guard = context->saveScope();
        context->clipToRect({ 10, 10, 10, 10 });
        // clipBoundingBox reports the clip in user space, here the 10 by 10 square.
        EXPECT_EQ(context->clipBoundingBox(), Rect(10, 10, 10, 10));
        context->fillRect({ 0, 0, 50, 50 });
    }
    auto clipped = context->image();
    EXPECT_TRUE(colorNear(clipped->colorAtPixel(15, 15), Color::greenColor()));
    EXPECT_EQ(clipped->colorAtPixel(5, 5), kClear);
    EXPECT_EQ(clipped->colorAtPixel(25, 15), kClear);

    context->setFillColor(Color::blueColor());
    context->fillRect({ 0, 0, 50, 50 });
    EXPECT_TRUE(colorNear(context->image()->colorAtPixel(5, 5), Color::blueColor())) << "the clip is lifted";

    // Unbalanced restores are ignored rather than corrupting the state.
    context->restoreGState();
    context->fillRect({ 0, 0, 1, 1 });
}

TEST(Context, RoundedRectanglesWithOwnCorners)
{
    auto context = Context::bitmapContext({ 100, 100 });
    context->setFillColor(Color::blackColor());
    // The radii run top left, top right, bottom right, bottom left, as the checks below confirm.
    // Pixel (2, 2) lies outside the 40-point arc and (99, 99) outside the 10-point one.
    context->fillRoundedRect({ 0, 0, 100, 100 }, cg::CornerRadii(40, 0, 10, 0));
    auto image = context->image();
    EXPECT_EQ(image->colorAtPixel(2, 2), kClear) << "round top left";
    EXPECT_TRUE(colorNear(image->colorAtPixel(98, 1), Color::blackColor())) << "square top right";
    EXPECT_EQ(image->colorAtPixel(99, 99), kClear) << "round bottom right";
    EXPECT_TRUE(colorNear(image->colorAtPixel(1, 98), Color::blackColor())) << "square bottom left";
    EXPECT_TRUE(colorNear(image->colorAtPixel(50, 50), Color::blackColor()));
}

TEST(Context, TransformsMoveTheDrawing)
{
    auto context = Context::bitmapContext({ 40, 40 });
    context->translateCTM(20, 10);
    context->scaleCTM(2, 2);
    EXPECT_EQ(context->ctm(), cg::AffineTransform::identity().translatedBy(20, 10).scaledBy(2, 2));
    // The scale is applied to the point first and the translation second, so (1, 1) becomes (2, 2)
    // and then (22, 12). The 5-point square therefore covers x 20 to 30 and y 10 to 20.
    EXPECT_EQ(context->ctm().apply(cg::Point { 1, 1 }), (cg::Point { 22, 12 }));
    context->setFillColor(Color::redColor());
    context->fillRect({ 0, 0, 5, 5 });
    auto image = context->image();
    EXPECT_TRUE(colorNear(image->colorAtPixel(21, 11), Color::redColor()));
    EXPECT_TRUE(colorNear(image->colorAtPixel(29, 19), Color::redColor()));
    EXPECT_EQ(image->colorAtPixel(31, 11), kClear);
    EXPECT_EQ(image->colorAtPixel(5, 5), kClear);
}

TEST(Context, GradientsExtendOnlyWhereAsked)
{
    // Red at the start, blue at the end; the gradient runs from x = 25 to x = 75.
    const Gradient gradient({ Color::redColor(), Color::blueColor() }, { 0, 1 });
    // The options decide whether the end colors extend past the gradient's ends; without them,
    // those pixels stay clear. Halfway along, at x 50, the mix is an even purple.
    struct Case {
        const char* name;
        cg::GradientOptions options;
        Color before, after;
    };
    const Case cases[] = {
        { "neither", {}, kClear, kClear },
        { "before", { .drawsBeforeStart = true }, Color::redColor(), kClear },
        { "after", { .drawsAfterEnd = true }, kClear, Color::blueColor() },
        { "both", { .drawsBeforeStart = true, .drawsAfterEnd = true }, Color::redColor(), Color::blueColor() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto linear = Context::bitmapContext({ 100, 10 });
        linear->drawLinearGradient(gradient, { 25, 0 }, { 75, 0 }, c.options);
        auto image = linear->image();
        EXPECT_TRUE(colorNear(image->colorAtPixel(10, 5), c.before));
        EXPECT_TRUE(colorNear(image->colorAtPixel(90, 5), c.after));
        EXPECT_TRUE(colorNear(image->colorAtPixel(26, 5), Color::redColor(), 0.05));
        EXPECT_TRUE(colorNear(image->colorAtPixel(50, 5), Color::rgba(0.5, 0, 0.5), 0.05));
        EXPECT_TRUE(colorNear(image->colorAtPixel(74, 5), Color::blueColor(), 0.05));

        // Circles growing from radius 10 to 40 around (50, 50): inside the first is "before",
        // outside the last is "after".
        auto radial = Context::bitmapContext({ 100, 100 });
        // Pixel (75, 50) is 25 from the center, which is (25 - 10) / (40 - 10) = 0.5 of the way
        // along, so it gets the even mix. Pixel (2, 2) is about 68 away, beyond the outer circle.
        radial->drawRadialGradient(gradient, { 50, 50 }, 10, { 50, 50 }, 40, c.options);
        auto disc = radial->image();
        EXPECT_TRUE(colorNear(disc->colorAtPixel(50, 50), c.before));
        EXPECT_TRUE(colorNear(disc->colorAtPixel(2, 2), c.after));
        EXPECT_TRUE(colorNear(disc->colorAtPixel(75, 50), Color::rgba(0.5, 0, 0.5), 0.06));
    }
}

TEST(Context, RadialGradientInsideARoundedClip)
{
    // A panel as the recording overlay draws it: the clip keeps the gradient inside the corners.
    auto context = Context::bitmapContext({ 270, 270 });
    cg::Path panel;
    panel.addRoundedRect({ 0, 0, 270, 270 }, 10);
    {
        auto guard = context->saveScope();
        context->clipToPath(panel);
        Gradient gradient({ Color::rgba(0.5827, 0.5827, 0.5827, 1), Color::rgba(0, 0, 0, 0.8) }, { 0, 1 });
        // The braces set drawsBeforeStart and drawsAfterEnd in that order, so the whole clip is
        // painted and only the rounded corners stay clear.
        context->drawRadialGradient(gradient, { 135, 120 }, 10, { 135, 195 }, 215, { true, true });
    }
    auto image = context->image();
    EXPECT_EQ(image->colorAtPixel(0, 0), kClear);
    EXPECT_EQ(image->colorAtPixel(269, 269), kClear);
    EXPECT_TRUE(colorNear(image->colorAtPixel(135, 120), Color::rgba(0.5827, 0.5827, 0.5827, 1)));
    Color corner = image->colorAtPixel(10, 260);
    EXPECT_GT(corner.alphaComponent(), 0.8);
    EXPECT_LT(corner.redComponent(), 0.4);
}

TEST(Context, PatternColorTilesItsImage)
{
    auto tile = cg::Image::imageWithPixels(2, 1, { Color::redColor().premultipliedARGB32(), Color::blueColor().premultipliedARGB32() });
    auto context = Context::bitmapContext({ 8, 4 });
    context->setFillColor(Color::colorWithPatternImage(tile));
    context->fillRect({ 0, 0, 8, 4 });
    auto image = context->image();
    // The tile is 2 by 1, so the pattern repeats every two pixels along x: even columns are red
    // and odd columns blue.
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(colorNear(image->colorAtPixel(x, 2), x % 2 ? Color::blueColor() : Color::redColor())) << x;

    context->clearRect({ 0, 0, 8, 4 });
    // A pattern color's alpha scales the tile as it fills, giving half-transparent red at the
    // origin.
    context->setFillColor(Color::colorWithPatternImage(tile).colorWithAlphaComponent(0.5));
    context->fillRect({ 0, 0, 8, 4 });
    EXPECT_TRUE(colorNear(context->image()->colorAtPixel(0, 0), Color::rgba(1, 0, 0, 0.5)));
}

TEST(Context, ImagesScaledTiledAndAtTheirSize)
{
    // Two by two: red, green / blue, white.
    auto image = cg::Image::imageWithPixels(2, 2,
        { Color::redColor().premultipliedARGB32(), Color::greenColor().premultipliedARGB32(),
            Color::blueColor().premultipliedARGB32(), Color::whiteColor().premultipliedARGB32() });
    auto context = Context::bitmapContext({ 40, 20 });
    // Stretched to 20 by 20, the 2 by 2 image gives each source pixel a 10 by 10 quarter. Tiling
    // draws the image at its own size from (20, 0), so (23, 1) is 3 and 1 in, the white pixel, and
    // (38, 8) is 18 and 8 in, back to red. drawImageAtPoint covers (30, 15) to (32, 17), so (31,
    // 16) is white and (33, 16) stays clear.
    context->drawImage(*image, { 0, 0, 20, 20 });
    context->drawTiledImage(*image, { 20, 0, 20, 10 });
    context->drawImageAtPoint(*image, { 30, 15 });
    auto drawn = context->image();
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(3, 3), Color::redColor()));
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(16, 3), Color::greenColor()));
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(3, 16), Color::blueColor()));
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(16, 16), Color::whiteColor()));
    // Tiles repeat from the rectangle's origin.
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(20, 0), Color::redColor()));
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(23, 1), Color::whiteColor()));
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(38, 8), Color::redColor()));
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(31, 16), Color::whiteColor()));
    EXPECT_EQ(drawn->colorAtPixel(33, 16), kClear);
}

TEST(Context, WrapsAnotherCairoContextAndLeavesItBalanced)
{
    cg::cairo::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10));
    cg::cairo::Context cr(cairo_create(surface.get()));
    cairo_translate(cr.get(), 1, 1);
    {
        // The wrapped context draws on top of cairo's translation of 1, so the 2-point square at
        // user (5, 5) lands on pixels 6 to 8. Its saveGState is never matched, yet once the
        // wrapper is gone the cairo matrix is back to the translation of 1 alone.
        auto context = Context::contextWithCairo(cr.get());
        context->saveGState();
        context->translateCTM(5, 5);
        context->setFillColor(Color::redColor());
        context->fillRect({ 0, 0, 2, 2 });
        EXPECT_TRUE(colorNear(context->image()->colorAtPixel(6, 6), Color::redColor()));
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr.get(), &m);
    EXPECT_EQ(m.x0, 1);
    EXPECT_EQ(m.y0, 1);
}

TEST(Context, WritesPNG)
{
    auto context = Context::bitmapContext({ 3, 2 });
    context->setFillColor(Color::orangeColor());
    context->fillRect({ 0, 0, 3, 2 });
    // The process id in the name keeps concurrent runs from sharing a file. The file is removed
    // before the read is checked, so a failed read does not leave it behind.
    auto path = std::filesystem::temp_directory_path() / fmt::format("cg-context-{}.png", ::getpid());
    ASSERT_TRUE(context->writePNG(path));
    auto back = cg::Image::imageWithContentsOfFile(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 3);
    EXPECT_TRUE(colorNear(back->colorAtPixel(2, 1), Color::orangeColor()));
}

}
