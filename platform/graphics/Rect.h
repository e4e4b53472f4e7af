#pragma once

#include <fmt/format.h>

#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

namespace cg {

// An origin and a size in points. A size may be negative; the edge readers and the set
// operations work on the standardised rectangle. The null rectangle (Rect::null()) is the
// result of intersecting rectangles that don't meet: it is empty and absorbs nothing in a union.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }
    constexpr Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    static Rect null();
    bool isNull() const;
    // Null, or no width or no height.
    bool isEmpty() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const; // never negative
    double height() const; // never negative
    Point center() const;

    // A point lies inside when minX <= x < maxX and minY <= y < maxY.
    bool containsPoint(Point) const;
    bool containsRect(const Rect&) const;
    // True when the two share some area; rectangles that only touch don't intersect.
    bool intersects(const Rect&) const;

    [[nodiscard]] Rect standardized() const;

    void intersect(const Rect&);
    [[nodiscard]] Rect intersection(const Rect&) const; // null when they don't meet

    void unite(const Rect&);
    [[nodiscard]] Rect united(const Rect&) const; // the smallest rectangle holding both

    void offset(double dx, double dy);
    [[nodiscard]] Rect offsetBy(double dx, double dy) const;

    // Shrinks by dx on the left and on the right and by dy on top and bottom (grows for negative
    // values). A rectangle that would get a negative width or height becomes null.
    void inset(double dx, double dy);
    [[nodiscard]] Rect insetBy(double dx, double dy) const;
    void inset(const EdgeInsets&);
    [[nodiscard]] Rect insetBy(const EdgeInsets&) const;

    // The smallest rectangle with whole-number edges that holds this one.
    void makeIntegral();
    [[nodiscard]] Rect integral() const;

    constexpr bool operator==(const Rect&) const = default;
};

}

// "{{x, y}, {width, height}}"
template<>
struct fmt::formatter<cg::Rect> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const cg::Rect& r, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "{{{}, {}}}", r.origin, r.size);
    }
};
