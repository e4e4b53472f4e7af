/*
 * Builds a Path by appending elements to a list while tracking the current point and the start of
 * the subpath, so quadCurveTo and close know where the pen is. The shape helpers work only through
 * moveTo, lineTo, arc, curveTo and close, each on the standardised rectangle.
 */
#include "platform/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cg {

void Path::moveTo(Point p)
{
    m_elements.push_back(MoveTo { p });
    m_current = p;
    m_subpathStart = p;
}

void Path::lineTo(Point p)
{
    m_elements.push_back(LineTo { p });
    m_current = p;
}

void Path::curveTo(Point c1, Point c2, Point to)
{
    m_elements.push_back(CurveTo { c1, c2, to });
    m_current = to;
}

void Path::quadCurveTo(Point control, Point to)
{
    Point from = m_current;
    // Each cubic control lies two-thirds of the way from an end point toward the quadratic
    // control. From (0, 0) with control (3, 3) to (6, 0), this gives controls (2, 2) and (4, 2).
    Point c1 { from.x + 2.0 / 3.0 * (control.x - from.x), from.y + 2.0 / 3.0 * (control.y - from.y) };
    Point c2 { to.x + 2.0 / 3.0 * (control.x - to.x), to.y + 2.0 / 3.0 * (control.y - to.y) };
    curveTo(c1, c2, to);
}

void Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    m_elements.push_back(Arc { center, radius, startAngle, endAngle, clockwise });
    // The pen ends on the circle at endAngle: center (0, 0), radius 10 and angle 0 give (10, 0).
    m_current = { center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle) };
}

void Path::close()
{
    m_elements.push_back(Close {});
    // After close, the pen returns to the last moveTo point.
    m_current = m_subpathStart;
}

void Path::addRect(const Rect& r)
{
    Rect s = r.standardized();
    moveTo({ s.minX(), s.minY() });
    lineTo({ s.maxX(), s.minY() });
    lineTo({ s.maxX(), s.maxY() });
    lineTo({ s.minX(), s.maxY() });
    close();
}

void Path::addRoundedRect(const Rect& r, const CornerRadii& radii)
{
    Rect s = r.standardized();
    // Each radius is clamped to between 0 and half the shorter side, so a 100 × 40 rect with
    // radius 30 gets 20.
    double limit = std::min(s.width(), s.height()) / 2;
    auto fit = [limit](double v) { return std::clamp(v, 0.0, limit); };
    double tl = fit(radii.topLeft), tr = fit(radii.topRight), br = fit(radii.bottomRight), bl = fit(radii.bottomLeft);
    constexpr double pi = std::numbers::pi;
    moveTo({ s.minX() + tl, s.minY() });
    // The corners run clockwise on screen from the top edge: top-right, bottom-right, bottom-left,
    // then top-left, each a quarter turn.
    arc({ s.maxX() - tr, s.minY() + tr }, tr, -pi / 2, 0, true);
    arc({ s.maxX() - br, s.maxY() - br }, br, 0, pi / 2, true);
    arc({ s.minX() + bl, s.maxY() - bl }, bl, pi / 2, pi, true);
    arc({ s.minX() + tl, s.minY() + tl }, tl, pi, 3 * pi / 2, true);
    close();
}

void Path::addEllipseInRect(const Rect& r)
{
    // Four cubic quarters; the control distance 0.5523 of the radius matches a circle closely.
    Rect s = r.standardized();
    constexpr double k = 0.5522847498;
    double rx = s.width() / 2, ry = s.height() / 2;
    double cx = s.midX(), cy = s.midY();
    moveTo({ cx + rx, cy });
    curveTo({ cx + rx, cy + k * ry }, { cx + k * rx, cy + ry }, { cx, cy + ry });
    curveTo({ cx - k * rx, cy + ry }, { cx - rx, cy + k * ry }, { cx - rx, cy });
    curveTo({ cx - rx, cy - k * ry }, { cx - k * rx, cy - ry }, { cx, cy - ry });
    curveTo({ cx + k * rx, cy - ry }, { cx + rx, cy - k * ry }, { cx + rx, cy });
    close();
}

}
