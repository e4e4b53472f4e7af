#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Forward.h"
#include "platform/graphics/Point.h"

// Xlib's types, kept out of the tests (Xlib's macros clash with everyone's names).
struct _XDisplay;

// A user at an X display, for the desktop tests: finds top-level windows by title, looks at them
// (the pixels the X server shows), and acts through the XTEST extension (the pointer, its buttons
// and wheel, the keyboard), exactly as devices would. Window-relative points are in pixels.
class XSession {
public:
    using WindowId = unsigned long;

    // Opens the display; isOpen() tells whether that worked.
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // A mapped top-level window with that title (its WM_NAME or _NET_WM_NAME); none if none.
    std::optional<WindowId> findWindow(std::string_view title);
    // Whether the window still exists and is mapped.
    bool isViewable(WindowId window);
    // The window's inner size in pixels.
    std::optional<std::pair<int, int>> size(WindowId window);

    // What the screen shows of the window now.
    cg::ImagePtr capture(WindowId window);
    // The window's title (_NET_WM_NAME, else WM_NAME).
    std::optional<std::string> title(WindowId window);
    // The largest of the icons the window gives the window manager (_NET_WM_ICON); none if none.
    cg::ImagePtr icon(WindowId window);

    // Gives the window the keyboard, as a window manager would on a click.
    void focus(WindowId window);

    // The pointer. A click is a press and a release of the left button at one point.
    void moveTo(WindowId window, cg::Point point);
    void press(WindowId window, cg::Point point);
    void release();
    void click(WindowId window, cg::Point point);
    // Notches of the wheel at a point: positive down (towards the user), negative up. With
    // `control`, Ctrl is held meanwhile.
    void wheel(WindowId window, cg::Point point, int notches, bool control = false);

    // Typing: each character of printable ASCII text, with Shift where the keyboard needs it.
    void type(std::string_view text);
    // Modifier keys held while a key is pressed.
    enum Modifiers : unsigned {
        NoModifiers = 0,
        Shift = 1,
        Control = 2,
    };
    // A key by its X keysym name ("Return", "BackSpace", "a"), the modifiers held meanwhile.
    void pressKey(const char* keysymName, unsigned modifiers = NoModifiers);

    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void requestClose(WindowId window);

private:
    void tapKey(unsigned long keysym, unsigned modifiers = NoModifiers);
    cg::Point toRoot(WindowId window, cg::Point point);
    void flush();

    _XDisplay* m_display = nullptr;
};
