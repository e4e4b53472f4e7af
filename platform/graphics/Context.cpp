/*
 * Wraps one cairo context as the drawing context. Paths, the CTM, line width, cap and join go
 * straight to cairo, while the fill colour, stroke colour and alpha live in m_state and are
 * applied at each fill, stroke or paint through drawWithColor. saveGState and restoreGState push
 * and pop cairo's state and m_state together. bitmapContext and contextWithCairo are the two
 * factories, and image reads pixels back from an ARGB32 image target. drawImage cuts a resizable
 * image into cap and middle bands with spansOf and draws each band through drawImagePiece.
 */
#include "platform/graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

namespace cg {

namespace {

// bitmapContext returns null for any side above this instead of asking cairo for the surface.
constexpr int kMaxPixels = 32767; // cairo's largest image side

// Any cap value other than Round and Square becomes butt, which is also what Butt gives.
cairo_line_cap_t cairoCap(LineCap cap)
{
    switch (cap) {
    case LineCap::Round:
        return CAIRO_LINE_CAP_ROUND;
    case LineCap::Square:
        return CAIRO_LINE_CAP_SQUARE;
    default:
        return CAIRO_LINE_CAP_BUTT;
    }
}

// Any join value other than Round and Bevel becomes miter.
cairo_line_join_t cairoJoin(LineJoin join)
{
    switch (join) {
    case LineJoin::Round:
        return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::Bevel:
        return CAIRO_LINE_JOIN_BEVEL;
    default:
        return CAIRO_LINE_JOIN_MITER;
    }
}

// The alpha is passed apart from the colour, so a stop can reuse a colour's RGB at another
// opacity, as the transparent edge stops in paintGradient do.
void addColorStop(cairo_pattern_t* pattern, double location, const Color& c, double alpha)
{
    cairo_pattern_add_color_stop_rgba(pattern, location, c.redComponent(), c.greenComponent(), c.blueComponent(), alpha);
}

// One band of a resizable image along one axis: source pixels and destination points.
struct Span {
    double sourceStart;
    double sourceLength;
    double destinationStart;
    double destinationLength;
    // This is set only on the band between the two caps, and drawImage tiles only pieces in such a
    // band.
    bool middle;
};

// The bands of one axis. Without room for a middle (caps meeting or overlapping in the picture)
// the axis simply scales; caps larger than the destination shrink in proportion.
std::vector<Span> spansOf(double capStart, double capEnd, int pixels, double scale, double destinationStart, double destinationLength)
{
    // Caps are given in points and the image's scale turns them into pixels. For example, caps of
    // 10 and 10 at scale 2 on a 60-pixel side give pixelStart 20, pixelEnd 20 and a 20-pixel
    // middle.
    double pixelStart = std::round(capStart * scale);
    double pixelEnd = std::round(capEnd * scale);
    // With no caps, or with caps that cover the whole image, one band stretches all the pixels
    // over the destination.
    if ((pixelStart == 0 && pixelEnd == 0) || pixelStart + pixelEnd >= pixels)
        return { { 0, static_cast<double>(pixels), destinationStart, destinationLength, false } };
    double a = capStart, b = capEnd;
    // For example, caps of 10 + 10 in a 15-point destination are multiplied by 0.75 to 7.5 each,
    // so the middle band has zero length and drawImagePiece skips it.
    if (a + b > destinationLength) {
        double f = destinationLength / (a + b);
        a *= f;
        b *= f;
    }
    // The three bands are the start cap, the middle and the end cap. Each cap keeps its point size
    // in the destination, and the middle takes the rest.
    return {
        { 0, pixelStart, destinationStart, a, false },
        { pixelStart, pixels - pixelStart - pixelEnd, destinationStart + a, destinationLength - a - b, true },
        { pixels - pixelEnd, pixelEnd, destinationStart + destinationLength - b, b, false },
    };
}

}

namespace {

// The factories create this subclass with std::make_shared and hand it the cairo context it owns.
struct SharedContext : Context {
    explicit SharedContext(cairo::Context cr)
        : Context(std::move(cr))
    {
    }
};

}

Context::Context(cairo::Context cr)
    : m_cairo(std::move(cr))
{
}

Context::~Context()
{
    // A wrapped cairo context goes back to its owner as it came.
    while (!m_savedStates.empty())
        restoreGState();
}

std::shared_ptr<Context> Context::bitmapContext(Size size, double scale)
{
    // Each test is written as !(x > 0), so NaN fails it as well as zero or negative values, and
    // the function returns null.
    if (!(scale > 0) || !(size.width > 0) || !(size.height > 0))
        return nullptr;
    // The point size times the scale is rounded up to whole pixels. The 1e-9 stops a product that
    // lands a hair above a whole number from gaining a pixel. For example, 10.3 × 2 = 20.6 gives
    // 21 pixels.
    double w = std::ceil(size.width * scale - 1e-9);
    double h = std::ceil(size.height * scale - 1e-9);
    if (w > kMaxPixels || h > kMaxPixels)
        return nullptr;
    // The Surface wrapper drops its reference when the function returns. cairo_create keeps its
    // own reference to the target, so the surface lives as long as the context.
    cairo::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // With the device scale set, drawing coordinates are in points and cairo maps them to pixels.
    cairo_surface_set_device_scale(surface.get(), scale, scale);
    cairo::Context cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return std::make_shared<SharedContext>(std::move(cr));
}

std::shared_ptr<Context> Context::contextWithCairo(cairo_t* cr)
{
    if (!cr)
        return nullptr;
    // cairo_reference gives the wrapper a reference of its own, so the caller's reference is
    // untouched and still the caller's to release.
    return std::make_shared<SharedContext>(cairo::Context(cairo_reference(cr)));
}

ImagePtr Context::image() const
{
    cairo_surface_t* target = cairo_get_target(m_cairo.get());
    // Only an image surface in ARGB32 has pixels that can be copied out; any other target gives
    // null.
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    // Flushing makes pending drawing reach the pixel data before it is copied.
    cairo_surface_flush(target);
    int width = cairo_image_surface_get_width(target);
    int height = cairo_image_surface_get_height(target);
    int stride = cairo_image_surface_get_stride(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    if (!data || width <= 0 || height <= 0)
        return nullptr;
    // Rows are copied one at a time because cairo's stride can be wider than width × 4 bytes. The
    // copy is packed with no padding between rows.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, data + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 4);
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    // The x device scale stands for both axes; bitmapContext always sets them equal.
    return Image::imageWithPixels(width, height, std::move(pixels), scaleX);
}

bool Context::writePNG(const std::filesystem::path& hostPath) const
{
    auto picture = image();
    return picture && picture->writePNG(hostPath);
}

void Context::saveGState()
{
    cairo_save(m_cairo.get());
    // m_state is pushed alongside cairo's state because the fill colour, stroke colour and alpha
    // are not kept by cairo.
    m_savedStates.push_back(m_state);
}

void Context::restoreGState()
{
    if (m_savedStates.empty())
        return; // unbalanced: nothing of ours to restore
    cairo_restore(m_cairo.get());
    m_state = std::move(m_savedStates.back());
    m_savedStates.pop_back();
}

// The CTM calls change cairo's matrix directly, so cairo_save and cairo_restore cover them without
// m_state.
void Context::translateCTM(double tx, double ty) { cairo_translate(m_cairo.get(), tx, ty); }
void Context::scaleCTM(double sx, double sy) { cairo_scale(m_cairo.get(), sx, sy); }
void Context::rotateCTM(double radians) { cairo_rotate(m_cairo.get(), radians); }

void Context::concatCTM(const AffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cairo.get(), &m);
}

AffineTransform Context::ctm() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo.get(), &m);
    // cairo's xx, yx, xy, yy, x0, y0 line up with a, b, c, d, tx, ty.
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void Context::setFillColor(const Color& c) { m_state.fillColor = c; }
void Context::setStrokeColor(const Color& c) { m_state.strokeColor = c; }
void Context::setAlpha(double alpha) { m_state.alpha = std::clamp(alpha, 0.0, 1.0); }
// Line width, cap and join are kept only in cairo, and restoreGState brings them back through
// cairo_restore.
void Context::setLineWidth(double width) { cairo_set_line_width(m_cairo.get(), width); }
void Context::setLineCap(LineCap cap) { cairo_set_line_cap(m_cairo.get(), cairoCap(cap)); }
void Context::setLineJoin(LineJoin join) { cairo_set_line_join(m_cairo.get(), cairoJoin(join)); }

template<typename Draw>
void Context::drawWithColor(const Color& color, Draw&& draw)
{
    cairo_t* cr = m_cairo.get();
    // The colour's own alpha is multiplied by the context alpha: 0.5 × 0.4 gives 0.2.
    double alpha = color.alphaComponent() * m_state.alpha;
    if (!color.isPattern()) {
        cairo_set_source_rgba(cr, color.redComponent(), color.greenComponent(), color.blueComponent(), alpha);
        draw();
        return;
    }
    // A pattern is drawn opaque into a group that then goes down with the alpha.
    const Image& tile = *color.patternImage();
    // The pattern matrix maps user points to tile pixels at the image's scale. The pattern keeps
    // the default identity offset, so tiles repeat from the origin of user space.
    auto surface = tile.makeSurface();
    cairo::Pattern pattern(cairo_pattern_create_for_surface(surface.get()));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, tile.scale(), tile.scale());
    cairo_pattern_set_matrix(pattern.get(), &m);
    // draw() consumes the current path inside the group. The paint after cairo_pop_group_to_source
    // then covers only what the group drew, within the current clip.
    cairo_push_group(cr);
    cairo_set_source(cr, pattern.get());
    draw();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

void Context::fillRect(const Rect& r)
{
    beginPath();
    addRect(r);
    fillPath();
}

void Context::strokeRect(const Rect& r)
{
    beginPath();
    addRect(r);
    strokePath();
}

void Context::clearRect(const Rect& r)
{
    // Only the operator and path change here, so plain cairo_save and cairo_restore do. CLEAR
    // erases to transparent whatever the fill colour or alpha, and the current path is cleared
    // too.
    cairo_t* cr = m_cairo.get();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Context::fillRoundedRect(const Rect& r, const CornerRadii& radii)
{
    // Path supplies the rounded geometry, and addPath replays it into a freshly begun cairo path,
    // so any path in progress is dropped.
    Path path;
    path.addRoundedRect(r, radii);
    beginPath();
    addPath(path);
    fillPath();
}

void Context::strokeRoundedRect(const Rect& r, const CornerRadii& radii)
{
    Path path;
    path.addRoundedRect(r, radii);
    beginPath();
    addPath(path);
    strokePath();
}

void Context::fillEllipseInRect(const Rect& r)
{
    Path path;
    path.addEllipseInRect(r);
    beginPath();
    addPath(path);
    fillPath();
}

void Context::strokeEllipseInRect(const Rect& r)
{
    Path path;
    path.addEllipseInRect(r);
    beginPath();
    addPath(path);
    strokePath();
}

void Context::beginPath() { cairo_new_path(m_cairo.get()); }
void Context::moveToPoint(Point p) { cairo_move_to(m_cairo.get(), p.x, p.y); }
void Context::addLineToPoint(Point p) { cairo_line_to(m_cairo.get(), p.x, p.y); }
void Context::closePath() { cairo_close_path(m_cairo.get()); }

void Context::addCurveToPoint(Point c1, Point c2, Point end)
{
    cairo_curve_to(m_cairo.get(), c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void Context::addQuadCurveToPoint(Point control, Point end)
{
    double x = 0, y = 0;
    cairo_get_current_point(m_cairo.get(), &x, &y);
    // A quadratic curve becomes a cubic whose controls lie two thirds of the way from each end
    // toward the quadratic control. From (0,0) with control (3,3) to (6,0), c1 is (2,2) and c2 is
    // (4,2). With no current point, cairo reports (0,0).
    Point c1 { x + 2.0 / 3.0 * (control.x - x), y + 2.0 / 3.0 * (control.y - y) };
    Point c2 { end.x + 2.0 / 3.0 * (control.x - end.x), end.y + 2.0 / 3.0 * (control.y - end.y) };
    addCurveToPoint(c1, c2, end);
}

void Context::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    // cairo_arc draws in the direction of increasing angle, from +x toward +y, which looks
    // clockwise when y points down.
    if (clockwise)
        cairo_arc(m_cairo.get(), center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc_negative(m_cairo.get(), center.x, center.y, radius, startAngle, endAngle);
}

void Context::addRect(const Rect& r)
{
    cairo_rectangle(m_cairo.get(), r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void Context::addPath(const Path& path)
{
    // Each element is replayed with the matching call, and any element that is not a move, line,
    // curve or arc closes the subpath.
    for (const auto& element : path.elements()) {
        std::visit(
            [this](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, Path::MoveTo>)
                    moveToPoint(e.to);
                else if constexpr (std::is_same_v<E, Path::LineTo>)
                    addLineToPoint(e.to);
                else if constexpr (std::is_same_v<E, Path::CurveTo>)
                    addCurveToPoint(e.control1, e.control2, e.to);
                else if constexpr (std::is_same_v<E, Path::Arc>)
                    addArc(e.center, e.radius, e.startAngle, e.endAngle, e.clockwise);
                else
                    closePath();
            },
            element);
    }
}

void Context::fillPath()
{
    // The rule is set on every fill instead of taken from cairo's state, which a wrapped context
    // may bring in with another rule.
    cairo_set_fill_rule(m_cairo.get(), CAIRO_FILL_RULE_WINDING);
    drawWithColor(m_state.fillColor, [this] { cairo_fill(m_cairo.get()); });
}

void Context::eoFillPath()
{
    cairo_t* cr = m_cairo.get();
    // The previous rule is put back afterwards, so even-odd applies to this fill only.
    cairo_fill_rule_t previous = cairo_get_fill_rule(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    drawWithColor(m_state.fillColor, [cr] { cairo_fill(cr); });
    cairo_set_fill_rule(cr, previous);
}

void Context::strokePath()
{
    drawWithColor(m_state.strokeColor, [this] { cairo_stroke(m_cairo.get()); });
}

void Context::clipToRect(const Rect& r)
{
    beginPath();
    addRect(r);
    clip();
}

void Context::clip()
{
    cairo_set_fill_rule(m_cairo.get(), CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cairo.get());
}

void Context::clipToPath(const Path& path)
{
    beginPath();
    addPath(path);
    clip();
}

Rect Context::clipBoundingBox() const
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(m_cairo.get(), &x1, &y1, &x2, &y2);
    return { x1, y1, x2 - x1, y2 - y1 };
}

void Context::paintGradient(cairo_pattern_t* pattern, const Gradient& gradient, GradientOptions options)
{
    const auto& stops = gradient.stops();
    // With no stops, nothing is painted.
    if (stops.empty())
        return;
    // Cairo extends both ends or neither. One end alone is padded with a transparent stop a
    // hair's breadth beyond the other end, so that padding shows nothing there.
    constexpr double hair = 1e-4;
    bool pad = options.drawsBeforeStart || options.drawsAfterEnd;
    // For example, with drawsBeforeStart alone, low is 0 and high is 0.9999. A stop at 0.5 lands
    // at 0.49995, and between 0.9999 and 1 the last colour fades to alpha 0, so the padding past
    // the end is transparent.
    double low = pad && !options.drawsBeforeStart ? hair : 0.0;
    double high = pad && !options.drawsAfterEnd ? 1.0 - hair : 1.0;
    auto place = [&](double location) { return low + location * (high - low); };

    if (low > 0)
        addColorStop(pattern, 0, stops.front().color, 0);
    // The first and last colours are repeated at low and high, so the ends keep those colours even
    // when the stops do not reach 0 or 1.
    addColorStop(pattern, low, stops.front().color, stops.front().color.alphaComponent());
    for (const auto& stop : stops)
        addColorStop(pattern, place(stop.location), stop.color, stop.color.alphaComponent());
    addColorStop(pattern, high, stops.back().color, stops.back().color.alphaComponent());
    if (high < 1)
        addColorStop(pattern, 1, stops.back().color, 0);

    cairo_pattern_set_extend(pattern, pad ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_t* cr = m_cairo.get();
    cairo_set_source(cr, pattern);
    // The whole clip is painted, so a gradient limited to a shape needs the clip set to that shape
    // first.
    cairo_paint_with_alpha(cr, m_state.alpha);
}

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, GradientOptions options)
{
    cairo::Pattern pattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y));
    paintGradient(pattern.get(), gradient, options);
}

void Context::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter, double endRadius, GradientOptions options)
{
    cairo::Pattern pattern(cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius));
    paintGradient(pattern.get(), gradient, options);
}

void Context::drawImagePiece(cairo_surface_t* surface, const Rect& source, const Rect& destination, bool tile, double scale)
{
    // An empty piece or destination draws nothing; zero widths would also make the stretch scale
    // below divide by zero.
    if (source.size.width <= 0 || source.size.height <= 0 || destination.isEmpty())
        return;
    cairo_t* cr = m_cairo.get();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, destination.origin.x, destination.origin.y, destination.size.width, destination.size.height);
    cairo_clip(cr);
    // A sub-surface holds just the source pixels, so padding and repeats use this piece's own edge
    // pixels and not its neighbours'.
    cairo::Surface piece(cairo_surface_create_for_rectangle(surface, source.origin.x, source.origin.y, source.size.width, source.size.height));
    cairo::Pattern pattern(cairo_pattern_create_for_surface(piece.get()));
    cairo_matrix_t m;
    // Tiling maps points to pixels at the image scale, while stretching maps the destination onto
    // the whole piece. For example, a 20-pixel piece drawn 40 points wide gets an x factor of 0.5.
    // In both cases the translation that follows is applied first, so the piece starts at the
    // destination's corner.
    if (tile)
        cairo_matrix_init_scale(&m, scale, scale);
    else
        cairo_matrix_init_scale(&m, source.size.width / destination.size.width, source.size.height / destination.size.height);
    cairo_matrix_translate(&m, -destination.origin.x, -destination.origin.y);
    cairo_pattern_set_matrix(pattern.get(), &m);
    // PAD repeats the edge pixels beyond the piece, so the filter does not fade the border to
    // transparent.
    cairo_pattern_set_extend(pattern.get(), tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
    cairo_set_source(cr, pattern.get());
    cairo_paint_with_alpha(cr, m_state.alpha);
    cairo_restore(cr);
}

void Context::drawImage(const Image& image, const Rect& rect)
{
    Rect destination = rect.standardized();
    if (destination.isEmpty())
        return;
    auto surface = image.makeSurface();
    const EdgeInsets& caps = image.capInsets();
    double scale = image.scale();
    // Columns split the width and rows the height, and every row is drawn with every column, which
    // gives up to nine pieces.
    auto columns = spansOf(caps.left, caps.right, image.pixelWidth(), scale, destination.minX(), destination.width());
    auto rows = spansOf(caps.top, caps.bottom, image.pixelHeight(), scale, destination.minY(), destination.height());
    bool tiles = image.resizingMode() == Image::ResizingMode::Tile;
    for (const auto& row : rows) {
        for (const auto& column : columns) {
            drawImagePiece(surface.get(),
                { column.sourceStart, row.sourceStart, column.sourceLength, row.sourceLength },
                { column.destinationStart, row.destinationStart, column.destinationLength, row.destinationLength },
                tiles && (row.middle || column.middle), scale);
        }
    }
}

void Context::drawImageAtPoint(const Image& image, Point p)
{
    drawImage(image, { p, image.size() });
}

void Context::drawTiledImage(const Image& image, const Rect& rect)
{
    auto surface = image.makeSurface();
    // The whole image repeats over the rectangle from its corner at the image's scale, with no cap
    // bands.
    drawImagePiece(surface.get(), { 0, 0, static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight()) },
        rect.standardized(), true, image.scale());
}

Size Context::drawText(std::string_view text, const Rect& rect, const TextStyle& style)
{
    cairo_t* cr = m_cairo.get();
    // The layout is built before the visibility check, so the size returned is the same whether or
    // not anything is drawn.
    TextLayout layout(text, style, rect.size, cr);
    StateGuard guard(*this);
    // Within what is visible anyway, so that an unbounded rectangle stays within cairo's range.
    Rect visible = rect.intersection(clipBoundingBox());
    if (visible.isEmpty())
        return layout.size();
    clipToRect(visible);
    // The text is placed at the rectangle's origin and not at the visible part's origin, so
    // clipping does not move it.
    drawWithColor(m_state.fillColor, [&] { layout.show(cr, rect.origin); });
    return layout.size();
}

Size Context::drawTextAtPoint(std::string_view text, Point p, const Font& font)
{
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    cairo_t* cr = m_cairo.get();
    // Infinite bounds give the layout no width or height to fit, and unlike drawText nothing is
    // clipped here.
    TextLayout layout(text, { .font = font }, { unbounded, unbounded }, cr);
    drawWithColor(m_state.fillColor, [&] { layout.show(cr, p); });
    return layout.size();
}

}
