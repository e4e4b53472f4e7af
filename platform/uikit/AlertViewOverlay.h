#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/View.h"

namespace ui {

// The modal overlay that alerts and action sheets share. Shown, it covers its window above
// every other view, dims what lies beneath and takes every touch; until its presentation is
// over (kAnimationDuration on the clock) those touches reach none of its buttons, so that the
// rest of a double tap on what opened it presses nothing. Its panels hold the texts
// and a button per title, numbered in the order they were added. Pressing a button tells the
// subclass (which tells its delegate), then dismisses the overlay with that button's index:
// will-dismiss at once, the overlay fades and leaves the window, and did-dismiss follows when
// the fade is over (kAnimationDuration on the clock). The window owns the overlay while it is
// shown and the pending dismissal keeps it alive until did-dismiss. Main thread only.
class AlertViewOverlay : public View {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr double kButtonHeight = 44;

    // Shown and not being dismissed.
    bool isVisible() const { return m_shown && !m_dismissing; }
    // Visible and still being presented: it takes touches but does nothing with them.
    bool isPresenting() const { return isVisible() && m_presenting; }
    // The time on the clock until the presentation is over; 0 when it is.
    double presentationTimeLeft() const;

    long numberOfButtons() const { return static_cast<long>(m_buttons.size()); }
    // The index of the new button.
    long addButtonWithTitle(std::string title);
    // None for an index out of range.
    std::optional<std::string> buttonTitleAtIndex(long index) const;
    std::shared_ptr<Button> buttonAtIndex(long index) const;
    // The index of the first button with the title; none when no button has it.
    std::optional<long> indexOfButtonWithTitle(std::string_view title) const;
    // -1 when there is no cancel button.
    long cancelButtonIndex() const { return m_cancelButtonIndex; }
    void setCancelButtonIndex(long index);

    // Dismisses as a press of the button would, without telling of a click. Ignored unless visible.
    void dismissWithClickedButtonIndex(long index, bool animated);

    // A keyboard's Return and Escape: Return presses the default button, Escape the cancel
    // button, as taps would. False when there is no such button or it is disabled.
    virtual bool pressReturnKey() { return false; }
    virtual bool pressEscapeKey() { return false; }

    std::shared_ptr<View> hitTest(cg::Point point, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override { }
    void touchesMoved(const TouchSet& touches, const Event& event) override { }
    void touchesEnded(const TouchSet& touches, const Event& event) override { }
    void touchesCancelled(const TouchSet& touches, const Event& event) override { }

protected:
    AlertViewOverlay() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    // Hairlines between the buttons.
    void drawAfterSubviews(cg::Context& context) override;

    // Covers the window and takes its place above everything else there.
    void presentInWindow(const std::shared_ptr<Window>& window);

    // The subclass's parts: the delegate calls, and the look of a button (by its role).
    virtual void buttonClicked(long index) { }
    virtual void willDismiss(long index) { }
    virtual void didDismiss(long index) { }
    virtual void styleButton(Button& button, long index) = 0;

    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }
    // Presses the button as a tap on it does: false unless the overlay is visible and the button
    // there and enabled.
    bool pressButton(long index);
    // A panel: a rounded light rectangle for texts and buttons.
    static std::shared_ptr<View> makePanel();
    // A label for a panel's texts: centred, as many lines as it needs.
    static std::shared_ptr<Label> makePanelLabel(const cg::Font& font, const cg::Color& color);
    // The height a panel label takes at a width (0 when it has no text).
    static double heightOfLabel(const Label& label, double width);
    void restyleButtons();

private:
    void buttonPressed(long index);

    std::vector<std::shared_ptr<Button>> m_buttons;
    long m_cancelButtonIndex = -1;
    bool m_shown = false;
    bool m_presenting = false;
    bool m_dismissing = false;
    unsigned m_presentation = 0; // counts the showings, so that a late fade leaves a new one alone
    double m_presentedAt = 0; // when the last showing began, on the clock
};

}
