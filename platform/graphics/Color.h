#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/graphics/Forward.h"

namespace cg {

// A colour in device RGB, components from 0 to 1 and not premultiplied, or a pattern that
// tiles an image (fills with it repeat the image from the drawing space's origin).
// A value type; the default colour is clear.
class Color {
public:
    Color() = default;

    static Color rgba(double red, double green, double blue, double alpha = 1.0)
    {
        return Color(red, green, blue, alpha);
    }
    static Color white(double white, double alpha = 1.0) { return Color(white, white, white, alpha); }
    static Color colorWithPatternImage(ImagePtr image);

    // A premultiplied native-endian ARGB32 pixel, as cairo and cg::Image store them.
    static Color fromPremultipliedARGB32(std::uint32_t pixel);
    std::uint32_t premultipliedARGB32() const;

    static Color blackColor() { return white(0.0); }
    static Color darkGrayColor() { return white(1.0 / 3.0); }
    static Color lightGrayColor() { return white(2.0 / 3.0); }
    static Color whiteColor() { return white(1.0); }
    static Color grayColor() { return white(0.5); }
    static Color redColor() { return rgba(1, 0, 0); }
    static Color greenColor() { return rgba(0, 1, 0); }
    static Color blueColor() { return rgba(0, 0, 1); }
    static Color cyanColor() { return rgba(0, 1, 1); }
    static Color yellowColor() { return rgba(1, 1, 0); }
    static Color magentaColor() { return rgba(1, 0, 1); }
    static Color orangeColor() { return rgba(1, 0.5, 0); }
    static Color purpleColor() { return rgba(0.5, 0, 0.5); }
    static Color brownColor() { return rgba(0.6, 0.4, 0.2); }
    static Color clearColor() { return white(0.0, 0.0); }

    double redComponent() const { return m_red; }
    double greenComponent() const { return m_green; }
    double blueComponent() const { return m_blue; }
    double alphaComponent() const { return m_alpha; }

    // The same colour (or pattern) with another alpha.
    [[nodiscard]] Color colorWithAlphaComponent(double alpha) const;

    bool isPattern() const { return m_pattern != nullptr; }
    const ImagePtr& patternImage() const { return m_pattern; }

    // "UIDeviceRGBColorSpace 1 0.5 0 1", or "UIPatternColor {width, height}" for a pattern.
    std::string description() const;

    // Equal components (within 1/1000 of each other, below what a pixel can tell apart) and the
    // same pattern image.
    bool operator==(const Color&) const;

private:
    Color(double r, double g, double b, double a)
        : m_red(r)
        , m_green(g)
        , m_blue(b)
        , m_alpha(a)
    {
    }

    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
    double m_alpha = 0;
    ImagePtr m_pattern;
};

}

template<>
struct fmt::formatter<cg::Color> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const cg::Color& c, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "{}", c.description());
    }
};
