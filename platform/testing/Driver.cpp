/*
 * Drives the UI as a test user would, through the window's touch, text-input and run-loop
 * interfaces. Finding starts from visibleViews, a depth-first walk of the window in drawing order,
 * so the last match is the topmost view. Actions find a view, check that it is visible, touch its
 * centre through the window's hit testing and compare the view hit with the one aimed at. Most
 * actions settle the main run loop before and after, and wait out alert and sheet presentations
 * before they touch. Failures go through reportMiss, which logs and returns false, so a failed
 * step returns false instead of throwing.
 */
#include "platform/testing/Driver.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace testing {

namespace {

// How far a swipe on a row moves the finger.
constexpr double kSwipeDistance = 200;

// True when the view is the container itself or lies anywhere below it.
bool isInside(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& container)
{
    return view == container || view->isDescendantOfView(container.get());
}

// Whether a touch that went to `hit` reached `target`: the target or a view in it took the
// touch, or the target takes no touches itself and the view holding it did (a row's label).
bool reached(const std::shared_ptr<ui::View>& hit, const std::shared_ptr<ui::View>& target)
{
    // No view took the touch, as with a tap outside every view.
    if (!hit)
        return false;
    // When aiming at a label in a row, the label takes no touches and the hit goes to the row view
    // holding it; the label lies inside that view, so the tap counts as reaching it.
    return isInside(hit, target) || (!target->isUserInteractionEnabled() && isInside(target, hit));
}

// The texts a view shows to a user: a button's title (not its title label's, counted once),
// a label's text, a text field's text and placeholder, a text view's text.
std::vector<std::string> textsOf(const std::shared_ptr<ui::View>& view)
{
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
        if (auto title = button->currentTitle())
            return { *title };
        return {};
    }
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
        auto button = std::dynamic_pointer_cast<ui::Button>(label->superview());
        if (button && button->titleLabel() == label)
            return {};
        return { label->text() };
    }
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(view))
        return { field->text(), field->placeholder() };
    if (auto textView = std::dynamic_pointer_cast<ui::TextView>(view))
        return { textView->text() };
    return {};
}

}

Driver::Driver()
    : m_log(std::make_unique<ns::LogCapture>())
{
}

Driver::Driver(std::shared_ptr<ui::Window> window)
    : m_window(std::move(window))
    , m_log(std::make_unique<ns::LogCapture>())
{
}

Driver::~Driver() = default;

std::shared_ptr<ui::Window> Driver::window() const
{
    // A window given to the constructor is always used; otherwise the key window is looked up on
    // each call, so the driver follows a change of key window.
    if (m_window)
        return m_window;
    return ui::Application::sharedApplication()->keyWindow();
}

bool Driver::reportMiss(std::string_view what) const
{
    // Always false, so callers can write `return reportMiss(...)` or `ok || reportMiss(...)`.
    ns::logf("Driver: {}", what);
    return false;
}

// MARK: Time

void Driver::advance(double seconds)
{
    // Unlike settle, this moves the run loop's clock, so timers and animations that fall due
    // within the span run.
    ns::RunLoop::main().runFor(seconds);
}

bool Driver::runUntil(const std::function<bool()>& condition, double realTimeoutSeconds)
{
    // The time-out is in real time, for work on other threads that moving the clock cannot hurry.
    return ns::RunLoop::main().runUntil(condition, realTimeoutSeconds);
}

void Driver::settle()
{
    ns::RunLoop::main().runOnce();
}

// MARK: Finding

bool Driver::isVisible(const std::shared_ptr<ui::View>& view) const
{
    // A view in another window, or in no window, is never visible here.
    auto window = this->window();
    if (!view || !window || view->window() != window)
        return false;
    for (auto ancestor = view; ancestor && ancestor != window; ancestor = ancestor->superview()) {
        // Any hidden or nearly transparent ancestor hides the view; an alpha below 0.01 counts as
        // transparent.
        if (ancestor->isHidden() || ancestor->alpha() < 0.01)
            return false;
    }
    if (window->isHidden())
        return false;
    const cg::Rect bounds = view->bounds();
    const cg::Point center { bounds.midX(), bounds.midY() };
    // Only the centre is tested, so a view half off screen still counts when its centre is inside
    // the window; converting to nullptr gives window coordinates.
    if (!window->bounds().containsPoint(view->convertPointToView(center, nullptr)))
        return false;
    for (auto ancestor = view->superview(); ancestor && ancestor != window; ancestor = ancestor->superview()) {
        // Each clipping ancestor must also contain the centre, so a row scrolled out of a table's
        // bounds is not visible.
        if (ancestor->clipsToBounds() && !ancestor->bounds().containsPoint(view->convertPointToView(center, ancestor)))
            return false;
    }
    return true;
}

std::vector<std::shared_ptr<ui::View>> Driver::visibleViews() const
{
    std::vector<std::shared_ptr<ui::View>> views;
    auto window = this->window();
    if (!window || window->isHidden())
        return views;
    std::function<void(const std::shared_ptr<ui::View>&)> visit = [&](const std::shared_ptr<ui::View>& view) {
        // A hidden or transparent view hides its whole subtree, so its subviews are not walked.
        if (view->isHidden() || view->alpha() < 0.01)
            return;
        // A parent is added before its subviews, and siblings in order, so later entries are drawn
        // over earlier ones.
        if (view != window && isVisible(view))
            views.push_back(view);
        for (auto& subview : view->subviews())
            visit(subview);
    };
    visit(window);
    return views;
}

std::shared_ptr<ui::View> Driver::findByText(std::string_view text) const
{
    std::shared_ptr<ui::View> found;
    for (auto& view : visibleViews()) {
        auto texts = textsOf(view);
        // Keeps the last match, which is the topmost in drawing order.
        if (std::find(texts.begin(), texts.end(), text) != texts.end())
            found = view;
    }
    return found;
}

std::shared_ptr<ui::Button> Driver::findButton(std::string_view title) const
{
    std::shared_ptr<ui::Button> found;
    // Only visible buttons are searched; with equal titles the topmost wins.
    for (auto& button : findAll<ui::Button>()) {
        if (button->currentTitle() == title)
            found = button;
    }
    return found;
}

std::shared_ptr<ui::View> Driver::findByTag(long tag) const
{
    std::shared_ptr<ui::View> found;
    for (auto& view : visibleViews()) {
        if (view->tag() == tag)
            found = view;
    }
    return found;
}

std::vector<std::string> Driver::visibleTexts() const
{
    std::vector<std::string> texts;
    for (auto& view : visibleViews()) {
        for (auto& text : textsOf(view)) {
            // Empty texts, such as an empty field's text or placeholder, are left out.
            if (!text.empty())
                texts.push_back(std::move(text));
        }
    }
    return texts;
}

// MARK: Touches

void Driver::waitForPresentedOverlays()
{
    auto window = this->window();
    if (!window)
        return;
    double wait = 0;
    // Only the window's direct subviews are checked, and the longest remaining presentation sets
    // the wait: 0.1 s and 0.25 s left give a wait of 0.25 s.
    for (auto& view : window->subviews()) {
        if (auto overlay = std::dynamic_pointer_cast<ui::AlertViewOverlay>(view))
            wait = std::max(wait, overlay->presentationTimeLeft());
    }
    if (wait > 0)
        advance(wait);
}

std::shared_ptr<ui::View> Driver::tapAt(cg::Point windowPoint)
{
    auto window = this->window();
    if (!window) {
        reportMiss("no window to tap in");
        return nullptr;
    }
    // Pending layout is applied first so that hit testing sees the current frames.
    settle();
    waitForPresentedOverlays();
    const int touch = window->beginTouch(windowPoint);
    // The hit view is read between touch-down and touch-up, so the view that took the touch is the
    // one reported.
    auto hit = window->touch(touch)->view();
    window->endTouch(touch);
    settle();
    return hit;
}

bool Driver::tap(const std::shared_ptr<ui::View>& view)
{
    settle();
    if (!isVisible(view))
        return reportMiss("cannot tap a view that is not on screen");
    const cg::Rect bounds = view->bounds();
    const cg::Point point = view->convertPointToView({ bounds.midX(), bounds.midY() }, nullptr);
    // tapAt returns none when there is no window or no view was hit, and reached counts none as a
    // miss.
    if (reached(tapAt(point), view))
        return true;
    return reportMiss(fmt::format("the tap at {} went to another view than the one aimed at", point));
}

bool Driver::tap(std::string_view text)
{
    settle();
    auto view = findByText(text);
    if (!view)
        return reportMiss(fmt::format("nothing on screen shows \"{}\"", text));
    return tap(view);
}

bool Driver::drag(const std::shared_ptr<ui::View>& view, double dx, double dy, int steps)
{
    settle();
    auto window = this->window();
    if (!isVisible(view))
        return reportMiss("cannot drag a view that is not on screen");
    // Fewer than one step is raised to one; with dx 100 and 4 steps the finger moves to +25, +50,
    // +75 and +100.
    steps = std::max(1, steps);
    const cg::Rect bounds = view->bounds();
    const cg::Point start = view->convertPointToView({ bounds.midX(), bounds.midY() }, nullptr);
    waitForPresentedOverlays();
    const int touch = window->beginTouch(start);
    // The view under the finger is taken at touch-down, so success depends on where the drag
    // began, not where it ended.
    auto hit = window->touch(touch)->view();
    for (int step = 1; step <= steps; ++step)
        window->moveTouch(touch, start.offsetBy(dx * step / steps, dy * step / steps));
    window->endTouch(touch);
    settle();
    if (reached(hit, view))
        return true;
    return reportMiss(fmt::format("the drag from {} began on another view than the one aimed at", start));
}

bool Driver::scroll(const std::shared_ptr<ui::ScrollView>& scrollView, double dx, double dy, int steps)
{
    // The finger moves against the content: scrolling the content down by 300 drags the finger up
    // by 300.
    return drag(scrollView, -dx, -dy, steps);
}

void Driver::pinch(const std::shared_ptr<ui::ScrollView>& scrollView, double scale)
{
    const cg::Rect bounds = scrollView->bounds();
    // Calls the scroll view's pinch directly instead of moving touches, so there is no hit check
    // and no result.
    scrollView->pinch(scale, { bounds.midX(), bounds.midY() });
    settle();
}

// MARK: Typing

std::shared_ptr<ui::TextInput> Driver::focus(const std::shared_ptr<ui::View>& view)
{
    auto input = std::dynamic_pointer_cast<ui::TextInput>(view);
    if (!input) {
        reportMiss("cannot type into a view that takes no typing");
        return nullptr;
    }
    // A field that is already editing is not tapped, so its caret stays where it is.
    if (!input->isEditing() && !tap(view)) {
        reportMiss("cannot type into a field that cannot be tapped");
        return nullptr;
    }
    // Checked again because a tap can reach the field without starting its editing.
    if (!input->isEditing()) {
        reportMiss("the tapped field did not start editing");
        return nullptr;
    }
    return input;
}

bool Driver::typeText(const std::shared_ptr<ui::View>& view, std::string_view text)
{
    auto input = focus(view);
    if (!input)
        return false;
    input->insertText(text);
    settle();
    return true;
}

bool Driver::fillText(const std::shared_ptr<ui::View>& view, std::string_view text)
{
    auto input = focus(view);
    if (!input)
        return false;
    input->selectAll();
    input->deleteBackward();
    // After the full selection is deleted, the selection must be back at the default range;
    // otherwise nothing is typed and the call is a miss.
    if (input->selectedRange() != ns::Range {})
        return reportMiss("the field refused to delete its text");
    input->insertText(text);
    settle();
    return true;
}

std::shared_ptr<ui::TextInput> Driver::editingInput() const
{
    auto window = this->window();
    // The input is the window's first responder, and only when it is a text input that is editing.
    auto input = window ? std::dynamic_pointer_cast<ui::TextInput>(window->firstResponder()) : nullptr;
    if (!input || !input->isEditing())
        reportMiss("no text field is editing");
    // Either failure logs once and returns none.
    return input && input->isEditing() ? input : nullptr;
}

bool Driver::type(std::string_view text)
{
    auto input = editingInput();
    if (!input)
        return false;
    input->insertText(text);
    settle();
    return true;
}

bool Driver::pressReturn()
{
    auto input = editingInput();
    if (!input)
        return false;
    input->pressReturn();
    settle();
    return true;
}

// MARK: Alerts and sheets

std::shared_ptr<ui::AlertView> Driver::visibleAlert() const
{
    auto window = this->window();
    if (!window)
        return nullptr;
    const auto& subviews = window->subviews();
    // Walks from the last subview, the one drawn on top, so the frontmost visible alert is found.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(*it); alert && alert->isVisible())
            return alert;
    }
    return nullptr;
}

std::shared_ptr<ui::ActionSheet> Driver::visibleSheet() const
{
    auto window = this->window();
    if (!window)
        return nullptr;
    const auto& subviews = window->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(*it); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

bool Driver::tapOverlayButton(const std::shared_ptr<ui::Button>& button)
{
    if (!tap(button))
        return false;
    // Runs the dismissal animation to its end, so the overlay is gone and its delegate has been
    // told before the caller checks.
    advance(ui::AlertViewOverlay::kAnimationDuration);
    return true;
}

bool Driver::chooseAlertButton(std::string_view title)
{
    settle();
    auto alert = visibleAlert();
    if (!alert)
        return reportMiss(fmt::format("no alert shows to choose \"{}\"", title));
    auto index = alert->indexOfButtonWithTitle(title);
    if (!index)
        return reportMiss(fmt::format("the alert has no button \"{}\"", title));
    if (!tapOverlayButton(alert->buttonAtIndex(*index)))
        return false;
    // The alert pointer is still held, so its visibility after the tap shows whether it was
    // dismissed.
    return !alert->isVisible() || reportMiss(fmt::format("the alert stayed after \"{}\" was tapped", title));
}

bool Driver::chooseSheetButton(std::string_view title)
{
    settle();
    auto sheet = visibleSheet();
    if (!sheet)
        return reportMiss(fmt::format("no action sheet shows to choose \"{}\"", title));
    auto index = sheet->indexOfButtonWithTitle(title);
    if (!index)
        return reportMiss(fmt::format("the action sheet has no button \"{}\"", title));
    if (!tapOverlayButton(sheet->buttonAtIndex(*index)))
        return false;
    return !sheet->isVisible() || reportMiss(fmt::format("the action sheet stayed after \"{}\" was tapped", title));
}

bool Driver::dismissSheet()
{
    settle();
    auto sheet = visibleSheet();
    if (!sheet)
        return reportMiss("no action sheet shows to dismiss");
    // The top edge of the window lies above the sheet's panels.
    tapAt({ sheet->bounds().midX(), 1 });
    // Uses the same wait as after a button, so the dismissal finishes before the check.
    advance(ui::AlertViewOverlay::kAnimationDuration);
    return !sheet->isVisible() || reportMiss("the action sheet stayed after a tap outside it");
}

bool Driver::fillAlertField(long index, std::string_view text)
{
    settle();
    auto alert = visibleAlert();
    if (!alert)
        return reportMiss("no alert shows to fill in");
    auto field = alert->textFieldAtIndex(index);
    if (!field)
        return reportMiss(fmt::format("the alert has no text field {}", index));
    // Goes through fillText, so the field is tapped into editing when needed and its whole text is
    // replaced.
    return fillText(field, text);
}

// MARK: Tables

bool Driver::tapRow(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath)
{
    if (!table)
        return reportMiss("no table to tap a row of");
    settle();
    // Scrolls without animation, with a settle before and after, so the row's cell exists and is
    // laid out.
    table->scrollToRowAtIndexPath(indexPath, ui::TableViewScrollPositionNone, false);
    settle();
    auto cell = table->cellForRowAtIndexPath(indexPath);
    if (!cell)
        return reportMiss(fmt::format("the table shows no row {}", indexPath));
    return tap(cell);
}

bool Driver::swipeRow(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath)
{
    if (!table)
        return reportMiss("no table to swipe a row of");
    settle();
    table->scrollToRowAtIndexPath(indexPath, ui::TableViewScrollPositionNone, false);
    settle();
    auto cell = table->cellForRowAtIndexPath(indexPath);
    auto window = this->window();
    if (!cell || !window)
        return reportMiss(fmt::format("the table shows no row {}", indexPath));
    const cg::Rect row = cell->convertRectToView(cell->bounds(), nullptr);
    // The finger starts 20 points in from the right edge and moves left by at most 200 points,
    // keeping a 20-point margin: a 320-wide row moves 200, a 180-wide row moves 140.
    const cg::Point start { row.maxX() - 20, row.midY() };
    const double distance = std::min(kSwipeDistance, row.width() - 40);
    constexpr int steps = 10;
    waitForPresentedOverlays();
    const int touch = window->beginTouch(start);
    for (int step = 1; step <= steps; ++step)
        window->moveTouch(touch, start.offsetBy(-distance * step / steps, 0));
    window->endTouch(touch);
    settle();
    // Success means the cell shows its swipe buttons; hit testing is not checked.
    return cell->showingDeleteConfirmation() || reportMiss(fmt::format("the swipe did not open row {}", indexPath));
}

bool Driver::pressRowButton(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath, std::string_view title)
{
    if (!table)
        return reportMiss("no table to press a row button of");
    auto cell = table->cellForRowAtIndexPath(indexPath);
    // A row already swiped open is pressed directly; otherwise it is swiped and its cell fetched
    // again.
    if (!cell || !cell->showingDeleteConfirmation()) {
        if (!swipeRow(table, indexPath))
            return false;
        cell = table->cellForRowAtIndexPath(indexPath);
    }
    for (auto& button : cell->swipeButtons()) {
        if (button->currentTitle() == title)
            return tap(button);
    }
    return reportMiss(fmt::format("row {} has no button \"{}\"", indexPath, title));
}

// MARK: Screens

std::shared_ptr<ui::ViewController> Driver::topScreen() const
{
    auto window = this->window();
    auto screen = window ? window->topmostViewController() : nullptr;
    // Descends through nested navigation controllers to the innermost top screen; an empty stack
    // stops at the navigation controller itself.
    while (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
        auto top = navigation->topViewController();
        if (!top)
            break;
        screen = top;
    }
    return screen;
}

std::shared_ptr<ui::ViewController> Driver::presentedScreen() const
{
    auto window = this->window();
    if (!window)
        return nullptr;
    auto top = window->topmostViewController();
    // None when nothing is presented over the root.
    return top == window->rootViewController() ? nullptr : top;
}

std::vector<std::shared_ptr<ui::ViewController>> Driver::navigationStack() const
{
    auto window = this->window();
    // Only when the topmost controller is itself a navigation controller; a stack nested inside
    // another controller gives an empty result.
    auto navigation = window ? std::dynamic_pointer_cast<ui::NavigationController>(window->topmostViewController()) : nullptr;
    return navigation ? navigation->viewControllers() : std::vector<std::shared_ptr<ui::ViewController>> {};
}

bool Driver::rotate(ui::InterfaceOrientation orientation)
{
    auto window = this->window();
    if (!window)
        return reportMiss("no window to rotate");
    const bool rotated = window->rotateToInterfaceOrientation(orientation);
    // The rotation time passes even when the screen did not follow.
    advance(ui::kRotationDuration);
    return rotated;
}

// MARK: Snapshot

bool Driver::snapshot(const std::filesystem::path& hostPath)
{
    auto window = this->window();
    if (!window)
        return reportMiss("no window to take a snapshot of");
    // Settles first so the snapshot shows the current layout and display.
    settle();
    return window->writeSnapshotPNG(hostPath) || reportMiss(fmt::format("cannot write the snapshot {}", hostPath.string()));
}

}
