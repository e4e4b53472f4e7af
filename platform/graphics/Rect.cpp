/*
 * Implements Rect's geometry on doubles. Every reader and set operation goes through
 * standardized(), which turns a negative width or height positive by moving the origin. The null
 * rectangle, marked by an infinite origin, is checked first, so it passes unchanged through
 * offsets and insets and drops out of unions.
 */
#include "platform/graphics/Rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cg {

Rect Rect::null()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Null is marked only by the infinite origin; its size stays zero.
    return { inf, inf, 0, 0 };
}

bool Rect::isNull() const
{
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool Rect::isEmpty() const
{
    return isNull() || size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const
{
    if (isNull())
        return *this;
    Rect r = *this;
    // For example, {10, 10, -4, 6} becomes {6, 10, 4, 6}.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::minY() const { return standardized().origin.y; }
double Rect::maxX() const { return minX() + width(); }
double Rect::maxY() const { return minY() + height(); }
double Rect::midX() const { return minX() + width() / 2; }
double Rect::midY() const { return minY() + height() / 2; }
double Rect::width() const { return std::abs(size.width); }
double Rect::height() const { return std::abs(size.height); }
Point Rect::center() const { return { midX(), midY() }; }

bool Rect::containsPoint(Point p) const
{
    if (isNull())
        return false;
    // The test is half-open on the max edges, so two rects sharing an edge never both contain a
    // point on it.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::containsRect(const Rect& other) const
{
    if (isNull() || other.isNull())
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const
{
    Rect common = intersection(other);
    // Touching rects give a non-null intersection of zero width, so the area test is needed too.
    // {0, 0, 10, 10} and {10, 0, 5, 5} meet in {10, 0, 0, 5}, which does not count.
    return !common.isNull() && common.size.width > 0 && common.size.height > 0;
}

void Rect::intersect(const Rect& other)
{
    *this = intersection(other);
}

Rect Rect::intersection(const Rect& other) const
{
    if (isNull() || other.isNull())
        return null();
    double x0 = std::max(minX(), other.minX());
    double y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX());
    double y1 = std::min(maxY(), other.maxY());
    // Equal edges are kept, so a shared edge yields a zero-size rect rather than null.
    if (x1 < x0 || y1 < y0)
        return null();
    return { x0, y0, x1 - x0, y1 - y0 };
}

void Rect::unite(const Rect& other)
{
    *this = united(other);
}

Rect Rect::united(const Rect& other) const
{
    // A null side contributes nothing, and the result is standardised either way.
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    double x0 = std::min(minX(), other.minX());
    double y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX());
    double y1 = std::max(maxY(), other.maxY());
    return { x0, y0, x1 - x0, y1 - y0 };
}

void Rect::offset(double dx, double dy)
{
    *this = offsetBy(dx, dy);
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    return { origin.offsetBy(dx, dy), size };
}

void Rect::inset(double dx, double dy)
{
    *this = insetBy(dx, dy);
}

Rect Rect::insetBy(double dx, double dy) const
{
    return insetBy(EdgeInsets { dy, dx, dy, dx });
}

void Rect::inset(const EdgeInsets& insets)
{
    *this = insetBy(insets);
}

Rect Rect::insetBy(const EdgeInsets& insets) const
{
    if (isNull())
        return *this;
    Rect r = standardized();
    r.origin.x += insets.left;
    r.origin.y += insets.top;
    r.size.width -= insets.left + insets.right;
    r.size.height -= insets.top + insets.bottom;
    // An over-large inset gives null: width 10 with left and right of 6 each leaves -2.
    if (r.size.width < 0 || r.size.height < 0)
        return null();
    return r;
}

void Rect::makeIntegral()
{
    *this = integral();
}

Rect Rect::integral() const
{
    if (isNull())
        return *this;
    // Rounds outward, so {0.5, 1.2, 2, 2} becomes {0, 1, 3, 3}.
    double x0 = std::floor(minX());
    double y0 = std::floor(minY());
    double x1 = std::ceil(maxX());
    double y1 = std::ceil(maxY());
    return { x0, y0, x1 - x0, y1 - y0 };
}

}
