/*
 * Lays out a centred alert panel: title and message labels, any text fields the style calls for,
 * then the buttons. Buttons are added cancel first, but buttonsInDisplayOrder moves cancel to the
 * end unless exactly two buttons sit side by side. show presents in the key window, sets whether
 * the first other button is enabled and focuses the first field. Each field edit repeats that
 * enabling check through the delegate, and the click and dismiss hooks forward to the delegate,
 * which is held weakly.
 */
#include "platform/uikit/AlertView.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"

namespace ui {

namespace {

constexpr double kPadding = 16;
constexpr double kTopPadding = 20;
constexpr double kTextGap = 4;
constexpr double kFieldHeight = 30;
constexpr double kFieldGap = 8;

}

std::shared_ptr<AlertView> AlertView::initWithTitle(std::optional<std::string> title, std::optional<std::string> message,
    const std::shared_ptr<AlertViewDelegate>& delegate, std::optional<std::string> cancelButtonTitle,
    const std::vector<std::string>& otherButtonTitles)
{
    auto alert = std::shared_ptr<AlertView>(new AlertView());
    // This must run before setTitle and setMessage, which write into labels created there.
    alert->initializeWithFrame({});
    alert->m_delegate = delegate;
    alert->setTitle(std::move(title));
    alert->setMessage(std::move(message));
    // Cancel is added first, so it gets index 0 when present and the other buttons follow from 1.
    if (cancelButtonTitle)
        alert->setCancelButtonIndex(alert->addButtonWithTitle(std::move(*cancelButtonTitle)));
    for (const auto& buttonTitle : otherButtonTitles)
        alert->addButtonWithTitle(buttonTitle);
    return alert;
}

void AlertView::initializeWithFrame(const cg::Rect& frame)
{
    AlertViewOverlay::initializeWithFrame(frame);
    m_panel = makePanel();
    addSubview(m_panel);
    m_titleLabel = makePanelLabel(cg::Font::boldSystemFontOfSize(17), cg::Color::blackColor());
    m_panel->addSubview(m_titleLabel);
    m_messageLabel = makePanelLabel(cg::Font::systemFontOfSize(13), cg::Color::blackColor());
    m_panel->addSubview(m_messageLabel);
}

std::optional<std::string> AlertView::title() const
{
    return m_title;
}

void AlertView::setTitle(std::optional<std::string> title)
{
    m_title = std::move(title);
    m_titleLabel->setText(m_title.value_or(""));
    setNeedsLayout();
}

std::optional<std::string> AlertView::message() const
{
    return m_message;
}

void AlertView::setMessage(std::optional<std::string> message)
{
    m_message = std::move(message);
    m_messageLabel->setText(m_message.value_or(""));
    setNeedsLayout();
}

void AlertView::setAlertViewStyle(AlertViewStyle style)
{
    m_alertViewStyle = style;
    // Any style change discards the existing fields and their text before building new ones.
    for (auto& field : m_textFields)
        field->removeFromSuperview();
    m_textFields.clear();

    // Field actions hold the alert weakly because the alert owns the fields through m_textFields
    // and its panel.
    std::weak_ptr<AlertView> weakSelf = sharedAs<AlertView>();
    // Captures by reference, which is only sound because addField runs within this call.
    auto addField = [&](std::string placeholder, bool secure) {
        auto field = TextField::initWithFrame({ 0, 0, kPanelWidth - 2 * kPadding, kFieldHeight });
        field->setBorderStyle(TextBorderStyleLine);
        field->setBackgroundColor(cg::Color::whiteColor());
        field->setFont(cg::Font::systemFontOfSize(15));
        field->setPlaceholder(std::move(placeholder));
        field->setSecureTextEntry(secure);
        // Each edit asks the delegate again whether the first other button should be enabled.
        field->addAction([weakSelf](const std::shared_ptr<ns::Object>&) {
            if (auto self = weakSelf.lock())
                self->updateFirstOtherButton();
        },
            ControlEventEditingChanged);
        m_panel->addSubview(field);
        m_textFields.push_back(std::move(field));
    };
    switch (style) {
    case AlertViewStyleDefault:
        break;
    case AlertViewStyleSecureTextInput:
        addField("", true);
        break;
    case AlertViewStylePlainTextInput:
        addField("", false);
        break;
    case AlertViewStyleLoginAndPasswordInput:
        addField("Login", false);
        addField("Password", true);
        break;
    }
    setNeedsLayout();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(long index) const
{
    // With the login style there are two fields, so index 2 logs and returns null.
    if (index < 0 || index >= static_cast<long>(m_textFields.size())) {
        ns::logf("Alert view: text field index {} is out of bounds; the alert has {} text fields", index, m_textFields.size());
        return nullptr;
    }
    return m_textFields[index];
}

long AlertView::firstOtherButtonIndex() const
{
    // With cancel at 0 and two others this returns 1; with no cancel button it returns 0.
    for (long index = 0; index < numberOfButtons(); ++index) {
        if (index != cancelButtonIndex())
            return index;
    }
    return -1;
}

long AlertView::defaultButtonIndex() const
{
    const long other = firstOtherButtonIndex();
    // Falls back to cancel when cancel is the only button, and gives -1 when there are none.
    return other >= 0 ? other : cancelButtonIndex();
}

void AlertView::show()
{
    // Unlike the action sheet, an alert only uses the key window.
    auto window = Application::sharedApplication()->keyWindow();
    if (!window) {
        ns::logf("Alert view: cannot show \"{}\": there is no key window", m_title.value_or(""));
        return;
    }
    presentInWindow(window);
    // Runs after presenting so the button starts in the delegate's chosen state before any edit.
    updateFirstOtherButton();
    if (!m_textFields.empty())
        m_textFields.front()->becomeFirstResponder();
}

void AlertView::updateFirstOtherButton()
{
    auto button = buttonAtIndex(firstOtherButtonIndex());
    if (!button)
        return;
    auto delegate = this->delegate();
    // With no delegate the button is always enabled.
    button->setEnabled(!delegate || delegate->alertViewShouldEnableFirstOtherButton(sharedAs<AlertView>()));
}

void AlertView::buttonClicked(long index)
{
    if (auto delegate = this->delegate())
        delegate->alertViewClickedButtonAtIndex(sharedAs<AlertView>(), index);
}

void AlertView::willDismiss(long index)
{
    if (auto delegate = this->delegate())
        delegate->alertViewWillDismissWithButtonIndex(sharedAs<AlertView>(), index);
}

void AlertView::didDismiss(long index)
{
    if (auto delegate = this->delegate())
        delegate->alertViewDidDismissWithButtonIndex(sharedAs<AlertView>(), index);
}

void AlertView::styleButton(Button& button, long index)
{
    const bool cancel = index == cancelButtonIndex();
    button.titleLabel()->setFont(cancel ? cg::Font::boldSystemFontOfSize(17) : cg::Font::systemFontOfSize(17));
    button.setTitleColor(tintColor(), ControlStateNormal);
    button.setTitleColor(tintColor().colorWithAlphaComponent(0.3), ControlStateHighlighted);
    button.setTitleColor(cg::Color::white(0.6), ControlStateDisabled);
}

std::vector<std::shared_ptr<Button>> AlertView::buttonsInDisplayOrder() const
{
    std::vector<std::shared_ptr<Button>> ordered;
    for (long index = 0; index < numberOfButtons(); ++index) {
        // With exactly two buttons, index order is kept, so cancel at 0 sits on the left.
        // Otherwise cancel is pulled out and appended, so cancel plus two others shows as 1, 2, 0.
        if (index != cancelButtonIndex() || numberOfButtons() == 2)
            ordered.push_back(buttonAtIndex(index));
    }
    if (numberOfButtons() != 2) {
        if (auto cancel = buttonAtIndex(cancelButtonIndex()))
            ordered.push_back(cancel);
    }
    return ordered;
}

void AlertView::layoutSubviews()
{
    const double inner = kPanelWidth - 2 * kPadding;
    double y = kTopPadding;
    for (auto* label : { m_titleLabel.get(), m_messageLabel.get() }) {
        const double height = heightOfLabel(*label, inner);
        label->setFrame({ kPadding, y, inner, height });
        if (height > 0)
            y += height + kTextGap;
    }
    if (!m_textFields.empty()) {
        y += kFieldGap;
        for (auto& field : m_textFields) {
            field->setFrame({ kPadding, y, inner, kFieldHeight });
            y += kFieldHeight;
        }
        y += kTextGap;
    }
    // This turns a trailing kTextGap into a kPadding gap above the buttons. A 20-high title and no
    // message give 20 + 20 + 4 + 12 = 56.
    y += kPadding - kTextGap;

    auto ordered = buttonsInDisplayOrder();
    const bool sideBySide = ordered.size() == 2;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        auto& button = ordered[i];
        if (button->superview() != m_panel)
            m_panel->addSubview(button);
        if (sideBySide) {
            // Two buttons take half the panel width each, so the second starts at the midpoint.
            button->setFrame({ i * kPanelWidth / 2, y, kPanelWidth / 2, kButtonHeight });
        } else {
            button->setFrame({ 0, y, kPanelWidth, kButtonHeight });
            y += kButtonHeight;
        }
    }
    // Side-by-side buttons share one row, so their height is added once.
    if (sideBySide)
        y += kButtonHeight;

    const cg::Rect area = bounds();
    // The panel is centred, but its top is clamped at 0 when it is taller than the bounds.
    m_panel->setFrame({ area.midX() - kPanelWidth / 2, std::max(0.0, area.midY() - y / 2), kPanelWidth, y });
    setNeedsDisplay();
}

}
