#pragma once

#include <optional>

#include <fmt/format.h>

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

namespace cg {

// A 2-D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform makeScale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static constexpr AffineTransform makeTranslation(double x, double y) { return { 1, 0, 0, 1, x, y }; }
    static AffineTransform makeRotation(double radians);

    bool isIdentity() const { return *this == identity(); }

    // `first` applied, then `then`.
    static AffineTransform concat(const AffineTransform& first, const AffineTransform& then);

    // These prepend: the new step applies to a point before this transform does, as when a
    // drawing context translates its current transform.
    void translate(double x, double y);
    [[nodiscard]] AffineTransform translatedBy(double x, double y) const;
    void scale(double sx, double sy);
    [[nodiscard]] AffineTransform scaledBy(double sx, double sy) const;
    void rotate(double radians);
    [[nodiscard]] AffineTransform rotatedBy(double radians) const;

    // None when the transform can't be inverted (determinant 0).
    [[nodiscard]] std::optional<AffineTransform> inverted() const;

    Point apply(Point) const;
    Size apply(Size) const; // no translation
    Rect apply(const Rect&) const; // the bounding box of the mapped corners

    constexpr bool operator==(const AffineTransform&) const = default;
};

}

// "[a, b, c, d, tx, ty]"
template<>
struct fmt::formatter<cg::AffineTransform> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const cg::AffineTransform& t, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "[{}, {}, {}, {}, {}, {}]", t.a, t.b, t.c, t.d, t.tx, t.ty);
    }
};
