/*
 * Implements the transform's arithmetic in row-vector form: a point (x, y, 1) is multiplied by the
 * matrix [a b 0; c d 0; tx ty 1]. concat multiplies these matrices. translate, scale and rotate
 * each build a basic transform and concat it ahead of this one.
 */
#include "platform/graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace cg {

AffineTransform AffineTransform::makeRotation(double radians)
{
    double s = std::sin(radians);
    double co = std::cos(radians);
    // For 90 degrees, s is 1 and co about 0, so (1, 0) maps to (0, 1).
    return { co, s, -s, co, 0, 0 };
}

AffineTransform AffineTransform::concat(const AffineTransform& t1, const AffineTransform& t2)
{
    // This is the product t1 × t2. For example, concat(makeTranslation(5, 0), makeScale(2, 2))
    // gives a = 2 and tx = 10, so (0, 0) maps to (10, 0).
    return {
        t1.a * t2.a + t1.b * t2.c,
        t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

void AffineTransform::translate(double x, double y) { *this = translatedBy(x, y); }
void AffineTransform::scale(double sx, double sy) { *this = scaledBy(sx, sy); }
void AffineTransform::rotate(double radians) { *this = rotatedBy(radians); }

AffineTransform AffineTransform::translatedBy(double x, double y) const
{
    return concat(makeTranslation(x, y), *this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const
{
    return concat(makeScale(sx, sy), *this);
}

AffineTransform AffineTransform::rotatedBy(double radians) const
{
    return concat(makeRotation(radians), *this);
}

std::optional<AffineTransform> AffineTransform::inverted() const
{
    // A zero determinant means the map flattens the plane onto a line or a point. A non-finite one
    // comes from infinite or NaN entries or from overflow.
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return std::nullopt;
    // The inverse of the 2×2 part, with the translation mapped back through it. For a scale by 2
    // with tx = 10, det is 4 and the result has a = 0.5 and tx = -5.
    return AffineTransform {
        d / det,
        -b / det,
        -c / det,
        a / det,
        (c * ty - d * tx) / det,
        (b * tx - a * ty) / det,
    };
}

Point AffineTransform::apply(Point p) const
{
    return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty };
}

Size AffineTransform::apply(Size s) const
{
    return { a * s.width + c * s.height, b * s.width + d * s.height };
}

Rect AffineTransform::apply(const Rect& r) const
{
    if (r.isNull())
        return r;
    // All four corners are needed, because under a rotation the extreme x and y values can come
    // from any of them.
    Point corners[] = {
        apply(Point { r.minX(), r.minY() }),
        apply(Point { r.maxX(), r.minY() }),
        apply(Point { r.minX(), r.maxY() }),
        apply(Point { r.maxX(), r.maxY() }),
    };
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (auto& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // For example, rotating {0, 0, 2, 1} by 90 degrees maps the corners to (0,0), (0,2), (-1,0)
    // and (-1,2), giving about {-1, 0, 1, 2}.
    return { x0, y0, x1 - x0, y1 - y0 };
}

}
