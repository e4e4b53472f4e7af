/*
 * Builds and runs an action sheet on top of AlertViewOverlay. The factory adds buttons in display
 * order, and layoutSubviews stacks every non-cancel button in one panel above a separate cancel
 * panel at the bottom edge. The click and dismiss hooks forward to the delegate, which is held
 * weakly. A touch that begins while the sheet is visible and done presenting, and ends outside
 * both panels, goes through cancel. Cancel tells the delegate actionSheetCancel before dismissing
 * with the cancel index, and Escape takes the same path.
 */
#include "platform/uikit/ActionSheet.h"

#include <utility>

#include "platform/foundation/Log.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

namespace ui {

namespace {

constexpr double kMargin = 8;
constexpr double kTitlePadding = 14;
const cg::Color kTitleColor = cg::Color::white(0.56);
const cg::Color kDestructiveColor = cg::Color::rgba(1.0, 0.23, 0.19);

}

std::shared_ptr<ActionSheet> ActionSheet::initWithTitle(std::optional<std::string> title, const std::shared_ptr<ActionSheetDelegate>& delegate,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
    const std::vector<std::string>& otherButtonTitles)
{
    auto sheet = std::shared_ptr<ActionSheet>(new ActionSheet());
    // This must run before setTitle, because setTitle writes into m_titleLabel, which is created
    // here.
    sheet->initializeWithFrame({});
    sheet->m_delegate = delegate;
    sheet->setTitle(std::move(title));
    // addButtonWithTitle returns the new index, which goes straight to the index setters. With a
    // destructive button, two others and a cancel button, the indices come out 0, 1, 2, 3.
    if (destructiveButtonTitle)
        sheet->setDestructiveButtonIndex(sheet->addButtonWithTitle(std::move(*destructiveButtonTitle)));
    for (const auto& buttonTitle : otherButtonTitles)
        sheet->addButtonWithTitle(buttonTitle);
    if (cancelButtonTitle)
        sheet->setCancelButtonIndex(sheet->addButtonWithTitle(std::move(*cancelButtonTitle)));
    return sheet;
}

void ActionSheet::initializeWithFrame(const cg::Rect& frame)
{
    AlertViewOverlay::initializeWithFrame(frame);
    m_panel = makePanel();
    addSubview(m_panel);
    m_cancelPanel = makePanel();
    addSubview(m_cancelPanel);
    m_titleLabel = makePanelLabel(cg::Font::systemFontOfSize(13), kTitleColor);
    m_panel->addSubview(m_titleLabel);
}

void ActionSheet::setTitle(std::optional<std::string> title)
{
    m_title = std::move(title);
    m_titleLabel->setText(m_title.value_or(""));
    setNeedsLayout();
}

void ActionSheet::setDestructiveButtonIndex(long index)
{
    // Any index outside 0 to numberOfButtons()-1 clears the destructive button. With three
    // buttons, both 3 and -2 give -1. The buttons are then restyled so styleButton can apply or
    // drop the red.
    m_destructiveButtonIndex = index >= 0 && index < numberOfButtons() ? index : -1;
    restyleButtons();
}

long ActionSheet::firstOtherButtonIndex() const
{
    // Scans in index order. With destructive at 0, cancel at 3 and four buttons it returns 1. With
    // only destructive and cancel buttons it returns -1.
    for (long index = 0; index < numberOfButtons(); ++index) {
        if (index != cancelButtonIndex() && index != m_destructiveButtonIndex)
            return index;
    }
    return -1;
}

void ActionSheet::showInView(const std::shared_ptr<View>& view)
{
    // A null view or one outside any window falls back to the key window.
    auto window = view ? view->window() : nullptr;
    if (!window)
        window = Application::sharedApplication()->keyWindow();
    if (!window) {
        ns::logf("Action sheet: cannot show \"{}\": there is no window", m_title.value_or(""));
        return;
    }
    presentInWindow(window);
}

void ActionSheet::touchesBegan(const TouchSet& touches, const Event&)
{
    // A touch counts only if it begins while the sheet is visible and no longer presenting, so
    // touches during the entrance cannot dismiss it.
    m_tapOutsideBegan = !touches.empty() && isVisible() && !isPresenting();
}

void ActionSheet::touchesEnded(const TouchSet& touches, const Event&)
{
    // The flag is cleared on every end, so each dismissing tap needs its own qualifying begin.
    const bool began = std::exchange(m_tapOutsideBegan, false);
    if (touches.empty() || !began)
        return;
    auto self = sharedAs<ActionSheet>();
    // Both panels are direct subviews, so their frames share the sheet's coordinates. A hidden
    // cancel panel keeps a stale frame, which is why it is tested only when shown.
    const cg::Point point = touches.front()->locationInView(self);
    if (m_panel->frame().containsPoint(point) || (!m_cancelPanel->isHidden() && m_cancelPanel->frame().containsPoint(point)))
        return;
    cancel();
}

void ActionSheet::cancel()
{
    // Makes a second cancel, for example Escape after a tap, a no-op once the sheet is gone.
    if (!isVisible())
        return;
    auto self = sharedAs<ActionSheet>();
    if (auto delegate = this->delegate())
        delegate->actionSheetCancel(self);
    dismissWithClickedButtonIndex(cancelButtonIndex(), true);
}

bool ActionSheet::pressEscapeKey()
{
    if (!isVisible())
        return false;
    cancel();
    return true;
}

void ActionSheet::buttonClicked(long index)
{
    if (auto delegate = this->delegate())
        delegate->actionSheetClickedButtonAtIndex(sharedAs<ActionSheet>(), index);
}

void ActionSheet::willDismiss(long index)
{
    if (auto delegate = this->delegate())
        delegate->actionSheetWillDismissWithButtonIndex(sharedAs<ActionSheet>(), index);
}

void ActionSheet::didDismiss(long index)
{
    if (auto delegate = this->delegate())
        delegate->actionSheetDidDismissWithButtonIndex(sharedAs<ActionSheet>(), index);
}

void ActionSheet::styleButton(Button& button, long index)
{
    const bool cancel = index == cancelButtonIndex();
    button.titleLabel()->setFont(cancel ? cg::Font::boldSystemFontOfSize(20) : cg::Font::systemFontOfSize(20));
    // The destructive red overrides the tint for every state except disabled, which is always
    // grey.
    const cg::Color color = index == m_destructiveButtonIndex ? kDestructiveColor : tintColor();
    button.setTitleColor(color, ControlStateNormal);
    button.setTitleColor(color.colorWithAlphaComponent(0.3), ControlStateHighlighted);
    button.setTitleColor(cg::Color::white(0.6), ControlStateDisabled);
}

void ActionSheet::layoutSubviews()
{
    const cg::Rect area = bounds();
    // Panels span the bounds less kMargin on each side, floored at 0. A bounds width of 320 gives
    // 304.
    const double width = std::max(0.0, area.width() - 2 * kMargin);
    double y = 0;
    // The label is inset by kTitlePadding on both sides, so a 304 panel gives it 276. When its
    // height is 0 it gets a zero-height frame and buttons start at y 0.
    const double titleHeight = heightOfLabel(*m_titleLabel, width - 2 * kTitlePadding);
    if (titleHeight > 0) {
        m_titleLabel->setFrame({ kTitlePadding, kTitlePadding, width - 2 * kTitlePadding, titleHeight });
        // A 16-high title puts the first button at 16 + 2 * 14 = 44.
        y = titleHeight + 2 * kTitlePadding;
    } else {
        m_titleLabel->setFrame({ kTitlePadding, 0, width - 2 * kTitlePadding, 0 });
    }
    // Buttons are moved into the panel here because addButtonWithTitle creates them elsewhere. The
    // cancel button is skipped so it can go to its own panel.
    for (long index = 0; index < numberOfButtons(); ++index) {
        if (index == cancelButtonIndex())
            continue;
        auto button = buttonAtIndex(index);
        if (button->superview() != m_panel)
            m_panel->addSubview(button);
        button->setFrame({ 0, y, width, kButtonHeight });
        y += kButtonHeight;
    }

    double bottom = area.maxY() - kMargin;
    // With no cancel button to fetch, the cancel panel hides and the main panel sits only kMargin
    // above the bottom.
    if (auto cancel = buttonAtIndex(cancelButtonIndex())) {
        if (cancel->superview() != m_cancelPanel)
            m_cancelPanel->addSubview(cancel);
        cancel->setFrame({ 0, 0, width, kButtonHeight });
        m_cancelPanel->setHidden(false);
        m_cancelPanel->setFrame({ kMargin, bottom - kButtonHeight, width, kButtonHeight });
        bottom -= kButtonHeight + kMargin;
    } else {
        m_cancelPanel->setHidden(true);
    }
    // With no title and no other buttons y stays 0 and the main panel hides, though its frame is
    // still set.
    m_panel->setHidden(y == 0);
    m_panel->setFrame({ kMargin, bottom - y, width, y });
    setNeedsDisplay();
}

}
