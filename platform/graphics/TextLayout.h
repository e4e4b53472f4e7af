#pragma once

#include <string_view>
#include <vector>

#include <cairo.h>

#include "platform/graphics/Cairo.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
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

    // Positions in the text are byte offsets into its UTF-8; geometry is relative to the box's
    // top left, as `show` draws.
    // A caret before the character at `index` (after the last one at the end): a rectangle of no
    // width, as tall as its line.
    Rect caretRect(std::size_t index) const;
    // The character boundary nearest to a point: the line at its height (the first or the last
    // beyond them), the boundary nearest along it.
    std::size_t indexAtPoint(Point point) const;
    // What a selection of the characters from `start` to `end` covers, a rectangle per line.
    std::vector<Rect> selectionRects(std::size_t start, std::size_t end) const;

private:
    cairo::GObject<PangoLayout> m_layout;
    double m_boxWidth = 0; // 0 when unbounded
    double m_xOffset = 0; // alignment of an unwrapped line in a bounded box
    double m_shownHeight = 0; // the exact height of the lines shown
    Size m_size;
    int m_lineCount = 0;
};

}
