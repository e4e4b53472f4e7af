/*
 * Paints every bitmap resource of the application with cairo. allArtwork returns one fixed table
 * whose entries each hold a file name, two pixel dimensions and the function that paints that
 * image, given the cairo context, a width and a height. The painters share helpers: drawBars adds
 * rounded bars driven by a fresh Noise sequence, so the waveform, launch screen and icon get the
 * same bar pattern at their own scale. drawRoundButton backs Play and Pause, and drawRangeBar
 * backs both range bars. drawGear and drawChevron take an IconState that setIconColor turns into a
 * colour.
 */
#include "Resources/generator/Artwork.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <pango/pangocairo.h>

#include "Resources/generator/Canvas.h"

namespace imagegen {

namespace {

constexpr double pi = std::numbers::pi;

// The palette.
constexpr std::uint32_t kNight = 0x161a24;
constexpr std::uint32_t kSlate = 0x2b2f3a;
constexpr std::uint32_t kInk = 0x3c4048;
constexpr std::uint32_t kTeal = 0x35d0ba;
constexpr std::uint32_t kSky = 0x3a8dff;
constexpr std::uint32_t kRed = 0xe0343a;
constexpr std::uint32_t kAmber = 0xffd60a;
constexpr std::uint32_t kPressed = 0x0a84ff;

// A repeatable pseudo-random sequence in [0, 1), so that every build draws the same picture.
class Noise {
public:
    // A 64-bit linear congruential step; the top 53 bits of the state, divided by 2^53, give a
    // double in [0, 1) that uses the full precision of its mantissa.
    double next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    // Every Noise starts from this same state, so each drawBars call reproduces the same sequence.
    std::uint64_t m_state = 0x9e3779b97f4a7c15ULL;
};

// Mirrored bars around the middle line: a loudness that wanders, beats that decay, some grain.
void drawBars(cairo_t* cr, double x0, double width, double midY, double halfHeight, double step, double barWidth)
{
    Noise noise;
    // Rounded down: 1598 / 3 gives 532 bars for the waveform, and 240 / 8 gives 30 for the launch
    // screen.
    int count = static_cast<int>(width / step);
    double loudness = 0.6;
    for (int i = 0; i < count; ++i) {
        // A random walk of at most 0.06 either way per bar, kept within 0.3..1.0.
        loudness = std::clamp(loudness + (noise.next() - 0.5) * 0.12, 0.3, 1.0);
        // A beat every 24 bars: 1 at its start, e^-1 (about 0.37) six bars later, about 0.02 at
        // bar 23.
        double beat = std::exp(-static_cast<double>(i % 24) / 6.0);
        // At most 0.9 + 0.15 = 1.05, which the clamp below cuts to 0.96. next() is called twice
        // per bar, so adding or moving a call changes every later bar.
        double level = loudness * (0.3 + 0.6 * beat) + 0.15 * noise.next();
        double h = std::clamp(level, 0.04, 0.96) * halfHeight;
        // The corner radius is half the bar width, so bar ends are round; the rectangles only add
        // to the path, and the caller's source and fill colour them all at once.
        roundedRectangle(cr, x0 + i * step, midY - h, barWidth, 2 * h, barWidth / 2);
    }
}

void drawWaveform(cairo_t* cr, int w, int h)
{
    setColor(cr, kNight);
    cairo_paint(cr);
    double mid = h / 2.0;
    // A vertical gradient, sky at the edges and teal on the middle line, set as the source so one
    // fill paints every bar.
    cg::cairo::Pattern fill(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(fill.get(), 0.0, kSky);
    addStop(fill.get(), 0.5, kTeal);
    addStop(fill.get(), 1.0, kSky);
    cairo_set_source(cr, fill.get());
    // On 1600 x 100: bars from x 1 across 1598 pixels, 3 apart and 2 wide, reaching up to 44
    // pixels either side of y 50.
    drawBars(cr, 1, w - 2, mid, mid - 6, 3, 2);
    cairo_fill(cr);
    setColor(cr, 0xffffff, 0.18);
    // A 1-pixel line centred on the middle, drawn over the bars.
    cairo_rectangle(cr, 0, mid - 0.5, w, 1);
    cairo_fill(cr);
}

void drawSliderButton(cairo_t* cr, int w, int h)
{
    // A soft shadow, then the thumb with a top-lit face and three grip lines.
    setColor(cr, 0x000000, 0.25);
    // The shadow is offset 2 pixels right and down; the face's half-pixel offsets put its 1-pixel
    // outline exactly on whole pixels.
    roundedRectangle(cr, 2, 2, w - 3, h - 3, 6);
    cairo_fill(cr);
    cg::cairo::Pattern face(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(face.get(), 0, 0xffffff);
    addStop(face.get(), 1, 0xd3d8df);
    roundedRectangle(cr, 1.5, 0.5, w - 3, h - 2, 6);
    cairo_set_source(cr, face.get());
    // fill_preserve keeps the face's path so the outline strokes the same shape.
    cairo_fill_preserve(cr);
    setColor(cr, 0x7d848e);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    setColor(cr, 0x8d949e);
    for (int i = -1; i <= 1; ++i) {
        cairo_rectangle(cr, w / 2.0 - 5, h / 2.0 + i * 4 - 0.5, 10, 1);
        cairo_fill(cr);
    }
}

// The bars that the range slider stretches from a left cap of 5 and a top cap of 4.
void drawRangeBar(cairo_t* cr, int w, int h, std::uint32_t rgb)
{
    // A translucent body with two 2-pixel rows at top and bottom: on 11 x 9, rows 0-1 and 7-8 get
    // the 95 % colour over the 35 % body.
    setColor(cr, rgb, 0.35);
    cairo_paint(cr);
    setColor(cr, rgb, 0.95);
    cairo_rectangle(cr, 0, 0, w, 2);
    cairo_rectangle(cr, 0, h - 2, w, 2);
    cairo_fill(cr);
}

void drawSpanrailRed(cairo_t* cr, int w, int h) { drawRangeBar(cr, w, h, kRed); }
void drawProgress(cairo_t* cr, int w, int h) { drawRangeBar(cr, w, h, kSky); }

void drawUnselectedSlide(cairo_t* cr, int, int)
{
    // The size is unused: paint covers the whole surface with 55 % black.
    setColor(cr, 0x000000, 0.55);
    cairo_paint(cr);
}

void drawProgressLine(cairo_t* cr, int w, int h)
{
    setColor(cr, kAmber);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
}

void drawRoundButton(cairo_t* cr, int w, int h)
{
    // Two pixels short of half the size, so the 2-pixel ring stays inside: 44 gives radius 20,
    // with the stroke reaching 21.
    double r = std::min(w, h) / 2.0 - 2;
    cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * pi);
    setColor(cr, kSlate, 0.92);
    cairo_fill_preserve(cr);
    setColor(cr, 0xffffff, 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void drawPlay(cairo_t* cr, int w, int h)
{
    // drawRoundButton's stroke clears its path, so the triangle starts a new one.
    drawRoundButton(cr, w, h);
    setColor(cr, 0xffffff);
    cairo_move_to(cr, w * 0.40, h * 0.29);
    cairo_line_to(cr, w * 0.40, h * 0.71);
    cairo_line_to(cr, w * 0.74, h * 0.50);
    cairo_close_path(cr);
    // Filling, then stroking the same triangle 2 pixels wide with a round join, rounds its
    // corners; on 44 x 44 it spans x 17.6..32.56 and y 12.76..31.24.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

void drawPause(cairo_t* cr, int w, int h)
{
    drawRoundButton(cr, w, h);
    setColor(cr, 0xffffff);
    // Two bars 11 % wide, symmetric about the centre: 34..45 % and 55..66 % of the width.
    roundedRectangle(cr, w * 0.34, h * 0.29, w * 0.11, h * 0.42, 1.5);
    roundedRectangle(cr, w * 0.55, h * 0.29, w * 0.11, h * 0.42, 1.5);
    cairo_fill(cr);
}

// Two beamed eighth notes inside a box of the given size.
void drawNotes(cairo_t* cr, double x, double y, double w, double h)
{
    // Each head is an ellipse 30 % by 20 % of the box, tilted by -0.35 radians.
    double headW = w * 0.30, headH = h * 0.20;
    double stemWidth = w * 0.07;
    auto head = [&](double cx, double cy) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, -0.35);
        cairo_scale(cr, headW / 2, headH / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
        // cairo keeps the path in device space, so restoring the matrix before the fill keeps the
        // rotated ellipse while later drawing is untransformed.
        cairo_restore(cr);
        cairo_fill(cr);
    };
    double leftX = x + headW / 2, rightX = x + w - headW / 2;
    // The right head sits higher, its bottom at 82 % of the box, so the beam slopes up to the
    // right.
    double leftY = y + h - headH / 2, rightY = y + h * 0.82 - headH / 2;
    head(leftX, leftY);
    head(rightX, rightY);
    // Each stem runs along its head's right edge; the left one rises from 12 % of the box and the
    // right one from the top, matching the beam's slope.
    double stemLeft = leftX + headW / 2 - stemWidth, stemRight = rightX + headW / 2 - stemWidth;
    cairo_rectangle(cr, stemLeft, y + h * 0.12, stemWidth, leftY - y - h * 0.12);
    cairo_rectangle(cr, stemRight, y, stemWidth, rightY - y);
    cairo_fill(cr);
    // The beam is a parallelogram 13 % of the box tall joining the two stem tops.
    double beam = h * 0.13;
    cairo_move_to(cr, stemLeft, y + h * 0.12);
    cairo_line_to(cr, stemRight + stemWidth, y);
    cairo_line_to(cr, stemRight + stemWidth, y + beam);
    cairo_line_to(cr, stemLeft, y + h * 0.12 + beam);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void drawNoArtwork(cairo_t* cr, int w, int h)
{
    cg::cairo::Pattern grey(cairo_pattern_create_linear(0, 0, w, h));
    addStop(grey.get(), 0, 0x9aa0a8);
    addStop(grey.get(), 1, 0x5f656e);
    cairo_set_source(cr, grey.get());
    cairo_paint(cr);
    setColor(cr, 0xffffff, 0.12);
    // A faint disc of radius 0.38 h, 34.2 on the 100 x 90 image, behind the notes.
    cairo_arc(cr, w / 2.0, h / 2.0, h * 0.38, 0, 2 * pi);
    cairo_fill(cr);
    setColor(cr, 0xf2f3f5, 0.92);
    // The notes' box is centred: 32 x 43.2 at (34, 23.4), so its centre is at (50, 45).
    drawNotes(cr, w * 0.34, h * 0.26, w * 0.32, h * 0.48);
}

void drawMicrophone(cairo_t* cr, int w, int h)
{
    double cx = w / 2.0;
    // Capsule with a grille.
    roundedRectangle(cr, cx - 12, 4, 24, 44, 12);
    setColor(cr, 0xffffff, 0.95);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // The capsule clips the grille lines to its outline; the clip also consumes the path, so the
    // arc below starts on an empty path with no joining line.
    cairo_clip(cr);
    setColor(cr, 0x9aa0a8);
    // Lines at y 12, 18, 24, 30, 36 and 42.
    for (double y = 12; y < 46; y += 6) {
        cairo_rectangle(cr, cx - 12, y, 24, 1.5);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Holder, stand and base.
    setColor(cr, 0xffffff, 0.95);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // In cairo's y-down space, arc_negative from pi to 0 sweeps through the bottom: a U from (cx -
    // 19, 34) down to y 53, where the stand begins.
    cairo_arc_negative(cr, cx, 34, 19, pi, 0);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, 53);
    // On 60 x 80 the stand runs to y 72, and the base lies at y 74, 26 pixels wide.
    cairo_line_to(cr, cx, h - 8);
    cairo_move_to(cr, cx - 13, h - 6);
    cairo_line_to(cr, cx + 13, h - 6);
    cairo_stroke(cr);
}

enum class IconState {
    Normal,
    Pressed,
    Disabled,
};

void setIconColor(cairo_t* cr, IconState state)
{
    // Normal and any other value fall to the default ink colour.
    switch (state) {
    case IconState::Pressed:
        setColor(cr, kPressed);
        break;
    case IconState::Disabled:
        setColor(cr, kInk, 0.3);
        break;
    default:
        setColor(cr, kInk);
        break;
    }
}

void drawGear(cairo_t* cr, int w, int h, IconState state)
{
    double cx = w / 2.0, cy = h / 2.0;
    constexpr int teeth = 8;
    double outer = w * 0.46, inner = w * 0.34;
    // 32 points around the centre, starting at the top, in groups of four: two on the outer radius
    // make a tooth and two on the inner make a gap, giving 8 teeth.
    for (int i = 0; i < teeth * 4; ++i) {
        double angle = i * 2 * pi / (teeth * 4) - pi / 2;
        double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        double px = cx + r * std::cos(angle), py = cy + r * std::sin(angle);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    // A new sub-path keeps the hole's arc from joining the outline with a line, and the even-odd
    // rule leaves the circle empty. On 28 x 28: outer 12.88, inner 9.52, hole 3.92.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, w * 0.14, 0, 2 * pi);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setIconColor(cr, state);
    cairo_fill(cr);
}

void drawChevron(cairo_t* cr, int w, int h, bool pointsLeft, IconState state)
{
    // Mirror positions on 28 pixels: a left chevron has its tip at 8.96 and tails at 17.36, a
    // right one its tip at 19.04 and tails at 10.64, both from y 5.6 to 22.4.
    double tipX = pointsLeft ? w * 0.32 : w * 0.68;
    double tailX = pointsLeft ? w * 0.62 : w * 0.38;
    cairo_move_to(cr, tailX, h * 0.2);
    cairo_line_to(cr, tipX, h * 0.5);
    cairo_line_to(cr, tailX, h * 0.8);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setIconColor(cr, state);
    cairo_stroke(cr);
}

void drawTools(cairo_t* cr, int w, int h) { drawGear(cr, w, h, IconState::Normal); }
void drawToolsPressed(cairo_t* cr, int w, int h) { drawGear(cr, w, h, IconState::Pressed); }
void drawBack(cairo_t* cr, int w, int h) { drawChevron(cr, w, h, true, IconState::Normal); }
void drawBackPressed(cairo_t* cr, int w, int h) { drawChevron(cr, w, h, true, IconState::Pressed); }
void drawBackDisabled(cairo_t* cr, int w, int h) { drawChevron(cr, w, h, true, IconState::Disabled); }
void drawForward(cairo_t* cr, int w, int h) { drawChevron(cr, w, h, false, IconState::Normal); }
void drawForwardPressed(cairo_t* cr, int w, int h) { drawChevron(cr, w, h, false, IconState::Pressed); }
void drawForwardDisabled(cairo_t* cr, int w, int h) { drawChevron(cr, w, h, false, IconState::Disabled); }

void showCenteredText(cairo_t* cr, const char* text, const char* font, double y, double width)
{
    cg::cairo::GObject<PangoLayout> layout(pango_cairo_create_layout(cr));
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);
    pango_layout_set_text(layout.get(), text, -1);
    // The layout is width wide, in Pango units, and its text is centred inside it starting from x
    // 0; y is the layout's top edge.
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
    cairo_move_to(cr, 0, y);
    pango_cairo_show_layout(cr, layout.get());
}

void drawLaunchScreen(cairo_t* cr, int w, int h)
{
    cg::cairo::Pattern sky(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(sky.get(), 0, 0x1b2030);
    addStop(sky.get(), 1, 0x313a58);
    cairo_set_source(cr, sky.get());
    cairo_paint(cr);

    // On 320 x 568 the bar line sits at y 238.56, and the gradient spans 60 pixels either side of
    // it.
    double mid = h * 0.42;
    cg::cairo::Pattern bars(cairo_pattern_create_linear(0, mid - 60, 0, mid + 60));
    addStop(bars.get(), 0, kSky);
    addStop(bars.get(), 0.5, kTeal);
    addStop(bars.get(), 1, kSky);
    cairo_set_source(cr, bars.get());
    // 30 bars, 5 wide and 8 apart, across the middle 240 pixels, reaching up to 56 pixels either
    // side of the line.
    drawBars(cr, 40, w - 80, mid, 56, 8, 5);
    cairo_fill(cr);

    setColor(cr, 0xffffff);
    showCenteredText(cr, "Corvchime", "DejaVu Sans Bold 30px", mid + 90, w);
    setColor(cr, 0xc9cfdb);
    // The title's top is 90 below the bar line and the subtitle's 134 below it.
    showCenteredText(cr, "Ringtone maker", "DejaVu Sans 15px", mid + 134, w);
}

void drawCloseBox(cairo_t* cr, int w, int h)
{
    // On 30 x 30: radius 13, with the cross arms reaching 0.42 r = 5.46 from the centre along both
    // diagonals.
    double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 2;
    cairo_arc(cr, cx, cy, r, 0, 2 * pi);
    setColor(cr, 0x1c1c1e, 0.88);
    cairo_fill_preserve(cr);
    setColor(cr, 0xffffff);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    double d = r * 0.42;
    cairo_move_to(cr, cx - d, cy - d);
    cairo_line_to(cr, cx + d, cy + d);
    cairo_move_to(cr, cx + d, cy - d);
    cairo_line_to(cr, cx - d, cy + d);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// The application's icon on the desktop: the launch screen's night sky and sound bars on a
// rounded square, with a bell of the same light above them.
void drawAppIcon(cairo_t* cr, int w, int h)
{
    // Drawn in the top-left square of side min(w, h); every listed icon size is square.
    const double size = std::min(w, h);
    const double margin = size * 0.06;
    // On 256: a 15.36 margin, a 51.2 corner radius and a 3.072-wide outline straddling the edge.
    roundedRectangle(cr, margin, margin, size - 2 * margin, size - 2 * margin, size * 0.2);
    cg::cairo::Pattern sky(cairo_pattern_create_linear(0, margin, 0, size - margin));
    addStop(sky.get(), 0, 0x1b2030);
    addStop(sky.get(), 1, 0x313a58);
    cairo_set_source(cr, sky.get());
    cairo_fill_preserve(cr);
    setColor(cr, 0xffffff, 0.12);
    cairo_set_line_width(cr, size * 0.012);
    cairo_stroke(cr);

    const double mid = size * 0.64;
    cg::cairo::Pattern bars(cairo_pattern_create_linear(0, mid - size * 0.2, 0, mid + size * 0.2));
    addStop(bars.get(), 0, kSky);
    addStop(bars.get(), 0.5, kTeal);
    addStop(bars.get(), 1, kSky);
    cairo_set_source(cr, bars.get());
    // The bars cover the middle 60 % of the width around a line at 64 % of the height, below the
    // bell.
    drawBars(cr, size * 0.2, size * 0.6, mid, size * 0.17, size * 0.075, size * 0.045);
    cairo_fill(cr);

    // The bell: a dome flaring out to its lip, and its clapper.
    const double cx = size / 2, top = size * 0.17, lip = size * 0.4, half = size * 0.15;
    cairo_move_to(cr, cx - half, lip);
    cairo_curve_to(cr, cx - half * 0.7, lip - size * 0.04, cx - half * 0.75, top, cx, top);
    cairo_curve_to(cr, cx + half * 0.75, top, cx + half * 0.7, lip - size * 0.04, cx + half, lip);
    // close_path draws the straight lip back along y = lip.
    cairo_close_path(cr);
    setColor(cr, kAmber);
    cairo_fill(cr);
    // The fill consumed the dome's path, so the clapper circle, radius 0.03 of the size, starts
    // fresh just below the lip.
    cairo_arc(cr, cx, lip + size * 0.035, size * 0.03, 0, 2 * pi);
    cairo_fill(cr);
}

}

const std::vector<Artwork>& allArtwork()
{
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid; C++ makes that first initialisation thread-safe.
    static const std::vector<Artwork> list {
        { "waveform.png", 1600, 100, drawWaveform },
        { "sliderButton.png", 24, 44, drawSliderButton },
        { "Spanrail.bundle/SpanrailRed.png", 11, 9, drawSpanrailRed },
        { "Spanrail.bundle/progress.png", 11, 9, drawProgress },
        { "unselectedSlide.png", 11, 9, drawUnselectedSlide },
        { "progressLine.png", 2, 100, drawProgressLine },
        { "Play.png", 44, 44, drawPlay },
        { "Pause.png", 44, 44, drawPause },
        { "noAtwork.png", 100, 90, drawNoArtwork },
        { "microphone.png", 60, 80, drawMicrophone },
        { "toolbar_light_tools.png", 28, 28, drawTools },
        { "toolbar_light_tools_pressed.png", 28, 28, drawToolsPressed },
        { "toolbar_light_back.png", 28, 28, drawBack },
        { "toolbar_light_back_pressed.png", 28, 28, drawBackPressed },
        { "toolbar_light_back_disabled.png", 28, 28, drawBackDisabled },
        { "toolbar_light_forward.png", 28, 28, drawForward },
        { "toolbar_light_forward_pressed.png", 28, 28, drawForwardPressed },
        { "toolbar_light_forward_disabled.png", 28, 28, drawForwardDisabled },
        { "Default.png", 320, 568, drawLaunchScreen },
        { "closebox.png", 30, 30, drawCloseBox },
        // The desktop's icon theme finds these, at the sizes a window manager asks for, once the
        // bundle's "icons" folder is one of its places.
        { "icons/hicolor/16x16/apps/corvchime.png", 16, 16, drawAppIcon },
        { "icons/hicolor/32x32/apps/corvchime.png", 32, 32, drawAppIcon },
        { "icons/hicolor/48x48/apps/corvchime.png", 48, 48, drawAppIcon },
        { "icons/hicolor/64x64/apps/corvchime.png", 64, 64, drawAppIcon },
        { "icons/hicolor/128x128/apps/corvchime.png", 128, 128, drawAppIcon },
        { "icons/hicolor/256x256/apps/corvchime.png", 256, 256, drawAppIcon },
    };
    return list;
}

}
