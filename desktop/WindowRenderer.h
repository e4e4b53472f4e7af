#pragma once

#include <memory>

#include <cairo.h>

#include "platform/graphics/Cairo.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Rect.h"

namespace ui {
class Window;
}

namespace desktop {

// The pixels of a window on the desktop: a store at the display's scale into which only the
// areas the view tree marked changed are drawn again, and from which every frame is painted.
// Main thread only.
class WindowRenderer {
public:
    // Everything is pending until the first update.
    WindowRenderer(std::shared_ptr<ui::Window> window, double scale);

    double scale() const { return m_scale; }
    // A new scale (the window moved to another display): a new store, all of it pending.
    void setScale(double scale);

    // Marks an area (window coordinates) for the next update.
    void invalidate(const cg::Rect& rect);
    void invalidateAll();
    const cg::Rect& pending() const { return m_pending; }

    // Draws the pending area into the store, widened to whole device pixels; returns that area
    // (null when nothing was pending).
    cg::Rect update();

    // Paints the store at the origin of `cr`, in points.
    void paint(cairo_t* cr) const;

    // What the store holds now.
    cg::ImagePtr image() const;

private:
    void makeStore();

    std::shared_ptr<ui::Window> m_window;
    double m_scale = 1;
    cg::cairo::Surface m_store;
    cg::Rect m_pending = cg::Rect::null();
};

}
