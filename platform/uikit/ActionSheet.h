#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ActionSheetDelegate.h"
#include "platform/uikit/AlertViewOverlay.h"

namespace ui {

// A choice of actions at the bottom of the window: a panel with the title (grey) and the
// buttons, the destructive one (red) first, then the others in the order given, and the cancel
// button (bold) last, in a panel of its own below. Buttons are numbered in that order.
//
// A tap outside the panels (begun once the sheet is presented) dismisses the sheet without a
// button, as Escape does on a keyboard: the delegate hears
// actionSheetCancel, then will- and did-dismiss with the cancel button's index, or -1 when the
// sheet has no cancel button; it hears of no click.
class ActionSheet : public AlertViewOverlay {
public:
    static std::shared_ptr<ActionSheet> initWithTitle(std::optional<std::string> title, const std::shared_ptr<ActionSheetDelegate>& delegate,
        std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
        const std::vector<std::string>& otherButtonTitles = {});

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);

    std::shared_ptr<ActionSheetDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<ActionSheetDelegate>& delegate) { m_delegate = delegate; }

    // -1 when there is no destructive button.
    long destructiveButtonIndex() const { return m_destructiveButtonIndex; }
    void setDestructiveButtonIndex(long index);
    // The index of the first button that is neither destructive nor cancel; -1 when none.
    long firstOtherButtonIndex() const;

    // Shows the sheet over the window of `view` (the key window when the view is in none;
    // logged and ignored when there is no window at all).
    void showInView(const std::shared_ptr<View>& view);

    // Dismisses the sheet as a tap outside its panels does. Ignored unless visible.
    void cancel();
    // Escape dismisses the sheet as a tap outside it does; Return picks nothing.
    bool pressEscapeKey() override;

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    ActionSheet() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void buttonClicked(long index) override;
    void willDismiss(long index) override;
    void didDismiss(long index) override;
    void styleButton(Button& button, long index) override;

private:
    std::weak_ptr<ActionSheetDelegate> m_delegate;
    std::optional<std::string> m_title;
    long m_destructiveButtonIndex = -1;
    std::shared_ptr<View> m_panel;
    std::shared_ptr<View> m_cancelPanel;
    std::shared_ptr<Label> m_titleLabel;
    bool m_tapOutsideBegan = false; // a touch outside the panels began after the presentation
};

}
