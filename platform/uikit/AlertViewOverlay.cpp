/*
 * Implements the modal overlay shared by alerts and action sheets: it dims and covers its window,
 * owns the buttons and tracks whether it is shown, being presented or being dismissed. A showing
 * sets the flags, bumps the presentation counter, joins the window and fades in. A press runs
 * buttonPressed, then the subclass's buttonClicked, then dismissWithClickedButtonIndex, which
 * calls willDismiss, fades out, and finally removes the overlay and calls didDismiss. Animation
 * completions compare the presentation counter with the one they captured, so a callback from an
 * earlier showing leaves a newer showing alone.
 */
#include "platform/uikit/AlertViewOverlay.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/graphics/Context.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

namespace ui {

namespace {

const cg::Color kDimming = cg::Color::white(0.0, 0.4);
const cg::Color kPanelColor = cg::Color::white(0.97);
const cg::Color kHairlineColor = cg::Color::white(0.0, 0.2);
constexpr double kPanelCornerRadius = 12;
constexpr double kHairline = 0.5;

}

void AlertViewOverlay::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    setBackgroundColor(kDimming);
    setOpaque(false);
    // Flexible width and height keep the overlay covering the window when the window's bounds
    // change.
    setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
}

std::shared_ptr<View> AlertViewOverlay::makePanel()
{
    auto panel = View::init();
    panel->setBackgroundColor(kPanelColor);
    panel->setCornerRadius(kPanelCornerRadius);
    // Clipping cuts the buttons' corners to the panel's rounded corners.
    panel->setClipsToBounds(true);
    return panel;
}

std::shared_ptr<Label> AlertViewOverlay::makePanelLabel(const cg::Font& font, const cg::Color& color)
{
    auto label = Label::init();
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignmentCenter);
    // Zero lines with word wrapping lets the label grow to as many lines as its text needs at the
    // panel's width.
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakByWordWrapping);
    return label;
}

double AlertViewOverlay::heightOfLabel(const Label& label, double width)
{
    // An absent title or message thus takes no vertical space in the panel.
    if (label.text().empty())
        return 0;
    return label.sizeThatFits({ width, 0 }).height;
}

long AlertViewOverlay::addButtonWithTitle(std::string title)
{
    auto button = Button::buttonWithType(ButtonTypeCustom);
    button->setTitle(std::move(title), ControlStateNormal);
    // Taken before the push, so the index equals the button's position: with two buttons, the new
    // one gets 2.
    const long index = numberOfButtons();
    // The overlay owns the button and the button keeps the action, so a strong capture would form
    // a cycle; a weak one makes a tap after the overlay is gone do nothing.
    std::weak_ptr<AlertViewOverlay> weakSelf = sharedAs<AlertViewOverlay>();
    button->addAction([weakSelf, index](const std::shared_ptr<ns::Object>&) {
        if (auto self = weakSelf.lock())
            self->buttonPressed(index);
    },
        ControlEventTouchUpInside);
    m_buttons.push_back(button);
    styleButton(*button, index);
    setNeedsLayout();
    return index;
}

std::optional<std::string> AlertViewOverlay::buttonTitleAtIndex(long index) const
{
    if (auto button = buttonAtIndex(index))
        return button->titleForState(ControlStateNormal);
    return std::nullopt;
}

std::shared_ptr<Button> AlertViewOverlay::buttonAtIndex(long index) const
{
    // A negative index, such as -1 for a missing cancel button, gives null, which pressButton
    // turns into false.
    if (index < 0 || index >= numberOfButtons())
        return nullptr;
    return m_buttons[index];
}

std::optional<long> AlertViewOverlay::indexOfButtonWithTitle(std::string_view title) const
{
    for (long index = 0; index < numberOfButtons(); ++index) {
        // With duplicate titles the lowest index wins.
        if (m_buttons[index]->titleForState(ControlStateNormal) == title)
            return index;
    }
    return std::nullopt;
}

void AlertViewOverlay::setCancelButtonIndex(long index)
{
    // Out of range, such as 5 with three buttons, means no cancel button; every button is restyled
    // because each one's role may have changed.
    m_cancelButtonIndex = index >= 0 && index < numberOfButtons() ? index : -1;
    restyleButtons();
}

void AlertViewOverlay::restyleButtons()
{
    for (long index = 0; index < numberOfButtons(); ++index)
        styleButton(*m_buttons[index], index);
    setNeedsLayout();
}

void AlertViewOverlay::presentInWindow(const std::shared_ptr<Window>& window)
{
    // An overlay that is fading out is not visible and so can be shown again here.
    if (isVisible())
        return;
    setFrame(window->bounds());
    m_shown = true;
    m_presenting = true;
    m_presentedAt = ns::Clock::now();
    // Clearing the flag makes a showing during a fade visible again.
    m_dismissing = false;
    // A fade still pending from an earlier dismissal now sees a different count and leaves the
    // overlay in the window.
    ++m_presentation;
    window->addOverlayView(sharedAs<AlertViewOverlay>());
    setNeedsLayout();
    // Laid out before the animation so the panel is already in place as it fades in.
    layoutIfNeeded();
    std::weak_ptr<AlertViewOverlay> weakSelf = sharedAs<AlertViewOverlay>();
    View::animateWithDuration(
        kAnimationDuration, [this] { setAlpha(1); }, [weakSelf, presentation = m_presentation](bool) {
        if (auto self = weakSelf.lock(); self && self->m_presentation == presentation)
            self->m_presenting = false; });
}

double AlertViewOverlay::presentationTimeLeft() const
{
    // Shown at 10.0 and asked at 10.1, 0.15 is left; the clamp gives 0 when the time has passed
    // but the completion has not yet cleared the flag.
    return isPresenting() ? std::max(0.0, m_presentedAt + kAnimationDuration - ns::Clock::now()) : 0.0;
}

std::shared_ptr<View> AlertViewOverlay::hitTest(cg::Point point, const Event* event)
{
    auto hit = View::hitTest(point, event);
    // A point outside keeps its null result; one inside lands on the overlay itself, whose touch
    // handlers do nothing.
    return hit && isPresenting() ? sharedAs<View>() : hit;
}

bool AlertViewOverlay::pressButton(long index)
{
    auto button = buttonAtIndex(index);
    if (!isVisible() || !button || !button->isEnabled())
        return false;
    buttonPressed(index);
    return true;
}

void AlertViewOverlay::buttonPressed(long index)
{
    if (!isVisible())
        return;
    // Keeps the overlay alive while the delegate runs, even if it drops the last other reference.
    auto self = sharedAs<AlertViewOverlay>();
    buttonClicked(index);
    // The delegate may have dismissed the overlay itself.
    if (isVisible())
        dismissWithClickedButtonIndex(index, true);
}

void AlertViewOverlay::dismissWithClickedButtonIndex(long index, bool animated)
{
    if (!isVisible())
        return;
    // Set first so that presses or dismissals arriving during the callbacks below are ignored.
    m_dismissing = true;
    auto self = sharedAs<AlertViewOverlay>();
    if (auto window = this->window()) {
        // A text field inside the overlay gives up focus before the overlay leaves the screen.
        auto editing = std::dynamic_pointer_cast<View>(window->firstResponder());
        if (editing && editing->isDescendantOfView(this))
            editing->resignFirstResponder();
    }
    willDismiss(index);
    auto finish = [self, index, presentation = m_presentation] {
        // Shown again while it faded: it stays, but this dismissal still ends.
        if (self->m_presentation == presentation) {
            self->removeFromSuperview();
            self->m_shown = false;
        }
        self->didDismiss(index);
    };
    // Without animation, didDismiss has run before this method returns.
    if (!animated) {
        finish();
        return;
    }
    View::animateWithDuration(
        kAnimationDuration, [this] { setAlpha(0); }, [finish](bool) { finish(); });
}

void AlertViewOverlay::drawAfterSubviews(cg::Context& context)
{
    auto self = sharedAs<const AlertViewOverlay>();
    // The scope restores the context's state, fill colour included, after the hairlines.
    auto guard = context.saveScope();
    context.setFillColor(kHairlineColor);
    for (auto& button : m_buttons) {
        // Buttons not placed in a panel get no hairlines.
        if (!button->superview())
            continue;
        const cg::Rect frame = button->convertRectToView(button->bounds(), self);
        // The checks use the frame in the button's own superview: a button below the panel's top
        // gets a line along its top edge, and the right one of two side by side gets a line along
        // its left edge.
        if (button->frame().minY() > 0)
            context.fillRect({ frame.minX(), frame.minY(), frame.width(), kHairline });
        if (button->frame().minX() > 0)
            context.fillRect({ frame.minX(), frame.minY(), kHairline, frame.height() });
    }
}

}
