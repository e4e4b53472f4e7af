/*
 * Checks the value rules of cg::Rect, EdgeInsets and AffineTransform through table-driven cases
 * under SCOPED_TRACE, so a failure names the rectangle involved. Rectangles with negative sizes
 * are read as their standardised form. The null rectangle swallows intersection, inset, offset and
 * integral, yet adds nothing to a union. Each mutating method is checked against its copying
 * counterpart, and the transform tests pin down concatenation order and inversion.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "GraphicsTesting.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Rect.h"

using cg::AffineTransform;
using cg::EdgeInsets;
using cg::Point;
using cg::Rect;

namespace {

// Shared by the cases as both input and expected result.
const Rect kNull = Rect::null();

TEST(Rect, EdgesOfStandardAndNegativeSizes)
{
    struct Case {
        Rect rect;
        double minX, midX, maxX, minY, midY, maxY, width, height;
    };
    // {10, 20, -30, -40} covers x −20…10 and y −20…20, so minX is 10 − 30 = −20, midX −5, and
    // width is reported as 30.
    const Case cases[] = {
        { { 10, 20, 30, 40 }, 10, 25, 40, 20, 40, 60, 30, 40 },
        { { 10, 20, -30, -40 }, -20, -5, 10, -20, 0, 20, 30, 40 },
        { { -5, -5, 0, 0 }, -5, -5, -5, -5, -5, -5, 0, 0 },
        { { 0.5, 0.25, 1, 2 }, 0.5, 1, 1.5, 0.25, 1.25, 2.25, 1, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{}", c.rect));
        EXPECT_EQ(c.rect.minX(), c.minX);
        EXPECT_EQ(c.rect.midX(), c.midX);
        EXPECT_EQ(c.rect.maxX(), c.maxX);
        EXPECT_EQ(c.rect.minY(), c.minY);
        EXPECT_EQ(c.rect.midY(), c.midY);
        EXPECT_EQ(c.rect.maxY(), c.maxY);
        EXPECT_EQ(c.rect.width(), c.width);
        EXPECT_EQ(c.rect.height(), c.height);
        EXPECT_EQ(c.rect.center(), (Point { c.midX, c.midY }));
    }
}

// A zero width or height is empty but not null, while a −2 x −2 rectangle still has area.
TEST(Rect, EmptyAndNull)
{
    EXPECT_TRUE(kNull.isNull());
    EXPECT_TRUE(kNull.isEmpty());
    EXPECT_TRUE(Rect(1, 1, 0, 5).isEmpty());
    EXPECT_TRUE(Rect(1, 1, 5, 0).isEmpty());
    EXPECT_FALSE(Rect(1, 1, 0, 5).isNull());
    EXPECT_FALSE(Rect(1, 1, -2, -2).isEmpty());
}

TEST(Rect, ContainsPointIsHalfOpen)
{
    struct Case {
        Rect rect;
        Point point;
        bool inside;
    };
    // Min edges are inside and max edges outside: x = 10 misses {0, 0, 10, 10}. A zero-size
    // rectangle holds nothing, not even its origin.
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 0, 0 }, true },
        { { 0, 0, 10, 10 }, { 9.999, 9.999 }, true },
        { { 0, 0, 10, 10 }, { 10, 5 }, false },
        { { 0, 0, 10, 10 }, { 5, 10 }, false },
        { { 0, 0, 10, 10 }, { -0.001, 5 }, false },
        { { 10, 10, -10, -10 }, { 5, 5 }, true },
        { { 0, 0, 0, 0 }, { 0, 0 }, false },
        { kNull, { 0, 0 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.rect, c.point));
        EXPECT_EQ(c.rect.containsPoint(c.point), c.inside);
    }
}

TEST(Rect, IntersectionAndIntersects)
{
    struct Case {
        Rect a, b, expected;
        bool intersects;
    };
    // Each case is checked in both orders. Touching edges yield a zero-width rectangle, not null,
    // yet intersects is false. {15, 0, −10, 10} standardises to x 5…15 and overlaps on 5…10.
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 }, true },
        { { 0, 0, 10, 10 }, { 2, 2, 3, 3 }, { 2, 2, 3, 3 }, true },
        { { 0, 0, 10, 10 }, { 20, 20, 5, 5 }, kNull, false },
        // Touching edges meet in a line: no shared area.
        { { 0, 0, 10, 10 }, { 10, 0, 10, 10 }, { 10, 0, 0, 10 }, false },
        { { 0, 0, 10, 10 }, { 15, 0, -10, 10 }, { 5, 0, 5, 10 }, true },
        { { 0, 0, 10, 10 }, kNull, kNull, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} & {}", c.a, c.b));
        EXPECT_EQ(c.a.intersection(c.b), c.expected);
        EXPECT_EQ(c.b.intersection(c.a), c.expected);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        Rect mutated = c.a;
        mutated.intersect(c.b);
        EXPECT_EQ(mutated, c.expected);
    }
}

TEST(Rect, UnionTreatsNullAsNothing)
{
    struct Case {
        Rect a, b, expected;
    };
    // Uniting with null still standardises: {3, 4, −1, −1} becomes {2, 3, 1, 1}.
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 20, 5, 5, 10 }, { 0, 0, 25, 15 } },
        { { 0, 0, 10, 10 }, kNull, { 0, 0, 10, 10 } },
        { kNull, { 3, 4, -1, -1 }, { 2, 3, 1, 1 } },
        { kNull, kNull, kNull },
        // An empty rectangle still stretches the union to its position.
        { { 0, 0, 10, 10 }, { 30, 30, 0, 0 }, { 0, 0, 30, 30 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} | {}", c.a, c.b));
        EXPECT_EQ(c.a.united(c.b), c.expected);
        Rect mutated = c.a;
        mutated.unite(c.b);
        EXPECT_EQ(mutated, c.expected);
    }
}

TEST(Rect, InsetOffsetAndIntegral)
{
    struct Case {
        Rect rect;
        EdgeInsets insets;
        Rect expected;
    };
    // Insets are top, left, bottom, right, so {25, 0, 25, 0} cuts 270 to height 220. Negative
    // insets grow the rectangle. Insets summing past the size (6 + 6 > 10) give null.
    const Case cases[] = {
        { { 0, 0, 270, 270 }, { 25, 0, 25, 0 }, { 0, 25, 270, 220 } },
        { { 0, 0, 10, 10 }, { -5, -5, -5, -5 }, { -5, -5, 20, 20 } },
        { { 0, 0, 10, 10 }, { 0, 6, 0, 6 }, kNull },
        { { 10, 10, -10, -10 }, { 1, 1, 1, 1 }, { 1, 1, 8, 8 } },
        { kNull, { 1, 1, 1, 1 }, kNull },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} inset {}", c.rect, c.insets));
        EXPECT_EQ(c.rect.insetBy(c.insets), c.expected);
        Rect mutated = c.rect;
        mutated.inset(c.insets);
        EXPECT_EQ(mutated, c.expected);
    }

    EXPECT_EQ(Rect(0, 0, 10, 20).insetBy(2, 3), Rect(2, 3, 6, 14));
    EXPECT_EQ(Rect(0, 0, 10, 20).insetBy(6, 0), kNull);
    EXPECT_EQ(Rect(1, 2, 3, 4).offsetBy(-1, 10), Rect(0, 12, 3, 4));
    EXPECT_TRUE(kNull.offsetBy(1, 1).isNull());

    // Edges round outward: x 0.5…10.5 becomes 0…11, and y 1.2…4.5 becomes 1…5, height 4.
    EXPECT_EQ(Rect(0.5, 1.2, 10, 3.3).integral(), Rect(0, 1, 11, 4));
    EXPECT_EQ(Rect(-0.5, -0.5, 1, 1).integral(), Rect(-1, -1, 2, 2));
    EXPECT_EQ(Rect(2, 3, 4, 5).integral(), Rect(2, 3, 4, 5));
    EXPECT_TRUE(kNull.integral().isNull());
}

TEST(Rect, ContainsRect)
{
    // An empty rectangle inside counts, null never does, and {5, 5, 6, 1} spills past x = 10.
    EXPECT_TRUE(Rect(0, 0, 10, 10).containsRect({ 0, 0, 10, 10 }));
    EXPECT_TRUE(Rect(0, 0, 10, 10).containsRect({ 2, 2, 0, 0 }));
    EXPECT_FALSE(Rect(0, 0, 10, 10).containsRect({ 5, 5, 6, 1 }));
    EXPECT_FALSE(Rect(0, 0, 10, 10).containsRect(kNull));
}

TEST(Geometry, Formatting)
{
    EXPECT_EQ(fmt::format("{}", Rect(10, 20.5, 300, 0)), "{{10, 20.5}, {300, 0}}");
    EXPECT_EQ(fmt::format("{}", Point { -1, 0.25 }), "{-1, 0.25}");
    EXPECT_EQ(fmt::format("{}", cg::Size { 320, 568 }), "{320, 568}");
    EXPECT_EQ(fmt::format("{}", EdgeInsets { 1, 2, 3, 4 }), "{1, 2, 3, 4}");
    // The transform prints as a bracketed list of six numbers with the translation last.
    EXPECT_EQ(fmt::format("{}", AffineTransform::makeTranslation(5, 6)), "[1, 0, 0, 1, 5, 6]");
}

TEST(AffineTransform, ConcatenationOrder)
{
    auto scale = AffineTransform::makeScale(2, 3);
    auto move = AffineTransform::makeTranslation(10, 20);
    // Scale first, then move; and the other way round.
    EXPECT_EQ(AffineTransform::concat(scale, move).apply(Point { 1, 1 }), (Point { 12, 23 }));
    EXPECT_EQ(AffineTransform::concat(move, scale).apply(Point { 1, 1 }), (Point { 22, 63 }));
    // A context's translate applies to points before the existing transform.
    EXPECT_EQ(scale.translatedBy(10, 20).apply(Point { 1, 1 }), (Point { 22, 63 }));
    EXPECT_EQ(move.scaledBy(2, 3).apply(Point { 1, 1 }), (Point { 12, 23 }));
    AffineTransform mutated = move;
    mutated.scale(2, 3);
    EXPECT_EQ(mutated, move.scaledBy(2, 3));
    EXPECT_TRUE(AffineTransform::identity().isIdentity());
    EXPECT_FALSE(move.isIdentity());
}

TEST(AffineTransform, InverseAndRectangles)
{
    // A rotation, translation and scale combined must invert back to the start point within 1e-9.
    // A zero scale has no inverse.
    auto t = AffineTransform::concat(AffineTransform::makeRotation(0.7), AffineTransform::makeTranslation(3, -4)).scaledBy(2, 0.5);
    auto inverse = t.inverted();
    ASSERT_TRUE(inverse.has_value());
    Point p { 7, -11 };
    Point back = inverse->apply(t.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
    EXPECT_FALSE(AffineTransform::makeScale(0, 1).inverted().has_value());

    // A quarter turn maps a rectangle to the box around its turned corners.
    Rect turned = AffineTransform::makeRotation(std::numbers::pi / 2).apply(Rect(0, 0, 10, 20));
    EXPECT_NEAR(turned.minX(), -20, 1e-9);
    EXPECT_NEAR(turned.minY(), 0, 1e-9);
    EXPECT_NEAR(turned.width(), 20, 1e-9);
    EXPECT_NEAR(turned.height(), 10, 1e-9);
    EXPECT_EQ(AffineTransform::makeScale(2, 3).apply(cg::Size { 4, 5 }), (cg::Size { 8, 15 }));
}

}
