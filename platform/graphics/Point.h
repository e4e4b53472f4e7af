/*
 * A 2-D point of doubles with in-place and copying offsets, equality, and a fmt formatter that
 * prints it as "{x, y}".
 */
#pragma once

#include <fmt/format.h>

namespace cg {

// A position in points; y grows downward.
struct Point {
    double x = 0;
    double y = 0;

    void offset(double dx, double dy)
    {
        x += dx;
        y += dy;
    }
    // Returns a moved copy and leaves this point untouched; offset changes it in place.
    [[nodiscard]] constexpr Point offsetBy(double dx, double dy) const { return { x + dx, y + dy }; }

    constexpr bool operator==(const Point&) const = default;
};

}

// "{x, y}"
template<>
struct fmt::formatter<cg::Point> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const cg::Point& p, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "{{{}, {}}}", p.x, p.y);
    }
};
