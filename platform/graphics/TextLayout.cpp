/*
 * Lays out styled text with Pango and answers size, drawing and hit-testing questions from that
 * one layout. The constructor builds the PangoLayout, choosing wrapping, ellipsizing and alignment
 * from the style and box. It then walks the lines to decide how many are shown, recording the
 * shown size, the shown height and a horizontal offset for unwrapped text in a wider box. show,
 * caretRect, indexAtPoint and selectionRects reuse the layout and add the same offset, so their
 * coordinates match what is drawn. Indices are byte offsets into pango's UTF-8 text.
 */
#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <pango/pangocairo.h>

#include "platform/graphics/Font.h"

namespace cg {

namespace {

bool isBounded(double extent)
{
    // Zero, negative, infinite and NaN extents all mean no limit.
    return extent > 0 && std::isfinite(extent);
}

int pangoUnits(double v)
{
    // Pango works in fixed-point units, PANGO_SCALE per point, so 10.5 points gives 10752. The
    // result is capped at INT_MAX so a huge width cannot overflow the int.
    return static_cast<int>(std::min(v * PANGO_SCALE, static_cast<double>(INT_MAX)));
}

// Layouts come out the same at every scale: metrics are not hinted and glyph positions are
// not rounded to device pixels.
void configure(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

cairo::GObject<PangoContext> makeContext(cairo_t* cr)
{
    // With a cairo context, pango takes that target's settings. Without one, the default cairo
    // font map is used.
    cairo::GObject<PangoContext> context(cr ? pango_cairo_create_context(cr)
                                            : pango_font_map_create_context(pango_cairo_font_map_get_default()));
    configure(context.get());
    return context;
}

PangoFontDescription* newDescription(const Font& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.familyName().c_str());
    pango_font_description_set_weight(description, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size takes the point size as device units rather than scaling it by a
    // resolution.
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    return description;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::TruncateHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateTail:
        return PANGO_ELLIPSIZE_END;
    case LineBreakMode::TruncateMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    // Clip, the wrap modes and any other mode draw no ellipsis.
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

PangoAlignment pangoAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Center:
        return PANGO_ALIGN_CENTER;
    case TextAlignment::Right:
        return PANGO_ALIGN_RIGHT;
    default:
        return PANGO_ALIGN_LEFT;
    }
}

}

TextLayout::TextLayout(std::string_view text, const TextStyle& style, Size box, cairo_t* cr)
{
    auto context = makeContext(cr);
    m_layout.reset(pango_layout_new(context.get()));
    PangoLayout* layout = m_layout.get();

    // Invalid UTF-8 would make pango complain and drop the text: repair it instead.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // Passing -1 lets pango read up to the terminating NUL of the repaired copy.
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);

    PangoFontDescription* description = newDescription(style.font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);

    bool boundedWidth = isBounded(box.width);
    bool boundedHeight = isBounded(box.height);
    bool singleLine = style.numberOfLines == 1;
    PangoEllipsizeMode ellipsize = ellipsizeMode(style.lineBreakMode);
    // Unlimited lines in an unlimited height leave nothing to truncate.
    if (style.numberOfLines == 0 && !boundedHeight)
        ellipsize = PANGO_ELLIPSIZE_NONE;
    // A single-line Clip style is laid out at its natural width and cut off by the clip in show
    // instead of wrapping.
    bool clipsUnwrapped = style.lineBreakMode == LineBreakMode::Clip && singleLine;
    bool wraps = boundedWidth && !clipsUnwrapped;

    if (wraps) {
        m_boxWidth = box.width;
        pango_layout_set_width(layout, pangoUnits(box.width));
        // Word wrapping falls back to breaking between characters when a word is wider than the
        // line; CharWrap breaks anywhere.
        pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, pangoAlignment(style.alignment));
        if (ellipsize != PANGO_ELLIPSIZE_NONE) {
            pango_layout_set_ellipsize(layout, ellipsize);
            // A negative height asks pango for at most that many lines per paragraph. With no line
            // count, the box height limits the lines instead.
            pango_layout_set_height(layout, style.numberOfLines > 0 ? -style.numberOfLines : pangoUnits(box.height));
        }
    }

    // The lines shown: as many as the line count allows and fit wholly in the height (at least one).
    int total = pango_layout_get_line_count(layout);
    // A numberOfLines of 0 means no line limit.
    int shown = style.numberOfLines > 0 ? std::min(total, style.numberOfLines) : total;
    double width = 0;
    double bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int index = 0;
    do {
        if (index >= shown)
            break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        double lineBottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
        // The first line always counts, even if it is taller than the box. Each later line must
        // end within the height, with 0.01 of slack for rounding.
        if (index > 0 && boundedHeight && lineBottom > box.height + 0.01)
            break;
        bottom = lineBottom;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle lineLogical;
        pango_layout_line_get_extents(line, nullptr, &lineLogical);
        // The widest shown line sets the width; lines that are not shown never widen it.
        width = std::max(width, static_cast<double>(lineLogical.width) / PANGO_SCALE);
        ++index;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);

    m_lineCount = index;
    m_shownHeight = bottom;
    // Rounds up to whole points but ignores float noise: 12.0004 stays 12, while 12.3 becomes 13.
    m_size = { std::ceil(width - 0.001), std::ceil(bottom - 0.001) };

    // Unwrapped text in a bounded box is placed by hand. A 100-point box holding 60 points of
    // centred text gets an offset of 20.
    if (!wraps && boundedWidth) {
        double free = box.width - width;
        m_xOffset = style.alignment == TextAlignment::Center ? free / 2 : style.alignment == TextAlignment::Right ? free
                                                                                                                  : 0;
        m_boxWidth = box.width;
    }
}

void TextLayout::show(cairo_t* cr, Point origin) const
{
    // No line was shown, so nothing is drawn.
    if (m_lineCount == 0)
        return;
    cairo_save(cr);
    // Without a box width, the clip is the text width plus one point of margin.
    double clipWidth = m_boxWidth > 0 ? m_boxWidth : std::ceil(m_size.width) + 1;
    // Clipping to the shown height hides lines that pango laid out but the line count or box
    // dropped.
    cairo_rectangle(cr, origin.x, origin.y, clipWidth, m_shownHeight);
    cairo_clip(cr);
    // Re-syncs the layout's font settings with this cairo target before drawing.
    pango_cairo_update_layout(cr, m_layout.get());
    cairo_move_to(cr, origin.x + m_xOffset, origin.y);
    pango_cairo_show_layout(cr, m_layout.get());
    cairo_restore(cr);
}

Size TextLayout::measure(std::string_view text, const TextStyle& style, Size box)
{
    // Builds a full layout and keeps only its size.
    return TextLayout(text, style, box).size();
}

namespace {

double points(int pangoValue)
{
    return static_cast<double>(pangoValue) / PANGO_SCALE;
}

// An index of the layout's text, within it.
int clampedIndex(PangoLayout* layout, std::size_t index)
{
    // This is the byte length of the layout's text, so indices past it are clamped to the end.
    const auto length = std::strlen(pango_layout_get_text(layout));
    return static_cast<int>(std::min(index, length));
}

}

Rect TextLayout::caretRect(std::size_t index) const
{
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_layout.get(), clampedIndex(m_layout.get(), index), &strong, nullptr);
    // A zero-width rect at the strong cursor position, shifted by the same offset as the drawn
    // text.
    return { m_xOffset + points(strong.x), points(strong.y), 0, points(strong.height) };
}

std::size_t TextLayout::indexAtPoint(Point point) const
{
    int index = 0;
    int trailing = 0;
    // The offset is removed first, so the point is hit-tested in the layout's own coordinates.
    pango_layout_xy_to_index(m_layout.get(), pangoUnits(point.x - m_xOffset), pangoUnits(point.y), &index, &trailing);
    // `trailing` counts the characters of the grapheme the point lies past the middle of.
    const char* text = pango_layout_get_text(m_layout.get());
    const char* position = text + index;
    // A point past the middle of a two-byte "é" starting at byte 3 gives trailing 1, so this
    // returns 5. The walk never runs past the end of the text.
    for (; trailing > 0 && *position; --trailing)
        position = g_utf8_next_char(position);
    return static_cast<std::size_t>(position - text);
}

std::vector<Rect> TextLayout::selectionRects(std::size_t start, std::size_t end) const
{
    std::vector<Rect> rects;
    // Start and end may come in either order.
    const int from = clampedIndex(m_layout.get(), std::min(start, end));
    const int to = clampedIndex(m_layout.get(), std::max(start, end));
    if (from == to)
        return rects;
    PangoLayoutIter* iter = pango_layout_get_iter(m_layout.get());
    int index = 0;
    do {
        // Lines beyond the shown count are skipped, matching the constructor.
        if (index++ >= m_lineCount)
            break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        // Lines wholly outside the byte range give no rects.
        if (line->start_index + line->length < from || line->start_index > to)
            continue;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        int* ranges = nullptr;
        int count = 0;
        // The range is cut to this line, and pango returns pairs of left and right x edges, one
        // pair per run of the selection.
        pango_layout_line_get_x_ranges(line, std::max(from, line->start_index), std::min(to, line->start_index + line->length), &ranges, &count);
        for (int i = 0; i < count; ++i) {
            const double left = points(ranges[2 * i]);
            const double right = points(ranges[2 * i + 1]);
            // Empty runs are dropped, and each rect spans the line's full logical height.
            if (right > left)
                rects.push_back({ m_xOffset + left, points(logical.y), right - left, points(logical.height) });
        }
        // The ranges array was allocated by pango and is freed here.
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return rects;
}

}
