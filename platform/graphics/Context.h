#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Cairo.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/TextStyle.h"

namespace cg {

enum class LineCap {
    Butt,
    Round,
    Square,
};

enum class LineJoin {
    Miter,
    Round,
    Bevel,
};

// A drawing context over cairo, in points with y growing downward. A bitmap context draws into
// pixels of its own (size times scale) and hands them out as an image; a context can also wrap a
// cairo context that someone else made (a window's surface). Not thread-safe: one thread draws.
//
// Beside cairo's own state (transform, clip, line settings, current path) the context keeps a
// fill colour, a stroke colour and a global alpha that multiplies everything drawn; saveGState
// and restoreGState (or a StateGuard) save and restore all of it.
class Context {
public:
    // None for an empty or oversized (beyond 32767 pixels a side) size or a scale that isn't positive.
    static std::shared_ptr<Context> bitmapContext(Size, double scale = 1.0);
    // Draws through `cr` (which it references for its own lifetime).
    static std::shared_ptr<Context> contextWithCairo(cairo_t* cr);

    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    cairo_t* cairo() const { return m_cairo.get(); }

    // The pixels drawn so far (bitmap contexts and contexts over an image surface; none for
    // others), at the context's scale.
    ImagePtr image() const;
    // Writes image() as a PNG file. False when there is no image or the write fails.
    bool writePNG(const std::filesystem::path& hostPath) const;

    // Graphics state.
    void saveGState();
    void restoreGState();
    class StateGuard {
    public:
        explicit StateGuard(Context& context)
            : m_context(context)
        {
            m_context.saveGState();
        }
        ~StateGuard() { m_context.restoreGState(); }
        StateGuard(const StateGuard&) = delete;
        StateGuard& operator=(const StateGuard&) = delete;

    private:
        Context& m_context;
    };
    [[nodiscard]] StateGuard saveScope() { return StateGuard(*this); }

    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform&);
    AffineTransform ctm() const;

    void setFillColor(const Color&);
    void setStrokeColor(const Color&);
    const Color& fillColor() const { return m_state.fillColor; }
    const Color& strokeColor() const { return m_state.strokeColor; }
    void setAlpha(double);
    double alpha() const { return m_state.alpha; }
    void setLineWidth(double);
    void setLineCap(LineCap);
    void setLineJoin(LineJoin);

    // Rectangles.
    void fillRect(const Rect&);
    void strokeRect(const Rect&);
    void clearRect(const Rect&); // makes the pixels transparent
    void fillRoundedRect(const Rect&, const CornerRadii&);
    void strokeRoundedRect(const Rect&, const CornerRadii&);
    void fillEllipseInRect(const Rect&);
    void strokeEllipseInRect(const Rect&);

    // The current path: built up, then filled, stroked or made the clip (each of which empties it).
    void beginPath();
    void moveToPoint(Point);
    void addLineToPoint(Point);
    void addCurveToPoint(Point control1, Point control2, Point end);
    void addQuadCurveToPoint(Point control, Point end);
    // Clockwise on screen when `clockwise` is set (y grows downward).
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void closePath();
    void addRect(const Rect&);
    void addPath(const Path&);
    void fillPath();
    void eoFillPath(); // even-odd rule
    void strokePath();

    // Clipping narrows the clip for the rest of the saved state; restore to lift it.
    void clipToRect(const Rect&);
    void clip(); // to the current path
    void clipToPath(const Path&);
    // The clip's bounding box in user space.
    Rect clipBoundingBox() const;

    // Gradients paint the whole clip.
    void drawLinearGradient(const Gradient&, Point start, Point end, GradientOptions = {});
    void drawRadialGradient(const Gradient&, Point startCenter, double startRadius, Point endCenter, double endRadius, GradientOptions = {});

    // Images: scaled into the rectangle (a resizable image keeps its caps), at its own size,
    // or repeated from the rectangle's origin to fill it.
    void drawImage(const Image&, const Rect&);
    void drawImageAtPoint(const Image&, Point);
    void drawTiledImage(const Image&, const Rect&);

    // Text in the fill colour, from the top of the rectangle, laid out as TextLayout does and
    // cut at the rectangle (which may be unbounded in height). Returns the size of the lines drawn.
    Size drawText(std::string_view text, const Rect&, const TextStyle&);
    // Text on one line from a point (its top left), without limits.
    Size drawTextAtPoint(std::string_view text, Point, const Font&);

protected:
    explicit Context(cairo::Context cr);

private:
    struct State {
        Color fillColor = Color::blackColor();
        Color strokeColor = Color::blackColor();
        double alpha = 1.0;
    };

    // Runs `draw` (a fill, a stroke, a text) with the colour as its source, under the global alpha.
    template<typename Draw>
    void drawWithColor(const Color&, Draw&& draw);
    void paintGradient(cairo_pattern_t*, const Gradient&, GradientOptions);
    void drawImagePiece(cairo_surface_t*, const Rect& source, const Rect& destination, bool tile, double scale);

    cairo::Context m_cairo;
    State m_state;
    std::vector<State> m_savedStates;
};

}
