#include "desktop/WebViewHost.h"

#include "platform/graphics/Cairo.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <cmath>
#include <typeinfo>
#include <vector>

namespace desktop {

namespace {

// Where a widget lies in the overlay, kept on the widget for the overlay's allocation.
constexpr const char* kPageFrameKey = "corvchime-page-frame";

// Below this alpha a view is not seen (the view tree's own threshold for touches).
constexpr double kInvisibleAlpha = 0.01;

cg::Rect windowFrameOf(const ui::View& view)
{
    return view.convertRectToView(view.bounds(), nullptr);
}

bool isSeen(const ui::View& view)
{
    return !view.isHidden() && view.alpha() >= kInvisibleAlpha;
}

// Whether the view and all it is in are seen.
bool isShownInTree(const ui::View& view)
{
    if (!isSeen(view))
        return false;
    for (auto superview = view.superview(); superview; superview = superview->superview()) {
        if (!isSeen(*superview))
            return false;
    }
    return true;
}

// Whether the view paints anything of its own: a background, a border, or the content of a class
// that draws (every class but the plain container).
bool paintsItself(const ui::View& view)
{
    if (view.backgroundColor()
        && (view.backgroundColor()->isPattern() || view.backgroundColor()->alphaComponent() > 0))
        return true;
    return view.borderWidth() > 0 || typeid(view) != typeid(ui::View);
}

// Whether the view, or anything in it, paints into the area (window coordinates).
bool paintsInto(const ui::View& view, const cg::Rect& area)
{
    if (!isSeen(view))
        return false;
    const cg::Rect frame = windowFrameOf(view);
    if (frame.intersects(area) && paintsItself(view))
        return true;
    if (view.clipsToBounds() && !frame.intersects(area))
        return false;
    for (const auto& subview : view.subviews()) {
        if (paintsInto(*subview, area))
            return true;
    }
    return false;
}

// Whether anything the tree draws after the view (its later siblings, and those of each of its
// superviews, with all they hold) reaches into its area.
bool isCovered(const ui::View& view, const cg::Rect& area)
{
    const ui::View* child = &view;
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        const auto& siblings = parent->subviews();
        bool after = false;
        for (const auto& sibling : siblings) {
            if (after && paintsInto(*sibling, area))
                return true;
            after = after || sibling.get() == child;
        }
        child = parent.get();
    }
    return false;
}

// What the widget shows now, as a picture at the display's scale.
cg::ImagePtr pictureOf(GtkWidget* widget)
{
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    if (width <= 0 || height <= 0)
        return nullptr;
    cg::cairo::GObject<GdkPaintable> paintable(gtk_widget_paintable_new(widget));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable.get(), snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node)
        return nullptr;
    const int scale = gtk_widget_get_scale_factor(widget);
    const int pixelWidth = width * scale;
    const int pixelHeight = height * scale;
    std::vector<std::uint32_t> pixels(
        static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight));
    cg::cairo::Surface surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
            CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, pixelWidth * 4));
    {
        cg::cairo::Context cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), scale, scale);
        gsk_render_node_draw(node, cr.get());
    }
    cairo_surface_flush(surface.get());
    gsk_render_node_unref(node);
    return cg::Image::imageWithPixels(pixelWidth, pixelHeight, std::move(pixels), scale);
}

GdkRectangle pixelRect(const cg::Rect& frame)
{
    const int x = static_cast<int>(std::floor(frame.origin.x));
    const int y = static_cast<int>(std::floor(frame.origin.y));
    return { x, y, static_cast<int>(std::ceil(frame.maxX())) - x,
        static_cast<int>(std::ceil(frame.maxY())) - y };
}

}

WebViewHost::~WebViewHost()
{
    detach();
}

GtkWidget* WebViewHost::attach(std::weak_ptr<ui::Window> window, GtkWidget* canvas)
{
    m_window = std::move(window);
    m_canvas = canvas;
    m_overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(m_overlay), canvas);
    g_signal_connect(m_overlay, "get-child-position", G_CALLBACK(onChildPosition), this);

    // Before the canvas's own gestures see the press, and without taking it from them.
    GtkGesture* press = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
    g_signal_connect(press, "pressed", G_CALLBACK(onCanvasPressed), canvas);
    gtk_widget_add_controller(canvas, GTK_EVENT_CONTROLLER(press));
    return m_overlay;
}

void WebViewHost::detach()
{
    if (!m_overlay)
        return;
    for (const auto& webView : web::WebView::liveWebViews()) {
        if (GtkWidget* widget = webView->engineWidget(); widget && gtk_widget_get_parent(widget) == m_overlay)
            release(widget);
    }
    g_signal_handlers_disconnect_by_data(m_overlay, this);
    m_overlay = nullptr;
    m_canvas = nullptr;
}

void WebViewHost::update()
{
    auto window = m_window.lock();
    if (!window || !m_overlay)
        return;
    for (const auto& webView : web::WebView::liveWebViews())
        place(*webView, *window);
    keepKeyboardInWindow();
}

void WebViewHost::keepKeyboardInWindow()
{
    // A page that had the keyboard and went (covered, closed, moved away) gives it back to the
    // window's own drawing, or nothing would take the keys (Escape on the sheet that covers it).
    GtkRoot* root = gtk_widget_get_root(m_overlay);
    if (!root)
        return;
    GtkWidget* focus = gtk_root_get_focus(root);
    if (!focus || !gtk_widget_get_mapped(focus))
        gtk_widget_grab_focus(m_canvas);
}

void WebViewHost::place(web::WebView& webView, const ui::Window& window)
{
    GtkWidget* widget = webView.engineWidget();
    if (!widget)
        return;
    const bool ours = gtk_widget_get_parent(widget) == m_overlay;
    if (webView.window().get() != &window) {
        if (ours)
            release(widget);
        return;
    }
    if (!ours)
        adopt(widget);

    const cg::Rect frame = windowFrameOf(webView).intersection(window.bounds());
    const bool shown = isShownInTree(webView) && !frame.isEmpty();
    const bool covered = shown && isCovered(webView, frame);
    if (!shown || covered) {
        if (gtk_widget_get_visible(widget)) {
            // The page as it was, for the view to draw while the widget is away.
            if (covered)
                webView.setStillImage(pictureOf(widget));
            gtk_widget_set_visible(widget, FALSE);
        }
        return;
    }
    auto* placed = static_cast<GdkRectangle*>(g_object_get_data(G_OBJECT(widget), kPageFrameKey));
    const GdkRectangle wanted = pixelRect(frame);
    if (!placed || !gdk_rectangle_equal(placed, &wanted)) {
        g_object_set_data_full(G_OBJECT(widget), kPageFrameKey, g_memdup2(&wanted, sizeof wanted), g_free);
        gtk_widget_queue_allocate(m_overlay);
    }
    gtk_widget_set_visible(widget, TRUE);
    webView.setStillImage(nullptr);
}

void WebViewHost::adopt(GtkWidget* widget)
{
    g_object_ref(widget);
    if (gtk_widget_get_parent(widget))
        gtk_widget_unparent(widget);
    gtk_widget_set_visible(widget, FALSE);
    g_object_set_data(G_OBJECT(widget), kPageFrameKey, nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), widget);
    g_object_unref(widget);
    g_signal_connect(widget, "notify::has-focus", G_CALLBACK(onPageFocus), this);
}

void WebViewHost::release(GtkWidget* widget)
{
    g_signal_handlers_disconnect_by_data(widget, this);
    web::WebEngine::park(widget);
}

std::optional<cg::Rect> WebViewHost::pageFrame(const web::WebView& webView) const
{
    GtkWidget* widget = webView.engineWidget();
    if (!widget || !m_overlay || gtk_widget_get_parent(widget) != m_overlay
        || !gtk_widget_get_visible(widget))
        return std::nullopt;
    auto* placed = static_cast<GdkRectangle*>(g_object_get_data(G_OBJECT(widget), kPageFrameKey));
    if (!placed)
        return std::nullopt;
    return cg::Rect { static_cast<double>(placed->x), static_cast<double>(placed->y),
        static_cast<double>(placed->width), static_cast<double>(placed->height) };
}

gboolean WebViewHost::onChildPosition(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer)
{
    auto* placed = static_cast<GdkRectangle*>(g_object_get_data(G_OBJECT(widget), kPageFrameKey));
    if (!placed)
        return FALSE;
    *allocation = *placed;
    return TRUE;
}

void WebViewHost::onPageFocus(GtkWidget* widget, GParamSpec*, gpointer)
{
    if (!gtk_widget_has_focus(widget))
        return;
    // The page has the keyboard now: in the tree too, so that a field there stops editing.
    for (const auto& webView : web::WebView::liveWebViews()) {
        if (webView->engineWidget() == widget)
            webView->becomeFirstResponder();
    }
}

void WebViewHost::onCanvasPressed(GtkGestureClick*, int, double, double, gpointer canvas)
{
    // Typing goes to the page while it has the keyboard; a press anywhere else brings it back here.
    gtk_widget_grab_focus(static_cast<GtkWidget*>(canvas));
}

}
