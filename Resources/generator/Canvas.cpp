/*
 * Builds the ARGB surface and cairo context behind a Canvas, and scales the context so that
 * pictures draw in points while the surface holds points times the scale in pixels. Once drawing
 * is done, the surface is written out as PNG. The free helpers turn a 0xRRGGBB integer into
 * cairo's 0 to 1 channels and trace rounded rectangles.
 */
#include "Resources/generator/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>

namespace imagegen {

Canvas::Canvas(int width, int height, double scale)
    : m_width(width)
    , m_height(height)
    , m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(width * scale)),
          static_cast<int>(std::lround(height * scale))))
    , m_cr(cairo_create(m_surface.get()))
{
    cairo_scale(m_cr.get(), scale, scale);
}

bool Canvas::writePNG(const std::filesystem::path& path) const
{
    if (cairo_status(m_cr.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return false;
    cairo_surface_flush(m_surface.get());
    return cairo_surface_write_to_png(m_surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void setColor(cairo_t* cr, std::uint32_t rgb, double alpha)
{
    // Each byte becomes a fraction of 255. For example, 0xFF8000 gives red 1.0, green about 0.502
    // and blue 0.0.
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

void addStop(cairo_pattern_t* pattern, double offset, std::uint32_t rgb, double alpha)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
        (rgb & 0xff) / 255.0, alpha);
}

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius)
{
    constexpr double pi = std::numbers::pi;
    // The radius is capped at half the shorter side. A 20 by 10 box asking for radius 8 gets r =
    // 5, so its short ends become full half circles.
    double r = std::min({ radius, width / 2, height / 2 });
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + width - r, y + height - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + height - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

}
