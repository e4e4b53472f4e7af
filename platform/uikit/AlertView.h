#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/AlertViewDelegate.h"
#include "platform/uikit/AlertViewOverlay.h"

namespace ui {

enum AlertViewStyle : int {
    AlertViewStyleDefault = 0,
    AlertViewStyleSecureTextInput = 1,
    AlertViewStylePlainTextInput = 2,
    AlertViewStyleLoginAndPasswordInput = 3,
};

// A message in a panel centred over the window: a title, a message, the text fields of its
// style and its buttons: the cancel button first (index 0) when there is one, then the others
// in the order given. Two buttons sit side by side; more are stacked, the cancel button at the
// bottom. Shown with `show` in the key window; the first text field starts editing.
class AlertView : public AlertViewOverlay {
public:
    static constexpr double kPanelWidth = 270;

    static std::shared_ptr<AlertView> initWithTitle(std::optional<std::string> title, std::optional<std::string> message,
        const std::shared_ptr<AlertViewDelegate>& delegate, std::optional<std::string> cancelButtonTitle,
        const std::vector<std::string>& otherButtonTitles = {});

    std::optional<std::string> title() const;
    void setTitle(std::optional<std::string> title);
    std::optional<std::string> message() const;
    void setMessage(std::optional<std::string> message);

    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<AlertViewDelegate>& delegate) { m_delegate = delegate; }

    AlertViewStyle alertViewStyle() const { return m_alertViewStyle; }
    // Makes the style's text fields anew: one for plain and secure input, two for login and
    // password ("Login", then "Password" with secure entry).
    void setAlertViewStyle(AlertViewStyle style);
    // None (logged) for an index the style has no field for.
    std::shared_ptr<TextField> textFieldAtIndex(long index) const;

    // The index of the first button after the cancel button; -1 when there is none.
    long firstOtherButtonIndex() const;

    // The button that Return presses: the first other button, else the cancel button; -1
    // when the alert has no buttons.
    long defaultButtonIndex() const;

    // Shows the alert over the key window (logged and ignored when there is none).
    void show();

    bool pressReturnKey() override { return pressButton(defaultButtonIndex()); }
    bool pressEscapeKey() override { return pressButton(cancelButtonIndex()); }

    void layoutSubviews() override;

protected:
    AlertView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void buttonClicked(long index) override;
    void willDismiss(long index) override;
    void didDismiss(long index) override;
    void styleButton(Button& button, long index) override;

private:
    void updateFirstOtherButton();
    std::vector<std::shared_ptr<Button>> buttonsInDisplayOrder() const;

    std::weak_ptr<AlertViewDelegate> m_delegate;
    AlertViewStyle m_alertViewStyle = AlertViewStyleDefault;
    std::shared_ptr<View> m_panel;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_messageLabel;
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    std::vector<std::shared_ptr<TextField>> m_textFields;
};

}
