/*
 * A width and height pair of doubles with equality and a fmt formatter printing "{width, height}",
 * which Rect's formatter also uses.
 */
#pragma once

#include <fmt/format.h>

namespace cg {

// A width and a height in points.
struct Size {
    double width = 0;
    double height = 0;

    constexpr bool operator==(const Size&) const = default;
};

}

// "{width, height}"
template<>
struct fmt::formatter<cg::Size> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const cg::Size& s, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "{{{}, {}}}", s.width, s.height);
    }
};
