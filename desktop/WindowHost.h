#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <gtk/gtk.h>

#include "desktop/InputRouter.h"
#include "desktop/KeyboardRouter.h"
#include "desktop/WebViewHost.h"
#include "desktop/WindowRenderer.h"
#include "platform/graphics/Cairo.h"

namespace ui {
class View;
class Window;
}

namespace desktop {

// A top-level GTK window that shows a window of the view tree: a drawing area the size of the
// window in points (times the display's scale factor in pixels), not resizable, redrawn on GTK's
// frame clock from what the view tree marked changed. The mouse and the wheel reach the view tree
// through an InputRouter, the keyboard through a KeyboardRouter (typed text through GTK's input
// method, which delivers printable text only as committed text). Closing the window from the
// desktop, or with Ctrl+W or Ctrl+Q, calls `onCloseRequest`; the GTK window stays until the host
// goes. GTK must be initialised. Main thread only.
class WindowHost {
public:
    static std::shared_ptr<WindowHost> create(std::shared_ptr<ui::Window> window, std::string_view title,
        std::function<void()> onCloseRequest);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Shows the window and gives it the keyboard.
    void present();

    // Called after each frame is painted, with the area of the view tree drawn anew for it
    // (null when the frame only repainted what was drawn).
    void setOnFrame(std::function<void(const cg::Rect& redrawn)> onFrame) { m_onFrame = std::move(onFrame); }

    GtkWindow* gtkWindow() const { return m_gtkWindow; }
    GtkWidget* canvas() const { return m_canvas; }
    const std::shared_ptr<ui::Window>& window() const { return m_window; }
    const WindowRenderer& renderer() const { return m_renderer; }
    const WebViewHost& webViewHost() const { return m_webViews; }

protected:
    WindowHost(std::shared_ptr<ui::Window> window, std::string_view title, std::function<void()> onCloseRequest);

private:
    void connectInput();
    void requestClose();
    void windowChanged(const cg::Rect& damage);
    void followEditingField();
    void draw(cairo_t* cr);

    static void onDraw(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer self);
    static gboolean onWindowCloseRequest(GtkWindow* window, gpointer self);
    static void onDragBegin(GtkGestureDrag* gesture, double x, double y, gpointer self);
    static void onDragUpdate(GtkGestureDrag* gesture, double dx, double dy, gpointer self);
    static void onDragEnd(GtkGestureDrag* gesture, double dx, double dy, gpointer self);
    static void onDragCancel(GtkGesture* gesture, GdkEventSequence* sequence, gpointer self);
    static void onPointerMotion(GtkEventControllerMotion* motion, double x, double y, gpointer self);
    static gboolean onScroll(GtkEventControllerScroll* scroll, double dx, double dy, gpointer self);
    static gboolean onKeyPressed(GtkEventControllerKey* key, guint keyval, guint keycode, GdkModifierType state, gpointer self);
    static void onCommit(GtkIMContext* context, const char* text, gpointer self);
    static void onFocusEnter(GtkEventControllerFocus* focus, gpointer self);
    static void onFocusLeave(GtkEventControllerFocus* focus, gpointer self);

    std::shared_ptr<ui::Window> m_window;
    std::function<void()> m_onCloseRequest;
    std::function<void(const cg::Rect&)> m_onFrame;
    WindowRenderer m_renderer;
    InputRouter m_input;
    KeyboardRouter m_keyboard;
    WebViewHost m_webViews;

    GtkWindow* m_gtkWindow = nullptr; // GTK's list of top-level windows owns it; destroyed with the host
    GtkWidget* m_canvas = nullptr; // owned by m_gtkWindow
    cg::cairo::GObject<GtkIMContext> m_inputMethod;
    std::weak_ptr<ui::View> m_editingView; // the view the input method last served
    cg::Point m_pointer; // where the pointer was last seen, in points
    cg::Point m_dragStart;
};

}
