#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/Forward.h"

namespace ui {

class AlertViewOverlay;

// The keys of a keyboard that mean something to the view tree besides the text they type.
enum class KeyboardKey {
    Return,
    Escape,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
};

// A keyboard attached to the phone, in one window: what its keys do to the views.
//   - Typing, Backspace and Delete go to the text field or text view that edits (the window's
//     first responder), at its caret, replacing its selection; the arrows, Home and End move the
//     caret, and with Shift extend the selection; select all, copy, cut and paste act on it.
//   - Return is the editing view's return (a field's delegate may refuse it); in an alert, a
//     field's return that goes through, or Return with no field editing, then presses the
//     alert's default button. Escape presses an alert's cancel button and dismisses a sheet as a
//     tap outside it does.
//   - Tab and Shift-Tab move the editing to the next and the previous field, in reading order
//     (top to bottom, then left to right), round from the last to the first.
// While an alert or a sheet shows, only the views in it take keys: what it covers takes none.
// Each call answers whether the keys did something here (false: nothing here wanted them).
// Main thread only.
class HardwareKeyboard {
public:
    explicit HardwareKeyboard(std::weak_ptr<Window> window);

    bool pressKey(KeyboardKey key, bool shift = false);
    bool typeText(std::string_view text);
    bool selectAll();
    // The selected text, to be put on the clipboard; none when nothing is selected or the view
    // lets nothing be copied.
    std::optional<std::string> copy();
    // Likewise, and the selection is deleted.
    std::optional<std::string> cut();
    bool paste(std::string_view text);

    // The view that typing goes to (a TextInput); none when none may take it.
    std::shared_ptr<View> editingView() const;
    // The alert or sheet on top, while one shows.
    std::shared_ptr<AlertViewOverlay> visibleOverlay() const;
    // The views that Tab goes through, in their order.
    std::vector<std::shared_ptr<View>> focusOrder() const;

private:
    std::shared_ptr<TextInput> textInput() const;
    bool pressReturn();
    bool moveFocus(bool backwards);

    std::weak_ptr<Window> m_window;
};

}
