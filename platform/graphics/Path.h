#pragma once

#include <variant>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

namespace cg {

// Radii of a rounded rectangle's corners, in points.
struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    constexpr CornerRadii() = default;
    constexpr CornerRadii(double all)
        : topLeft(all)
        , topRight(all)
        , bottomRight(all)
        , bottomLeft(all)
    {
    }
    constexpr CornerRadii(double tl, double tr, double br, double bl)
        : topLeft(tl)
        , topRight(tr)
        , bottomRight(br)
        , bottomLeft(bl)
    {
    }
    constexpr bool operator==(const CornerRadii&) const = default;
};

// A shape of straight lines, cubic curves and circular arcs, built once and replayed by any
// context (for filling, stroking or clipping). A value type. Arcs run clockwise on screen
// (y grows downward) when `clockwise` is set.
class Path {
public:
    struct MoveTo {
        Point to;
    };
    struct LineTo {
        Point to;
    };
    struct CurveTo {
        Point control1;
        Point control2;
        Point to;
    };
    struct Arc {
        Point center;
        double radius;
        double startAngle;
        double endAngle;
        bool clockwise;
    };
    struct Close { };
    using Element = std::variant<MoveTo, LineTo, CurveTo, Arc, Close>;

    void moveTo(Point);
    void lineTo(Point);
    void curveTo(Point control1, Point control2, Point to);
    void quadCurveTo(Point control, Point to);
    // Joins the current point (if any) to the arc's start with a line, then runs the arc.
    void arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();

    void addRect(const Rect&);
    // Corner radii are shrunk to fit: no radius exceeds half the width or half the height.
    void addRoundedRect(const Rect&, const CornerRadii&);
    void addEllipseInRect(const Rect&);

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }

private:
    std::vector<Element> m_elements;
    Point m_current; // for quadratic curves
    Point m_subpathStart;
};

}
