#pragma once

#include <functional>
#include <memory>

#include <gtk/gtk.h>

#include "platform/graphics/Cairo.h"
#include "platform/uikit/HardwareKeyboard.h"

namespace ui {
class View;
class Window;
}

namespace desktop {

// Turns the desktop's keyboard into a keyboard attached to the phone (ui::HardwareKeyboard, which
// says what the keys do to the views): text that the input method commits is typed; Return,
// Escape, Tab and Shift-Tab, Backspace, Delete, the arrows, Home and End (with Shift or without)
// are its keys. Ctrl+A selects all; Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste through the
// desktop's clipboard, a paste landing once the clipboard's owner has answered (in whatever
// edits then). Ctrl+W and Ctrl+Q close the window as its close button does. Other combinations
// with Ctrl or Alt are left to the desktop. Main thread only.
class KeyboardRouter {
public:
    // Without a clipboard, copying and pasting do nothing.
    KeyboardRouter(std::weak_ptr<ui::Window> window, GdkClipboard* clipboard, std::function<void()> onCloseRequest);
    ~KeyboardRouter();
    KeyboardRouter(const KeyboardRouter&) = delete;
    KeyboardRouter& operator=(const KeyboardRouter&) = delete;

    // A key that the input method let through; false when nothing here wanted it.
    bool keyPressed(guint keyval, GdkModifierType state);
    // Text that the input method committed; false when nothing edits.
    bool commitText(const char* text);

    // The view that typing goes to, if one edits.
    std::shared_ptr<ui::View> editingView() const { return m_keyboard.editingView(); }

private:
    bool shortcut(guint keyval);
    bool copyToClipboard(bool cut);
    bool pasteFromClipboard();
    static void onClipboardText(GObject* clipboard, GAsyncResult* result, gpointer request);

    ui::HardwareKeyboard m_keyboard;
    GdkClipboard* m_clipboard; // the display's; may be null
    std::function<void()> m_onCloseRequest;
    cg::cairo::GObject<GCancellable> m_pending; // cancels the paste being read when the router goes
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}
