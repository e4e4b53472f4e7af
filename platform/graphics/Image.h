#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Cairo.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

namespace cg {

// An immutable picture, shared as ImagePtr (std::shared_ptr<const Image>) and safe to read from
// any thread. Pixels are premultiplied ARGB32 in native byte order, row by row without padding,
// the format cairo draws from. Its size is in points: pixels divided by the scale.
// A resizable image carries cap insets: drawn into a rectangle of another size, its corners keep
// their size, its edges stretch (or tile) along one axis and its middle along both.
class Image {
public:
    enum class ResizingMode {
        Tile,
        Stretch,
    };

    // Decodes PNG, JPEG (and the other still-picture formats FFmpeg reads) from bytes; none for
    // bytes that are not a picture.
    static ImagePtr imageWithData(const ns::Bytes& data, double scale = 1.0);
    // Decodes a host file; a name ending in "@2x" before its extension gives scale 2.
    static ImagePtr imageWithContentsOfFile(const std::filesystem::path& hostPath);
    // An image of the main bundle, found by its name as written ("noAtwork", "noAtwork.png",
    // "Spanrail.bundle/SpanrailRed.png"). Without an extension ".png" is meant; the plain file
    // is preferred and a "@2x" file serves when it is the only one. Cached for the process.
    static ImagePtr imageNamed(std::string_view name);
    // Premultiplied ARGB32 pixels, row by row; none when the count doesn't match the size.
    static ImagePtr imageWithPixels(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale = 1.0);

    Size size() const;
    double scale() const { return m_scale; }
    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    std::span<const std::uint32_t> pixels() const { return *m_pixels; }

    // The colour of one pixel (not premultiplied); clear outside the picture.
    Color colorAtPixel(int x, int y) const;
    // The colour of the pixel under a point.
    Color colorAtPoint(Point) const;

    // Cap insets in points; zero for an image that simply scales.
    const EdgeInsets& capInsets() const { return m_capInsets; }
    ResizingMode resizingMode() const { return m_resizingMode; }
    bool isResizable() const { return !m_capInsets.isZero(); }
    double leftCapWidth() const { return m_capInsets.left; }
    double topCapHeight() const { return m_capInsets.top; }

    // A copy whose middle is the one point column right of the left cap and the one point row
    // below the top cap; the rest are caps. A cap of 0 leaves that direction scaling whole.
    [[nodiscard]] ImagePtr stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const;
    [[nodiscard]] ImagePtr resizableImageWithCapInsets(const EdgeInsets& capInsets, ResizingMode = ResizingMode::Tile) const;

    // The picture drawn at another size (at the same scale, caps applied); none for an empty size.
    [[nodiscard]] ImagePtr imageScaledToSize(Size) const;

    // The picture encoded as PNG; none when encoding fails.
    std::optional<ns::Bytes> pngData() const;
    // Writes the picture as a PNG file. False on failure.
    bool writePNG(const std::filesystem::path& hostPath) const;

    // A cairo surface over the pixels that keeps them alive for as long as it lives.
    cairo::Surface makeSurface() const;

protected:
    Image(int pixelWidth, int pixelHeight, std::shared_ptr<const std::vector<std::uint32_t>> pixels, double scale);

private:
    int m_width = 0;
    int m_height = 0;
    double m_scale = 1.0;
    std::shared_ptr<const std::vector<std::uint32_t>> m_pixels; // shared by resizable copies
    EdgeInsets m_capInsets;
    ResizingMode m_resizingMode = ResizingMode::Stretch;
};

}
