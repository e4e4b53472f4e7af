/*
 * Checks font lookup, text measurement and line breaking, drawing into bitmap contexts, and the
 * caret, hit-test and selection geometry of a laid-out paragraph. Drawing tests start from a white
 * canvas with black as the fill colour. They draw text, then inspect the image with pixel counts
 * and the bounding box of every non-white pixel. Layout tests compare sizes against the font's
 * line height within a point or so, not against exact pixel values. The shared sentence wraps onto
 * several lines at 120 points wide, and several tests depend on that.
 */
#include <limits>

#include <gtest/gtest.h>

#include "GraphicsTesting.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

using cg::Color;
using cg::Context;
using cg::Font;
using cg::LineBreakMode;
using cg::Rect;
using cg::Size;
using cg::TextAlignment;
using cg::TextLayout;
using cg::TextStyle;
using graphics_testing::countPixels;
using graphics_testing::inkBounds;

namespace {

// Infinity as a width or height means no limit in that direction, so measuring returns the natural
// size of the text in that direction.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// Must stay longer than 300 points on one line at 14 points and need at least three lines at 120
// points wide; the layout tests assert both.
const char* const kSentence = "The quick brown fox jumps over the lazy dog while the ringtone plays";

// Returns a bitmap filled white with black left as the fill colour, so text drawn next is black on
// white and inkBounds against white finds only that text.
std::shared_ptr<Context> whiteCanvas(cg::Size size)
{
    auto context = Context::bitmapContext(size);
    context->setFillColor(Color::whiteColor());
    context->fillRect({ { 0, 0 }, size });
    // Reset after the background fill, otherwise the caller's drawText would paint white on white
    // and no ink would be found.
    context->setFillColor(Color::blackColor());
    return context;
}

// Counts a pixel as text when red is below 0.6; pure white (red 1.0) never counts, and light
// antialiased edges above 0.6 don't either.
bool isInk(const Color& c)
{
    return c.redComponent() < 0.6;
}

TEST(Font, SystemFontsAndNames)
{
    EXPECT_EQ(Font::systemFontOfSize(14).familyName(), "DejaVu Sans");
    EXPECT_FALSE(Font::systemFontOfSize(14).isBold());
    EXPECT_TRUE(Font::boldSystemFontOfSize(14).isBold());
    EXPECT_EQ(Font::boldSystemFontOfSize(14).pointSize(), 14);
    // A name with a -Bold suffix resolves to the family without the suffix and a bold font.
    Font helvetica = Font::fontWithName("Helvetica-Bold", 12);
    EXPECT_EQ(helvetica.familyName(), "Helvetica");
    EXPECT_TRUE(helvetica.isBold());
    // A name starting with a dot is expected to resolve to the same family as the system font.
    EXPECT_EQ(Font::fontWithName(".HelveticaNeueUI", 12).familyName(), "DejaVu Sans");
    EXPECT_EQ(fmt::format("{}", Font::boldSystemFontOfSize(14)), "DejaVu Sans Bold 14");
    // Line height adds spacing to the point size: for 42 points it must land strictly between 42
    // and 60.
    double line = Font::systemFontOfSize(42).lineHeight();
    EXPECT_GT(line, 42);
    EXPECT_LT(line, 60);
}

TEST(TextLayout, MeasuresWrappedAndSingleLines)
{
    TextStyle style { .font = Font::systemFontOfSize(14) };
    double lineHeight = style.font.lineHeight();
    // With both dimensions unbounded nothing wraps, so the height is one line height within a
    // point.
    cg::Size oneLine = TextLayout::measure(kSentence, style, { kUnbounded, kUnbounded });
    EXPECT_NEAR(oneLine.height, lineHeight, 1);
    EXPECT_GT(oneLine.width, 300);

    // At 120 points wide the sentence must take at least three lines; the minus one allows for
    // rounding.
    cg::Size wrapped = TextLayout::measure(kSentence, style, { 120, kUnbounded });
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GE(wrapped.height, 3 * lineHeight - 1);

    // numberOfLines 0 with a finite boxHeight lets the height decide: a box 2.5 line heights tall
    // holds only two whole lines, so both height-limited rows expect 2.
    struct Case {
        const char* name;
        LineBreakMode mode;
        int lines;
        double boxHeight;
        int expectedLines;
    };
    const Case cases[] = {
        { "tail truncation, one line", LineBreakMode::TruncateTail, 1, kUnbounded, 1 },
        { "head truncation, one line", LineBreakMode::TruncateHead, 1, kUnbounded, 1 },
        { "word wrap, two lines", LineBreakMode::WordWrap, 2, kUnbounded, 2 },
        { "tail truncation, two lines", LineBreakMode::TruncateTail, 2, kUnbounded, 2 },
        { "word wrap limited by height", LineBreakMode::WordWrap, 0, 2.5 * lineHeight, 2 },
        { "tail truncation limited by height", LineBreakMode::TruncateTail, 0, 2.5 * lineHeight, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        style.lineBreakMode = c.mode;
        style.numberOfLines = c.lines;
        TextLayout layout(kSentence, style, { 120, c.boxHeight });
        EXPECT_EQ(layout.lineCount(), c.expectedLines);
        EXPECT_LE(layout.size().width, 120);
        // Height counts whole lines: with line height h and two lines the size must be 2h within
        // 1.5 points.
        EXPECT_NEAR(layout.size().height, c.expectedLines * lineHeight, 1.5);
    }

    // A single clipped line doesn't wrap: it runs past the box.
    style.lineBreakMode = LineBreakMode::Clip;
    style.numberOfLines = 1;
    // Clip with one line reports the full single-line width, over 300, though the box is only 120
    // wide.
    EXPECT_GT(TextLayout::measure(kSentence, style, { 120, kUnbounded }).width, 300);

    // Bold is wider.
    EXPECT_GT(TextLayout::measure("Ringtone", { .font = Font::boldSystemFontOfSize(20) }, { kUnbounded, kUnbounded }).width,
        TextLayout::measure("Ringtone", { .font = Font::systemFontOfSize(20) }, { kUnbounded, kUnbounded }).width);
    // Empty text measures to zero width even inside a bounded box.
    EXPECT_EQ(TextLayout::measure("", style, { 100, 100 }).width, 0);
}

TEST(Text, DrawnInsideItsRectangleOnly)
{
    auto context = whiteCanvas({ 300, 120 });
    Rect box { 20, 20, 260, 80 };
    context->drawText("Download Started!", box, { .font = Font::systemFontOfSize(14) });
    auto image = context->image();
    int inside = countPixels(*image, box, isInk);
    EXPECT_GT(inside, 100);
    // Bounds of every non-white pixel, so any stray drawing outside the box would widen them and
    // fail the containment check.
    Rect ink = inkBounds(*image, Color::whiteColor());
    EXPECT_TRUE(box.containsRect(ink)) << fmt::format("{}", ink);
    // The box starts at y = 20, so ink above 25 means the text sits within 5 points of the box's
    // top edge.
    EXPECT_LT(ink.minY(), 25) << "text starts at the top of its rectangle";
}

TEST(Text, UnboundedHeightWrapsWithinTheWidth)
{
    auto context = whiteCanvas({ 200, 200 });
    // drawText returns the size it used; with unbounded height and width 100 the sentence must
    // wrap to more than 40 points of height.
    Size drawn = context->drawText(kSentence, { 10, 10, 100, kUnbounded }, { .font = Font::systemFontOfSize(14) });
    EXPECT_LE(drawn.width, 100);
    EXPECT_GT(drawn.height, 40);
    Rect ink = inkBounds(*context->image(), Color::whiteColor());
    EXPECT_GE(ink.minX(), 10);
    EXPECT_LE(ink.maxX(), 110);
    // The lowest ink must lie within 6 points of origin 10 plus the returned height, which leaves
    // room for descenders and line spacing.
    EXPECT_NEAR(ink.maxY(), 10 + drawn.height, 6);
}

TEST(Text, ClippedToASmallRectangle)
{
    auto context = whiteCanvas({ 200, 100 });
    Rect box { 30, 30, 80, 20 };
    // A 42-point font in a 20-point-tall box: not even one full line fits, yet ink must appear and
    // stay inside the box.
    TextStyle style { .font = Font::systemFontOfSize(42), .lineBreakMode = LineBreakMode::WordWrap };
    context->drawText(kSentence, box, style);
    auto image = context->image();
    EXPECT_GT(countPixels(*image, box, isInk), 50);
    EXPECT_TRUE(box.containsRect(inkBounds(*image, Color::whiteColor())));
}

TEST(Text, Alignment)
{
    struct Case {
        TextAlignment alignment;
        double minX, maxX; // where the word's ink must lie
    };
    // For a 200-wide canvas: left in the first 80 points, centre between 60 and 140, right in the
    // last 80; these only hold while the bold word is narrower than 80 points.
    const Case cases[] = {
        { TextAlignment::Left, 0, 80 },
        { TextAlignment::Center, 60, 140 },
        { TextAlignment::Right, 120, 200 },
    };
    // Each alignment is checked both wrapping and as a single clipped line, so alignment must hold
    // in both break modes.
    for (bool wraps : { true, false }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("alignment {} wraps {}", static_cast<int>(c.alignment), wraps));
            auto context = whiteCanvas({ 200, 40 });
            TextStyle style { .font = Font::boldSystemFontOfSize(20), .lineBreakMode = wraps ? LineBreakMode::WordWrap : LineBreakMode::Clip, .alignment = c.alignment, .numberOfLines = wraps ? 0 : 1 };
            context->drawText("Finish", { 0, 0, 200, 40 }, style);
            Rect ink = inkBounds(*context->image(), Color::whiteColor());
            // Stops this case if nothing was drawn, since a null rect would make the bound checks
            // meaningless.
            ASSERT_FALSE(ink.isNull());
            EXPECT_GE(ink.minX(), c.minX);
            EXPECT_LE(ink.maxX(), c.maxX);
        }
    }
}

TEST(Text, ColourAndAlphaOfTheFill)
{
    // The bitmap is not filled first, so any drawn pixel shows the text's own colour and alpha.
    auto context = Context::bitmapContext({ 120, 40 });
    context->setFillColor(Color::redColor());
    context->setAlpha(0.5);
    context->drawTextAtPoint("MMMM", { 2, 2 }, Font::boldSystemFontOfSize(30));
    auto image = context->image();
    // Glyph interiors must be pure red at half opacity, which shows setAlpha(0.5) applies to text
    // as well as the fill colour.
    int strongRed = countPixels(*image, { 0, 0, 120, 40 }, [](const Color& c) {
        return c.alphaComponent() > 0.45 && c.alphaComponent() < 0.55 && c.redComponent() > 0.9 && c.greenComponent() < 0.1;
    });
    EXPECT_GT(strongRed, 50);
    // No pixel may be more opaque than 0.55, so the alpha is never applied as full strength
    // anywhere.
    EXPECT_EQ(countPixels(*image, { 0, 0, 120, 40 }, [](const Color& c) { return c.alphaComponent() > 0.55; }), 0);
}

TEST(Text, InvalidUTF8IsRepairedNotDropped)
{
    auto context = whiteCanvas({ 200, 40 });
    // The string holds byte sequences that are not valid UTF-8; the text around them must still be
    // drawn.
    context->drawText("Caf\xc3 \xff tone", { 0, 0, 200, 40 }, {});
    EXPECT_GT(countPixels(*context->image(), { 0, 0, 200, 40 }, isInk), 50);
}

}

// Lays the sentence out at 120 points wide, then checks that caret rectangles, hit-testing by
// point and selection rectangles agree with each other and with the order of lines.
TEST(TextLayout, CaretsHitsAndSelectionsFollowTheLaidOutLines)
{
    // Fields in order: font, break mode, alignment and a line count of 0, which the height-limited
    // cases above treat as no limit.
    const TextStyle style { Font::systemFontOfSize(15), LineBreakMode::WordWrap, TextAlignment::Left, 0 };
    const TextLayout layout(kSentence, style, { 120, kUnbounded });
    ASSERT_GT(layout.lineCount(), 2);
    const std::string text = kSentence;
    const std::size_t brown = text.find("brown");

    // Carets run left to right along a line, as tall as it, and a point finds them again.
    const Rect start = layout.caretRect(0);
    EXPECT_EQ(start.minX(), 0);
    EXPECT_EQ(start.width(), 0);
    EXPECT_GT(start.height(), 15);
    EXPECT_GT(layout.caretRect(2).minX(), layout.caretRect(1).minX());
    // Round trip: a point half a point right of a caret's left edge, at its vertical middle, must
    // hit the same index; this covers the start, mid-word, a word start and the end.
    for (std::size_t index : { std::size_t(0), std::size_t(3), brown, text.find("lazy") + 2, text.size() }) {
        const Rect caret = layout.caretRect(index);
        EXPECT_EQ(layout.indexAtPoint({ caret.minX() + 0.5, caret.midY() }), index) << index;
    }
    EXPECT_GT(layout.caretRect(text.find("dog")).minY(), start.minY()) << "a later line lies lower";
    // Indices beyond the text clamp to the end's caret.
    EXPECT_EQ(layout.caretRect(text.size() + 10), layout.caretRect(text.size())) << "past the end: the end";
    // x = 500 is past any line of a 120-wide layout, so it must hit the same index as x = 119 on
    // the first line.
    EXPECT_EQ(layout.indexAtPoint({ 500, start.midY() }), layout.indexAtPoint({ 119, start.midY() })) << "past a line's end: its end";
    // A point far below the text falls on the last line at x = 0; the test expects that line to
    // begin right after the sentence's last space.
    EXPECT_EQ(layout.indexAtPoint({ 0, 1000 }), text.find_last_of(' ') + 1) << "below the lines: the last one";

    // A selection over a line break covers a rectangle on each line.
    const auto rects = layout.selectionRects(brown, text.find("over") + 4);
    ASSERT_GE(rects.size(), 2u);
    EXPECT_NEAR(rects.front().minX(), layout.caretRect(brown).minX(), 0.01);
    EXPECT_LT(rects.front().maxY(), rects.back().maxY());
    EXPECT_TRUE(layout.selectionRects(brown, brown).empty());
    EXPECT_EQ(layout.selectionRects(brown, brown + 5).size(), 1u);
    // Reversed bounds give the same single rectangle.
    EXPECT_EQ(layout.selectionRects(brown + 5, brown).size(), 1u) << "either way round";
}
