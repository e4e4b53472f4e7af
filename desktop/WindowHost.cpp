/*
 * Shows a ui::Window in a fixed-size GTK top-level window and carries events both ways. When the
 * window reports damage through its display handler, the host marks the area in the
 * WindowRenderer, queues a GTK redraw, updates the web views and moves the input method's cursor
 * area to the field being edited. GTK's draw callback then has the renderer redraw only the
 * pending area into its store and paints the whole store. Event controllers on the canvas, and the
 * input method's commit signal, hand pointer, wheel, key and focus events to InputRouter and
 * KeyboardRouter. Every GTK handler gets `this` as its data, so the destructor must disconnect
 * them all before the host's memory goes. Close requests from the desktop or from the keyboard
 * only reach the application's callback.
 */
#include "desktop/WindowHost.h"

#include <cmath>
#include <string>

#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace desktop {

// The display handler captures a weak pointer because the host owns the window through m_window; a
// strong capture would keep the host and the window alive through each other.
std::shared_ptr<WindowHost> WindowHost::create(std::shared_ptr<ui::Window> window, std::string_view title,
    std::function<void()> onCloseRequest)
{
    // Built with new rather than make_shared because the constructor is protected.
    std::shared_ptr<WindowHost> host(new WindowHost(std::move(window), title, std::move(onCloseRequest)));
    std::weak_ptr<WindowHost> weakHost = host;
    host->m_window->setDisplayHandler([weakHost](const cg::Rect& damage) {
        if (auto self = weakHost.lock())
            self->windowChanged(damage);
    });
    return host;
}

// Members are built in their declaration order, so the renderer, the routers and the web view host
// all see m_window already set. The renderer starts at scale 1, and the first draw replaces that
// with the canvas's scale factor. The keyboard router gets the default display's clipboard and a
// way back into requestClose.
WindowHost::WindowHost(std::shared_ptr<ui::Window> window, std::string_view title, std::function<void()> onCloseRequest)
    : m_window(std::move(window))
    , m_onCloseRequest(std::move(onCloseRequest))
    , m_renderer(m_window, 1)
    , m_input(m_window)
    , m_keyboard(m_window, gdk_display_get_clipboard(gdk_display_get_default()), [this] { requestClose(); })
    , m_inputMethod(gtk_im_multicontext_new())
{
    // The canvas is sized in points and rounded up; a window 320.5 points wide gets a canvas 321
    // wide.
    const cg::Size size = m_window->bounds().size;
    m_gtkWindow = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(m_gtkWindow, std::string(title).c_str());
    // Fixed size, because the renderer's store only follows the window's bounds when a new scale
    // makes it anew.
    gtk_window_set_resizable(m_gtkWindow, FALSE);

    m_canvas = gtk_drawing_area_new();
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(m_canvas), static_cast<int>(std::ceil(size.width)));
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(m_canvas), static_cast<int>(std::ceil(size.height)));
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(m_canvas), onDraw, this, nullptr);
    gtk_widget_set_focusable(m_canvas, TRUE);
    // Whatever attach returns, built around the canvas, becomes the window's only child.
    gtk_window_set_child(m_gtkWindow, m_webViews.attach(m_window, m_canvas));

    // The handler returns TRUE, so GTK never closes the window on its own.
    g_signal_connect(m_gtkWindow, "close-request", G_CALLBACK(onWindowCloseRequest), this);
    // Runs after the canvas and the input method context exist, because every controller is added
    // to the canvas and the context is bound to it.
    connectInput();

    // What the window drew before it was shown is drawn whole on the first frame.
    (void)m_window->takeDamage();
}

// The display handler is cleared first so that no windowChanged can reach a host that is half torn
// down. The GTK objects can outlive this host, so every handler carrying `this` is disconnected
// from each of them before the window is destroyed.
WindowHost::~WindowHost()
{
    m_window->setDisplayHandler(nullptr);
    gtk_im_context_set_client_widget(m_inputMethod.get(), nullptr);
    g_signal_handlers_disconnect_by_data(m_inputMethod.get(), this);
    g_signal_handlers_disconnect_by_data(m_gtkWindow, this);
    g_signal_handlers_disconnect_by_data(m_canvas, this);
    // The controllers belong to the canvas and go with the window, whenever GTK lets it go.
    GListModel* controllers = gtk_widget_observe_controllers(m_canvas);
    // Both the list model and each item come back with a reference the caller owns, hence the
    // unrefs below.
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        gpointer controller = g_list_model_get_item(controllers, i);
        g_signal_handlers_disconnect_by_data(controller, this);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    // The draw function is cleared as well, since it also carries `this`.
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(m_canvas), nullptr, nullptr, nullptr);
    m_webViews.detach();
    gtk_window_destroy(m_gtkWindow);
}

// The drag gesture reacts to the primary button only and reports offsets from where the drag
// began. The key controller passes events to the input method context, which delivers typed text
// through "commit".
void WindowHost::connectInput()
{
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(onDragBegin), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(onDragUpdate), this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(onDragEnd), this);
    g_signal_connect(drag, "cancel", G_CALLBACK(onDragCancel), this);
    gtk_widget_add_controller(m_canvas, GTK_EVENT_CONTROLLER(drag));

    GtkEventController* motion = gtk_event_controller_motion_new();
    // "enter" and "motion" both give a position, so they share one handler that keeps m_pointer
    // current for scroll and zoom.
    g_signal_connect(motion, "enter", G_CALLBACK(onPointerMotion), this);
    g_signal_connect(motion, "motion", G_CALLBACK(onPointerMotion), this);
    gtk_widget_add_controller(m_canvas, motion);

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(onScroll), this);
    gtk_widget_add_controller(m_canvas, scroll);

    GtkEventController* key = gtk_event_controller_key_new();
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(key), m_inputMethod.get());
    g_signal_connect(key, "key-pressed", G_CALLBACK(onKeyPressed), this);
    gtk_widget_add_controller(m_canvas, key);

    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "enter", G_CALLBACK(onFocusEnter), this);
    g_signal_connect(focus, "leave", G_CALLBACK(onFocusLeave), this);
    gtk_widget_add_controller(m_canvas, focus);

    gtk_im_context_set_client_widget(m_inputMethod.get(), m_canvas);
    g_signal_connect(m_inputMethod.get(), "commit", G_CALLBACK(onCommit), this);
}

// Focus goes to the canvas after presenting, so key events and input method focus go there.
void WindowHost::present()
{
    gtk_window_present(m_gtkWindow);
    gtk_widget_grab_focus(m_canvas);
}

// MARK: Drawing

void WindowHost::windowChanged(const cg::Rect& damage)
{
    // The renderer only collects the area here; the drawing happens later on GTK's frame clock in
    // draw.
    m_renderer.invalidate(damage);
    gtk_widget_queue_draw(m_canvas);
    m_webViews.update();
    // Runs on every change, so the input method's cursor area follows a field that moves or
    // resizes.
    followEditingField();
}

void WindowHost::draw(cairo_t* cr)
{
    // On a display of another scale the store is made anew (and drawn whole).
    m_renderer.setScale(gtk_widget_get_scale_factor(m_canvas));
    // A null rect comes back when nothing was pending; the store is still painted whole.
    const cg::Rect redrawn = m_renderer.update();
    m_renderer.paint(cr);
    // The callback is copied first, so it can call setOnFrame without destroying the function that
    // is running.
    if (auto onFrame = m_onFrame)
        onFrame(redrawn);
}

void WindowHost::onDraw(GtkDrawingArea*, cairo_t* cr, int, int, gpointer self)
{
    // The width and height GTK passes are ignored; the store is always painted at its own size.
    static_cast<WindowHost*>(self)->draw(cr);
}

// Reached from GTK's close request and from KeyboardRouter's close callback. The copy keeps the
// function alive even if calling it destroys this host.
void WindowHost::requestClose()
{
    // The application decides; the host takes the window down when it goes.
    if (auto onClose = m_onCloseRequest)
        onClose();
}

gboolean WindowHost::onWindowCloseRequest(GtkWindow*, gpointer self)
{
    static_cast<WindowHost*>(self)->requestClose();
    return TRUE;
}

// MARK: The pointer

void WindowHost::onDragBegin(GtkGestureDrag*, double x, double y, gpointer self)
{
    auto* host = static_cast<WindowHost*>(self);
    // m_pointer is set too, so a zoom right after a press is centred on the press.
    host->m_dragStart = { x, y };
    host->m_pointer = host->m_dragStart;
    host->m_input.pointerPressed(host->m_dragStart);
}

void WindowHost::onDragUpdate(GtkGestureDrag*, double dx, double dy, gpointer self)
{
    auto* host = static_cast<WindowHost*>(self);
    // GTK gives offsets from the start, so the position is rebuilt: a start of (10, 20) with an
    // offset of (5, -3) is (15, 17).
    host->m_input.pointerMoved({ host->m_dragStart.x + dx, host->m_dragStart.y + dy });
}

void WindowHost::onDragEnd(GtkGestureDrag*, double dx, double dy, gpointer self)
{
    auto* host = static_cast<WindowHost*>(self);
    host->m_input.pointerReleased({ host->m_dragStart.x + dx, host->m_dragStart.y + dy });
}

void WindowHost::onDragCancel(GtkGesture*, GdkEventSequence*, gpointer self)
{
    // A cancelled drag has no release point, so it ends through pointerCancelled instead of
    // pointerReleased.
    static_cast<WindowHost*>(self)->m_input.pointerCancelled();
}

void WindowHost::onPointerMotion(GtkEventControllerMotion*, double x, double y, gpointer self)
{
    static_cast<WindowHost*>(self)->m_pointer = { x, y };
}

gboolean WindowHost::onScroll(GtkEventControllerScroll* scroll, double dx, double dy, gpointer self)
{
    auto* host = static_cast<WindowHost*>(self);
    // A wheel's notches, or a touchpad's distance in pixels, which are points here.
    const bool notches = gtk_event_controller_scroll_get_unit(scroll) == GDK_SCROLL_UNIT_WHEEL;
    const auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(scroll));
    // With Ctrl held, a vertical wheel movement zooms around the pointer, and the horizontal part
    // is dropped. Touchpad pixels are first turned into notches. Two notches down give
    // kZoomPerWheelNotch to the power -2, which zooms out; one notch up gives kZoomPerWheelNotch
    // itself.
    if (state & GDK_CONTROL_MASK) {
        const double steps = notches ? dy : dy / InputRouter::kPointsPerWheelNotch;
        return host->m_input.zoom(host->m_pointer, std::pow(InputRouter::kZoomPerWheelNotch, -steps));
    }
    // Without Ctrl, wheel notches become points and touchpad pixels pass through unchanged. The
    // router's answer tells GTK whether the event was used.
    const double unit = notches ? InputRouter::kPointsPerWheelNotch : 1.0;
    return host->m_input.scroll(host->m_pointer, dx * unit, dy * unit);
}

// MARK: The keyboard

gboolean WindowHost::onKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self)
{
    // The router's result goes back to GTK; TRUE stops the key from reaching other handlers.
    return static_cast<WindowHost*>(self)->m_keyboard.keyPressed(keyval, state);
}

void WindowHost::onCommit(GtkIMContext*, const char* text, gpointer self)
{
    static_cast<WindowHost*>(self)->m_keyboard.commitText(text);
}

void WindowHost::onFocusEnter(GtkEventControllerFocus*, gpointer self)
{
    // Input method focus follows the canvas's keyboard focus.
    gtk_im_context_focus_in(static_cast<WindowHost*>(self)->m_inputMethod.get());
}

void WindowHost::onFocusLeave(GtkEventControllerFocus*, gpointer self)
{
    gtk_im_context_focus_out(static_cast<WindowHost*>(self)->m_inputMethod.get());
}

void WindowHost::followEditingField()
{
    // The input method starts afresh for another field and places its windows by the field.
    auto field = m_keyboard.editingView();
    // If the view served last is gone, lock() yields null, so a still-empty field causes no reset.
    if (field != m_editingView.lock()) {
        gtk_im_context_reset(m_inputMethod.get());
        m_editingView = field;
    }
    if (!field)
        return;
    // A null target converts the field to window coordinates, and the canvas draws those
    // one-to-one as points.
    const cg::Rect frame = field->convertRectToView(field->bounds(), nullptr);
    // The origin is truncated and the size rounded up; a frame at x 10.7 and 100.2 wide becomes x
    // 10 and 101 wide.
    const GdkRectangle area { static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y),
        static_cast<int>(std::ceil(frame.size.width)), static_cast<int>(std::ceil(frame.size.height)) };
    gtk_im_context_set_cursor_location(m_inputMethod.get(), &area);
}

}
