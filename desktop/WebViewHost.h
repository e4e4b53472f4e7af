#pragma once

#include "platform/graphics/Rect.h"

#include <gtk/gtk.h>
#include <memory>
#include <optional>

namespace ui {
class Window;
}
namespace web {
class WebView;
}

namespace desktop {

// Shows the pages of a window's web views: the web engine's widget of each web view in the window
// lies over the view's frame, where it shows the live page and takes the mouse, the wheel and
// typing, and follows the view when it moves. What the view tree draws above a web view (a sheet,
// an alert, an overlay, a screen sliding over it) stays visible and takes the clicks: while
// anything covers the page, the widget steps aside and the web view draws the page's still image
// in its place. A click in a page gives it the keyboard and makes its web view the tree's first
// responder (a field that was editing stops); a click on the window's own drawing takes the
// keyboard back, and so does the window when the page goes from sight. Widgets of web views that
// leave the window go back to the engine's hidden window. Main thread only.
class WebViewHost {
public:
    WebViewHost() = default;
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // Puts the canvas that draws the window into a layer that the widgets can lie over, and
    // returns that layer: what the GTK window shows.
    GtkWidget* attach(std::weak_ptr<ui::Window> window, GtkWidget* canvas);
    // After each change of the window's drawing: places, shows and hides the widgets.
    void update();
    // Sends every widget back to the engine's hidden window (before the GTK window goes).
    void detach();

    // Where a web view's widget lies (window points) while it shows the page; none otherwise.
    std::optional<cg::Rect> pageFrame(const web::WebView& webView) const;

private:
    void place(web::WebView& webView, const ui::Window& window);
    void adopt(GtkWidget* widget);
    // Back to the engine's hidden window.
    void release(GtkWidget* widget);
    void keepKeyboardInWindow();
    static void onPageFocus(GtkWidget* widget, GParamSpec* property, gpointer self);
    static gboolean onChildPosition(
        GtkOverlay* overlay, GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static void onCanvasPressed(GtkGestureClick* gesture, int presses, double x, double y, gpointer canvas);

    std::weak_ptr<ui::Window> m_window;
    GtkWidget* m_overlay = nullptr; // owned by the GTK window
    GtkWidget* m_canvas = nullptr; // owned by m_overlay
};

}
