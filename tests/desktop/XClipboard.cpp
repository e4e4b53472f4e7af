/*
 * Acts as a second X client that holds or reads the CLIPBOARD selection on a thread of its own.
 * The public calls only leave a text to offer, or a request flag, under m_lock. After construction
 * only the thread uses the display: it picks these up in handleCommands, then drains the queued X
 * events. It answers SelectionRequest from other clients, stores the text that a SelectionNotify
 * delivers, and notes SelectionClear, then waits up to 10 milliseconds on the connection before
 * the next round.
 */
#include "XClipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

}

XClipboard::XClipboard(const std::string& display)
    : m_display(XOpenDisplay(display.c_str()))
{
    if (!m_display)
        return;
    // An unmapped 1 by 1 window serves both as the selection owner and as the place where a
    // requested text is delivered.
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    // XSync makes the window exist on the server before the thread starts using it.
    XSync(m_display, False);
    // From here on only the thread talks to the display.
    m_thread = std::thread([this] { run(); });
}

XClipboard::~XClipboard()
{
    if (!m_display)
        return;
    // The thread notices the flag within one poll timeout, and the display may be closed only
    // after join.
    m_stop = true;
    m_thread.join();
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void XClipboard::offer(std::string text)
{
    std::lock_guard lock(m_lock);
    m_offer = std::move(text);
    // Cleared until the thread has actually taken the selection, so owns() does not report an
    // earlier offer as this one's.
    m_owns = false;
}

void XClipboard::requestText()
{
    std::lock_guard lock(m_lock);
    m_request = true;
    // A result from an earlier request is dropped, so received() stays empty until this request is
    // answered.
    m_received.reset();
}

std::optional<std::string> XClipboard::received() const
{
    std::lock_guard lock(m_lock);
    return m_received;
}

void XClipboard::run()
{
    pollfd connection { ConnectionNumber(m_display), POLLIN, 0 };
    while (!m_stop) {
        handleCommands();
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == SelectionRequest)
                answer(&event.xselectionrequest);
            else if (event.type == SelectionNotify)
                receive(&event.xselection);
            else if (event.type == SelectionClear)
                m_owns = false;
        }
        // Waking on the connection's fd, or after 10 milliseconds, keeps commands from the test
        // thread from waiting long.
        poll(&connection, 1, 10);
    }
}

void XClipboard::handleCommands()
{
    std::optional<std::string> offer;
    bool request = false;
    {
        std::lock_guard lock(m_lock);
        // The commands are taken out under the lock and Xlib is called after releasing it, so the
        // test thread does not block on server round trips.
        offer = std::exchange(m_offer, std::nullopt);
        request = std::exchange(m_request, false);
    }
    const Atom clipboard = atom(m_display, "CLIPBOARD");
    if (offer) {
        m_text = std::move(*offer);
        XSetSelectionOwner(m_display, clipboard, m_window, CurrentTime);
        // XSetSelectionOwner reports no result, so ownership is read back from the server.
        m_owns = XGetSelectionOwner(m_display, clipboard) == m_window;
    }
    if (request)
        XConvertSelection(m_display, clipboard, atom(m_display, "UTF8_STRING"), atom(m_display, "CORVCHIME_PASTE"), m_window, CurrentTime);
    XFlush(m_display);
}

void XClipboard::answer(const void* data)
{
    const auto& request = *static_cast<const XSelectionRequestEvent*>(data);
    const Atom targets = atom(m_display, "TARGETS");
    const std::vector<Atom> texts { atom(m_display, "UTF8_STRING"), atom(m_display, "text/plain;charset=utf-8"), XA_STRING,
        atom(m_display, "TEXT") };
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Old clients name no property: the target's name is the property then.
    reply.xselection.property = request.property != None ? request.property : request.target;
    if (request.target == targets) {
        std::vector<Atom> offered { targets };
        offered.insert(offered.end(), texts.begin(), texts.end());
        // TARGETS is answered as a list of atoms in format 32: TARGETS itself, then the four text
        // targets.
        XChangeProperty(m_display, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
    } else if (std::find(texts.begin(), texts.end(), request.target) != texts.end()) {
        // Any of the text targets gets the same bytes in format 8, typed with the target that was
        // requested.
        XChangeProperty(m_display, request.requestor, reply.xselection.property, request.target, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
    } else {
        // A property of None in the reply tells the requestor that the conversion was refused.
        reply.xselection.property = None;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
}

void XClipboard::receive(const void* data)
{
    const auto& notification = *static_cast<const XSelectionEvent*>(data);
    std::string text;
    if (notification.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* bytes = nullptr;
        // With delete set to True the property is removed once it is read; the length is counted
        // in 32-bit units, so up to 4 MiB are fetched.
        if (XGetWindowProperty(m_display, m_window, notification.property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                &remaining, &bytes)
                == Success
            && bytes) {
            text.assign(reinterpret_cast<const char*>(bytes), count);
            XFree(bytes);
        }
    }
    std::lock_guard lock(m_lock);
    // A refused conversion also stores a value, the empty string, so a waiting test sees an answer
    // either way.
    m_received = std::move(text);
}
