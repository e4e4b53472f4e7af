/*
 * Feeds GDK key presses and committed text into a ui::HardwareKeyboard, handles the Ctrl shortcuts
 * itself, and moves text to and from a GdkClipboard. Pastes are asynchronous. Each read carries a
 * heap PasteRequest holding a weak reference to m_alive. The destructor cancels the router's
 * GCancellable, so a reply that comes after the router has gone pastes nothing.
 */
#include "desktop/KeyboardRouter.h"

#include <optional>

#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace desktop {

namespace {

// Keypad and ISO variants map to the same key, and any keyval not listed gives nullopt and is left
// to the desktop.
std::optional<ui::KeyboardKey> keyFor(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return ui::KeyboardKey::Return;
    case GDK_KEY_Escape:
        return ui::KeyboardKey::Escape;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab: // Shift-Tab
        return ui::KeyboardKey::Tab;
    case GDK_KEY_BackSpace:
        return ui::KeyboardKey::Backspace;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return ui::KeyboardKey::Delete;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return ui::KeyboardKey::Left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return ui::KeyboardKey::Right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return ui::KeyboardKey::Up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return ui::KeyboardKey::Down;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return ui::KeyboardKey::Home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return ui::KeyboardKey::End;
    default:
        return std::nullopt;
    }
}

// What a paste waits for: the router, unless it went meanwhile.
struct PasteRequest {
    // Expires with the router, since m_alive is destroyed along with it.
    std::weak_ptr<bool> alive;
    KeyboardRouter* router;
};

}

KeyboardRouter::KeyboardRouter(std::weak_ptr<ui::Window> window, GdkClipboard* clipboard, std::function<void()> onCloseRequest)
    : m_keyboard(std::move(window))
    , m_clipboard(clipboard)
    , m_onCloseRequest(std::move(onCloseRequest))
    , m_pending(g_cancellable_new())
{
}

KeyboardRouter::~KeyboardRouter()
{
    g_cancellable_cancel(m_pending.get());
}

bool KeyboardRouter::keyPressed(guint keyval, GdkModifierType state)
{
    const bool shift = state & GDK_SHIFT_MASK;
    // Alt combinations are never taken, with Ctrl or without it.
    if (state & GDK_ALT_MASK)
        return false;
    // Lowercasing lets Ctrl+Shift+C, which arrives as GDK_KEY_C, act as Ctrl+C.
    if (state & GDK_CONTROL_MASK)
        return shortcut(gdk_keyval_to_lower(keyval));
    auto key = keyFor(keyval);
    return key && m_keyboard.pressKey(*key, shift);
}

bool KeyboardRouter::shortcut(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_a:
        return m_keyboard.selectAll();
    case GDK_KEY_c:
        return copyToClipboard(false);
    case GDK_KEY_x:
        return copyToClipboard(true);
    case GDK_KEY_v:
        return pasteFromClipboard();
    case GDK_KEY_w:
    case GDK_KEY_q:
        // A copy is called, so the callable outlives the call even if closing destroys the router.
        // The key counts as handled even when there is no callback.
        if (auto onClose = m_onCloseRequest)
            onClose();
        return true;
    default:
        return false;
    }
}

bool KeyboardRouter::commitText(const char* text)
{
    return text && m_keyboard.typeText(text);
}

// MARK: The clipboard

bool KeyboardRouter::copyToClipboard(bool cut)
{
    // Returns true whenever something edits, even with nothing selected or no clipboard, so the
    // keystroke is consumed.
    if (!editingView())
        return false;
    auto text = cut ? m_keyboard.cut() : m_keyboard.copy();
    if (text && m_clipboard)
        gdk_clipboard_set_text(m_clipboard, text->c_str());
    return true;
}

bool KeyboardRouter::pasteFromClipboard()
{
    if (!editingView())
        return false;
    if (m_clipboard)
        gdk_clipboard_read_text_async(m_clipboard, m_pending.get(), onClipboardText, new PasteRequest { m_alive, this });
    return true;
}

void KeyboardRouter::onClipboardText(GObject* clipboard, GAsyncResult* result, gpointer data)
{
    // Owning the request here frees it on every path, including a read cancelled by the
    // destructor, which comes back with an error and no text.
    std::unique_ptr<PasteRequest> request(static_cast<PasteRequest*>(data));
    GError* error = nullptr;
    char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, &error);
    if (error)
        g_error_free(error);
    // An empty clipboard, or one that holds no text, pastes nothing.
    if (text && request->alive.lock())
        request->router->m_keyboard.paste(text);
    g_free(text);
}

}
