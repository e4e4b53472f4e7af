#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/graphics/Cairo.h"

namespace imagegen {

// A transparent ARGB picture of a size in points, drawn at a scale, written as PNG.
class Canvas {
public:
    Canvas(int width, int height, double scale = 1.0);

    cairo_t* cr() const { return m_cr.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Creates the folders on the way. False when cairo fails or the file can't be written.
    bool writePNG(const std::filesystem::path& path) const;

private:
    int m_width;
    int m_height;
    cg::cairo::Surface m_surface;
    cg::cairo::Context m_cr;
};

// Small drawing helpers shared by the pictures.
void setColor(cairo_t*, std::uint32_t rgb, double alpha = 1.0);
void roundedRectangle(cairo_t*, double x, double y, double width, double height, double radius);
void addStop(cairo_pattern_t*, double offset, std::uint32_t rgb, double alpha = 1.0);

}
