/*
 * Keeps a Cairo image of the whole window, with its device scale set to the display's scale so
 * drawing is done in points. invalidate gathers dirty areas into one pending rect; update has the
 * window draw that rect into the image and clears it; paint copies the whole image out. A new
 * image, at construction or on a new scale, makes everything pending.
 */
#include "desktop/WindowRenderer.h"

#include <cmath>

#include "platform/graphics/Context.h"
#include "platform/uikit/Window.h"

namespace desktop {

WindowRenderer::WindowRenderer(std::shared_ptr<ui::Window> window, double scale)
    : m_window(std::move(window))
    , m_scale(scale > 0 ? scale : 1)
{
    makeStore();
}

void WindowRenderer::setScale(double scale)
{
    // The `!(scale > 0)` form also rejects NaN.
    if (!(scale > 0) || scale == m_scale)
        return;
    m_scale = scale;
    makeStore();
}

void WindowRenderer::makeStore()
{
    const cg::Size size = m_window->bounds().size;
    // At least one pixel; 100.3 points at scale 2 need ceil(200.6) = 201 pixels.
    const int width = std::max(1, static_cast<int>(std::ceil(size.width * m_scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(size.height * m_scale)));
    m_store.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_set_device_scale(m_store.get(), m_scale, m_scale);
    invalidateAll();
}

void WindowRenderer::invalidate(const cg::Rect& rect)
{
    // Only the part inside the bounds counts, and the pending rect grows to the union of all the
    // parts.
    cg::Rect visible = rect.intersection({ {}, m_window->bounds().size });
    if (visible.isNull() || visible.isEmpty())
        return;
    m_pending = m_pending.isNull() ? visible : m_pending.united(visible);
}

void WindowRenderer::invalidateAll()
{
    m_pending = { {}, m_window->bounds().size };
}

cg::Rect WindowRenderer::update()
{
    if (m_pending.isNull())
        return m_pending;
    // Whole device pixels, so that no edge is blended with what the store held before.
    const double left = std::floor(m_pending.minX() * m_scale) / m_scale;
    const double top = std::floor(m_pending.minY() * m_scale) / m_scale;
    const double right = std::ceil(m_pending.maxX() * m_scale) / m_scale;
    const double bottom = std::ceil(m_pending.maxY() * m_scale) / m_scale;
    const cg::Rect area { left, top, right - left, bottom - top };
    m_pending = cg::Rect::null();

    cg::cairo::Context cr(cairo_create(m_store.get()));
    auto context = cg::Context::contextWithCairo(cr.get());
    m_window->drawWindowRect(*context, area);
    cairo_surface_flush(m_store.get());
    return area;
}

void WindowRenderer::paint(cairo_t* cr) const
{
    cairo_save(cr);
    cairo_set_source_surface(cr, m_store.get(), 0, 0);
    // SOURCE replaces the destination, alpha included, instead of blending the store over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

cg::ImagePtr WindowRenderer::image() const
{
    cg::cairo::Context cr(cairo_create(m_store.get()));
    return cg::Context::contextWithCairo(cr.get())->image();
}

}
