/*
 * Converts colours to and from the premultiplied ARGB32 pixels that cairo uses, and implements
 * pattern colours, descriptions and equality within a tolerance. A pattern colour keeps white
 * components under its image, and colorWithAlphaComponent keeps both the image and the components,
 * changing only the alpha.
 */
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Image.h"

namespace cg {

Color Color::colorWithPatternImage(ImagePtr image)
{
    Color c = whiteColor();
    c.m_pattern = std::move(image);
    return c;
}

Color Color::fromPremultipliedARGB32(std::uint32_t pixel)
{
    // Each stored channel byte is colour × alpha, so dividing by alpha undoes it, and min caps
    // rounding above 1. For example, pixel 0x80400000 gives alpha 128/255 and red 64/128 = 0.5.
    double a = ((pixel >> 24) & 0xff) / 255.0;
    // With zero alpha no colour can be recovered, so the pixel reads as clear.
    if (a == 0)
        return clearColor();
    auto channel = [&](int shift) { return std::min(1.0, ((pixel >> shift) & 0xff) / 255.0 / a); };
    return rgba(channel(16), channel(8), channel(0), a);
}

std::uint32_t Color::premultipliedARGB32() const
{
    // Each value is clamped to 0..1 and rounded to a byte: red 1 at alpha 0.5 gives lround(127.5)
    // = 128.
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    double a = std::clamp(m_alpha, 0.0, 1.0);
    return byte(a) << 24 | byte(m_red * a) << 16 | byte(m_green * a) << 8 | byte(m_blue * a);
}

Color Color::colorWithAlphaComponent(double alpha) const
{
    Color c = *this;
    c.m_alpha = alpha;
    return c;
}

std::string Color::description() const
{
    if (m_pattern)
        return fmt::format("UIPatternColor {}", m_pattern->size());
    return fmt::format("UIDeviceRGBColorSpace {:g} {:g} {:g} {:g}", m_red, m_green, m_blue, m_alpha);
}

bool Color::operator==(const Color& other) const
{
    constexpr double tolerance = 1e-3;
    auto near = [&](double x, double y) { return std::abs(x - y) <= tolerance; };
    // Pattern colours compare by the ImagePtr they hold, not by the pixels of the image.
    return near(m_red, other.m_red) && near(m_green, other.m_green) && near(m_blue, other.m_blue)
        && near(m_alpha, other.m_alpha) && m_pattern == other.m_pattern;
}

}
