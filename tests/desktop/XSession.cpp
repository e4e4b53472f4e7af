/*
 * Drives an X display as a user would for the tests, through one Xlib connection opened in the
 * constructor. findWindow scans two levels of the window tree and picks the first viewable window
 * whose title matches. title and icon read window properties, and capture converts a server image
 * to ARGB pixels. Input goes through XTEST fake events addressed in root coordinates, so the
 * pointer calls first translate a window point. Each action ends with flush(), which waits until
 * the server has processed it.
 */
#include "XSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/Image.h"

namespace {

// X errors (a window that went away meanwhile) are answers here, not reasons to exit.
int ignoreErrors(Display*, XErrorEvent*)
{
    // Returning 0 makes Xlib carry on after an error instead of letting its default handler exit;
    // the handler holds for the whole process.
    return 0;
}

std::optional<std::string> textProperty(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so at most 4096 bytes of title are read; for 8-bit text,
    // count is the number of bytes.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &remaining, &data) != Success || !data)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return text;
}

}

XSession::XSession(const std::string& display)
    : m_display(XOpenDisplay(display.c_str()))
{
    XSetErrorHandler(ignoreErrors);
}

XSession::~XSession()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XSession::flush()
{
    // XSync waits until the server has handled every request so far, so a following capture or
    // check sees the effect of the fake input.
    XSync(m_display, False);
}

std::optional<XSession::WindowId> XSession::findWindow(std::string_view title)
{
    const Window root = DefaultRootWindow(m_display);
    // The top-level windows: children of the root, or their children under a reparenting manager.
    std::vector<Window> candidates;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query of the root means no window can be found.
    if (!XQueryTree(m_display, root, &rootReturn, &parent, &children, &count))
        return std::nullopt;
    for (unsigned int i = 0; i < count; ++i) {
        candidates.push_back(children[i]);
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree(m_display, children[i], &rootReturn, &parent, &inner, &innerCount)) {
            candidates.insert(candidates.end(), inner, inner + innerCount);
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    for (Window window : candidates) {
        // Candidates come in stacking order from bottom to top, each frame before its clients; the
        // title must match exactly and the window must be mapped.
        if (this->title(window) == title && isViewable(window))
            return window;
    }
    return std::nullopt;
}

std::optional<std::string> XSession::title(WindowId window)
{
    // _NET_WM_NAME, when present, wins over WM_NAME even if the two differ.
    if (auto name = textProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False)))
        return name;
    return textProperty(m_display, window, XA_WM_NAME);
}

cg::ImagePtr XSession::icon(WindowId window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(m_display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(m_display, window, property, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) != Success || !data)
        return nullptr;
    // Icons one after the other: width, height, then the pixels as ARGB, each in a long.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    cg::ImagePtr largest;
    for (unsigned long at = 0; at + 2 <= count;) {
        const unsigned long width = values[at], height = values[at + 1];
        // A zero size, or an icon running past the data, ends the walk and keeps whatever was
        // already found.
        if (width == 0 || height == 0 || at + 2 + width * height > count)
            break;
        // Only a wider icon replaces the kept one. For example, 1284 values holding a 16 by 16
        // icon (258 values) followed by a 32 by 32 icon (1026 values) yield the 32 by 32 icon.
        if (!largest || static_cast<unsigned long>(largest->pixelWidth()) < width) {
            std::vector<std::uint32_t> pixels(width * height);
            for (unsigned long i = 0; i < width * height; ++i)
                pixels[i] = static_cast<std::uint32_t>(values[at + 2 + i]);
            largest = cg::Image::imageWithPixels(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
        }
        at += 2 + width * height;
    }
    XFree(data);
    return largest;
}

bool XSession::isViewable(WindowId window)
{
    XWindowAttributes attributes;
    // A failed query counts as not viewable, which covers a window that has gone away.
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

std::optional<std::pair<int, int>> XSession::size(WindowId window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return std::nullopt;
    return std::make_pair(attributes.width, attributes.height);
}

cg::ImagePtr XSession::capture(WindowId window)
{
    auto extent = size(window);
    if (!extent)
        return nullptr;
    // The whole inner area is read from the server as one Z-pixmap image.
    XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(extent->first), static_cast<unsigned>(extent->second), AllPlanes, ZPixmap);
    if (!image)
        return nullptr;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // A true-colour visual: each channel where its mask says.
            auto channel = [pixel](unsigned long mask) {
                int shift = 0;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    ++shift;
                }
                // For a red mask of 0xff0000 the loop shifts by 16 and leaves 0xff, so the channel
                // is taken as it is; a 5-bit mask of 0x1f scales a full 31 to 255.
                return static_cast<std::uint32_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
            };
            // Alpha is set opaque, and red, green and blue are packed below it in that order.
            pixels[static_cast<std::size_t>(y) * image->width + x] = 0xff000000u | channel(image->red_mask) << 16
                | channel(image->green_mask) << 8 | channel(image->blue_mask);
        }
    }
    // The size is copied out first because XDestroyImage frees the image structure.
    const int width = image->width;
    const int height = image->height;
    XDestroyImage(image);
    return cg::Image::imageWithPixels(width, height, std::move(pixels));
}

void XSession::focus(WindowId window)
{
    XRaiseWindow(m_display, window);
    // With RevertToParent, focus passes to the parent if this window stops being viewable.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    flush();
}

cg::Point XSession::toRoot(WindowId window, cg::Point point)
{
    int x = 0, y = 0;
    Window child = 0;
    // Fractions of the point are truncated; the call requires child, but its value is not used.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), static_cast<int>(point.x), static_cast<int>(point.y), &x, &y, &child);
    return { static_cast<double>(x), static_cast<double>(y) };
}

void XSession::moveTo(WindowId window, cg::Point point)
{
    const cg::Point onRoot = toRoot(window, point);
    // Motion is given in root coordinates on the default screen, hence the translation.
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), static_cast<int>(onRoot.x), static_cast<int>(onRoot.y), CurrentTime);
    flush();
}

void XSession::press(WindowId window, cg::Point point)
{
    moveTo(window, point);
    // The press lands where the pointer was just moved.
    XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
    flush();
}

void XSession::release()
{
    XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
    flush();
}

void XSession::click(WindowId window, cg::Point point)
{
    press(window, point);
    release();
}

void XSession::wheel(WindowId window, cg::Point point, int notches, bool control)
{
    moveTo(window, point);
    const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
    // Ctrl is held around all the notches, not around each one.
    if (control)
        XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
    // X reports wheel-up as button 4 and wheel-down as button 5; each notch is one press and one
    // release.
    const unsigned int button = notches > 0 ? Button5 : Button4;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    if (control)
        XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
    flush();
}

void XSession::tapKey(unsigned long keysym, unsigned modifiers)
{
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    // A keysym that has no key on the current keymap is dropped without any keystroke.
    if (!code)
        return;
    // The keysym at the second level of its key needs Shift.
    const bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym && XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym;
    std::vector<KeyCode> held;
    if (modifiers & Control)
        held.push_back(XKeysymToKeycode(m_display, XK_Control_L));
    if (shifted || (modifiers & Shift))
        held.push_back(XKeysymToKeycode(m_display, XK_Shift_L));
    // The modifiers go down before the key and come up in reverse order after it.
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(m_display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    flush();
}

void XSession::type(std::string_view text)
{
    // Printable ASCII characters are their own Latin-1 keysyms.
    for (char c : text)
        tapKey(static_cast<unsigned char>(c));
}

void XSession::pressKey(const char* keysymName, unsigned modifiers)
{
    tapKey(XStringToKeysym(keysymName), modifiers);
}

void XSession::requestClose(WindowId window)
{
    XEvent event;
    // Zeroing leaves the unused data slots and the other fields at 0.
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // A WM_PROTOCOLS message carries the protocol atom in l[0] and a timestamp in l[1].
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    flush();
}
