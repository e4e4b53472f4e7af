#pragma once

#include <fmt/format.h>

namespace cg {

// Distances inward from each edge of a rectangle, in points.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    constexpr bool operator==(const EdgeInsets&) const = default;
};

}

// "{top, left, bottom, right}"
template<>
struct fmt::formatter<cg::EdgeInsets> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const cg::EdgeInsets& e, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "{{{}, {}, {}, {}}}", e.top, e.left, e.bottom, e.right);
    }
};
