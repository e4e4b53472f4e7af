#pragma once

// Printers and pixel helpers for the graphics tests.

#include <cmath>
#include <functional>
#include <ostream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Rect.h"

namespace cg {

inline void PrintTo(const Point& p, std::ostream* os) { *os << fmt::format("{}", p); }
inline void PrintTo(const Size& s, std::ostream* os) { *os << fmt::format("{}", s); }
inline void PrintTo(const Rect& r, std::ostream* os) { *os << fmt::format("{}", r); }
inline void PrintTo(const EdgeInsets& e, std::ostream* os) { *os << fmt::format("{}", e); }
inline void PrintTo(const AffineTransform& t, std::ostream* os) { *os << fmt::format("{}", t); }
inline void PrintTo(const Color& c, std::ostream* os) { *os << c.description(); }

}

namespace graphics_testing {

// Components within `tolerance` (8-bit pixels read back carry about 1/255 of rounding).
inline ::testing::AssertionResult colorNear(const cg::Color& actual, const cg::Color& expected, double tolerance = 0.02)
{
    auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
    bool same = near(actual.alphaComponent(), expected.alphaComponent());
    // The colour of a fully transparent pixel is meaningless.
    if (same && expected.alphaComponent() > 0) {
        same = near(actual.redComponent(), expected.redComponent()) && near(actual.greenComponent(), expected.greenComponent())
            && near(actual.blueComponent(), expected.blueComponent());
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.description() << " is not within " << tolerance << " of " << expected.description();
}

// The number of pixels inside `area` (in pixels) that satisfy `test`.
inline int countPixels(const cg::Image& image, const cg::Rect& area, const std::function<bool(const cg::Color&)>& test)
{
    int count = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y)
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x)
            count += test(image.colorAtPixel(x, y)) ? 1 : 0;
    return count;
}

// The bounding box (in pixels) of the pixels that differ from `background`; null when none do.
inline cg::Rect inkBounds(const cg::Image& image, const cg::Color& background)
{
    cg::Rect bounds = cg::Rect::null();
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (!colorNear(image.colorAtPixel(x, y), background, 0.1))
                bounds.unite({ static_cast<double>(x), static_cast<double>(y), 1, 1 });
    return bounds;
}

}
