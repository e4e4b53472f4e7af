/*
 * Routes physical keyboard input to the window's editing text input or to a visible alert overlay,
 * holding the window weakly. editingView accepts the first responder only when it is an editing
 * TextInput and, while an overlay is visible, lies inside that overlay. Key, typing and clipboard
 * methods return false or nullopt when nothing takes the input. Tab walks a focus order built from
 * the overlay's or the window's view tree.
 */
#include "platform/uikit/HardwareKeyboard.h"

#include <algorithm>
#include <functional>

#include "platform/uikit/AlertViewOverlay.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextInput.h"
#include "platform/uikit/Window.h"

namespace ui {

HardwareKeyboard::HardwareKeyboard(std::weak_ptr<Window> window)
    : m_window(std::move(window))
{
}

std::shared_ptr<AlertViewOverlay> HardwareKeyboard::visibleOverlay() const
{
    auto window = m_window.lock();
    if (!window)
        return nullptr;
    const auto& subviews = window->subviews();
    // Scans from the last subview, the frontmost, so the topmost visible overlay wins.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto overlay = std::dynamic_pointer_cast<AlertViewOverlay>(*it); overlay && overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

std::shared_ptr<View> HardwareKeyboard::editingView() const
{
    auto window = m_window.lock();
    // Null when the window is gone, or when the first responder is not a View.
    auto view = window ? std::dynamic_pointer_cast<View>(window->firstResponder()) : nullptr;
    auto input = std::dynamic_pointer_cast<TextInput>(view);
    if (!input || !input->isEditing())
        return nullptr;
    // What an alert or a sheet covers takes no keys.
    if (auto overlay = visibleOverlay(); overlay && !view->isDescendantOfView(overlay.get()))
        return nullptr;
    return view;
}

std::shared_ptr<TextInput> HardwareKeyboard::textInput() const
{
    return std::dynamic_pointer_cast<TextInput>(editingView());
}

std::vector<std::shared_ptr<View>> HardwareKeyboard::focusOrder() const
{
    std::vector<std::shared_ptr<View>> order;
    auto window = m_window.lock();
    if (!window)
        return order;
    auto overlay = visibleOverlay();
    std::function<void(const std::shared_ptr<View>&)> visit = [&](const std::shared_ptr<View>& view) {
        // Prunes the whole subtree of a hidden, nearly transparent (alpha below 0.01) or
        // non-interactive view.
        if (view->isHidden() || view->alpha() < 0.01 || !view->isUserInteractionEnabled())
            return;
        // Alerts and sheets on their way out are no place to type in.
        if (!overlay && std::dynamic_pointer_cast<AlertViewOverlay>(view))
            return;
        if (auto input = std::dynamic_pointer_cast<TextInput>(view); input && view->canBecomeFirstResponder())
            order.push_back(view);
        for (const auto& subview : view->subviews())
            visit(subview);
    };
    // While an overlay is visible, only its subtree is walked, so fields behind it are never
    // focused.
    visit(overlay ? std::static_pointer_cast<View>(overlay) : std::static_pointer_cast<View>(window));
    // Reading order: rows from the top, each from the left.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        // Frames are compared in window coordinates. stable_sort keeps tree order for equal
        // positions: at equal y, a field at x 20 comes before one at x 200.
        const cg::Rect ra = a->convertRectToView(a->bounds(), nullptr);
        const cg::Rect rb = b->convertRectToView(b->bounds(), nullptr);
        if (ra.minY() != rb.minY())
            return ra.minY() < rb.minY();
        return ra.minX() < rb.minX();
    });
    return order;
}

bool HardwareKeyboard::moveFocus(bool backwards)
{
    const auto order = focusOrder();
    if (order.empty())
        return false;
    const auto current = std::find(order.begin(), order.end(), editingView());
    // With no current field, forward starts at the first and backward at the last.
    std::size_t next = backwards ? order.size() - 1 : 0;
    if (current != order.end()) {
        const auto index = static_cast<std::size_t>(current - order.begin());
        // Wraps around: with 3 fields, forward from index 2 gives 0, and backward from index 0
        // gives (0+3-1)%3 = 2.
        next = backwards ? (index + order.size() - 1) % order.size() : (index + 1) % order.size();
    }
    order[next]->becomeFirstResponder();
    return true;
}

bool HardwareKeyboard::pressReturn()
{
    auto overlay = visibleOverlay();
    if (auto view = editingView()) {
        // True is returned whenever an editing view exists, whether or not the input handled the
        // return.
        const bool returned = std::dynamic_pointer_cast<TextInput>(view)->pressReturn();
        // A one-line field's return in an alert is the alert's Return.
        if (returned && overlay && std::dynamic_pointer_cast<TextField>(view))
            overlay->pressReturnKey();
        return true;
    }
    // Without an editing view, Return goes to the overlay if there is one.
    if (!overlay)
        return false;
    overlay->pressReturnKey();
    return true;
}

bool HardwareKeyboard::pressKey(KeyboardKey key, bool shift)
{
    // Return, Escape and Tab are handled before any text input is needed; every other key needs an
    // editing input.
    switch (key) {
    case KeyboardKey::Return:
        return pressReturn();
    case KeyboardKey::Escape:
        if (auto overlay = visibleOverlay()) {
            overlay->pressEscapeKey();
            return true;
        }
        return false;
    case KeyboardKey::Tab:
        return moveFocus(shift);
    default:
        break;
    }
    auto input = textInput();
    if (!input)
        return false;
    switch (key) {
    case KeyboardKey::Backspace:
        input->deleteBackward();
        break;
    case KeyboardKey::Delete:
        input->deleteForward();
        break;
    case KeyboardKey::Left:
        input->moveCaret(TextMotion::Left, shift);
        break;
    case KeyboardKey::Right:
        input->moveCaret(TextMotion::Right, shift);
        break;
    case KeyboardKey::Up:
        input->moveCaret(TextMotion::Up, shift);
        break;
    case KeyboardKey::Down:
        input->moveCaret(TextMotion::Down, shift);
        break;
    case KeyboardKey::Home:
        input->moveCaret(TextMotion::LineStart, shift);
        break;
    case KeyboardKey::End:
        input->moveCaret(TextMotion::LineEnd, shift);
        break;
    // Listed so that the switch covers every key; these keys never reach here.
    case KeyboardKey::Return:
    case KeyboardKey::Escape:
    case KeyboardKey::Tab:
        break;
    }
    return true;
}

bool HardwareKeyboard::typeText(std::string_view text)
{
    auto input = textInput();
    if (!input)
        return false;
    input->insertText(text);
    return true;
}

bool HardwareKeyboard::selectAll()
{
    auto input = textInput();
    if (!input)
        return false;
    input->selectAll();
    return true;
}

std::optional<std::string> HardwareKeyboard::copy()
{
    auto input = textInput();
    if (!input)
        return std::nullopt;
    auto text = input->textToCopy();
    // Empty text gives nullopt, so nothing is copied.
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> HardwareKeyboard::cut()
{
    auto text = copy();
    // Deletes only when copy found text, through the same editing input.
    if (text)
        textInput()->deleteBackward();
    return text;
}

bool HardwareKeyboard::paste(std::string_view text)
{
    auto input = textInput();
    if (!input)
        return false;
    input->paste(text);
    return true;
}

}
