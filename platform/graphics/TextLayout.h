#pragma once

#include <string_view>

#include <cairo.h>

#include "platform/graphics/Cairo.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"
#include "platform/graphics/TextStyle.h"

using PangoLayout = struct _PangoLayout;

namespace cg {

// A text laid out by pango in a box of a given width and height (either may be unbounded:
// zero, negative or infinite). Lines that don't fit (beyond the box's height or the style's line
// count) are left out; a truncating mode puts an ellipsis into the last line shown. Laid out the
// same way for measuring and for drawing, so that a measured size is what gets drawn.
class TextLayout {
public:
    // For drawing on `cr`, or for measuring when `cr` is null.
    TextLayout(std::string_view text, const TextStyle&, Size box, cairo_t* cr = nullptr);

    // The extent of the lines shown, rounded up to whole points.
    Size size() const { return m_size; }
    int lineCount() const { return m_lineCount; }

    // Draws the lines shown with the context's current source, their box's top left at `origin`.
    void show(cairo_t*, Point origin) const;

    static Size measure(std::string_view text, const TextStyle&, Size box);

private:
    cairo::GObject<PangoLayout> m_layout;
    double m_boxWidth = 0;       // 0 when unbounded
    double m_xOffset = 0;        // alignment of an unwrapped line in a bounded box
    double m_shownHeight = 0;    // the exact height of the lines shown
    Size m_size;
    int m_lineCount = 0;
};

}
