#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/graphics/Point.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {
class ActionSheet;
class AlertView;
class Button;
class TableView;
class TextField;
class TextInput;
class ScrollView;
class View;
class ViewController;
class Window;
}

// The driver lives in the tests' own namespace, beside GoogleTest.
namespace testing {

// Acts as a user on the running application (the key window at each step) or on one window.
// Touches are real: a tap goes down and up at the centre of a view through hit testing, so a
// view that is covered, hidden or off screen is not reached; as a user does, a touch waits
// (moving the clock) until an alert or a sheet that is appearing has appeared; drags and swipes move a finger in
// steps. After each action the driver runs one pass of the main run loop (queued main-thread
// work, due timers, layout and display) without moving the clock; `advance` moves it.
//
//     testing::Driver driver;
//     driver.tap("Save");
//     driver.chooseSheetButton("iPod Library");
//     driver.advance(1.5);
//
// The actions answer whether they reached what they aimed at; a miss is also logged, with the
// reason. Views are found among those a user can see: in the window, not hidden, not fully
// transparent, their centre on screen and not clipped away by a scroll view. Main thread only.
class Driver {
public:
    // The application's key window.
    Driver();
    explicit Driver(std::shared_ptr<ui::Window> window);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The window acted on; empty when there is no key window.
    std::shared_ptr<ui::Window> window() const;

    // Time.
    // Moves the clock on, running everything that falls due.
    void advance(double seconds);
    // Pumps the loop until the condition holds (for worker threads); false after the real time-out.
    bool runUntil(const std::function<bool()>& condition, double realTimeoutSeconds = 10.0);
    // One pass of the main run loop.
    void settle();

    // Finding what a user sees.
    std::vector<std::shared_ptr<ui::View>> visibleViews() const;
    bool isVisible(const std::shared_ptr<ui::View>& view) const;
    // The topmost visible view that shows the text: a button's title, a label's text, a text
    // field's text or placeholder.
    std::shared_ptr<ui::View> findByText(std::string_view text) const;
    std::shared_ptr<ui::Button> findButton(std::string_view title) const;
    std::shared_ptr<ui::View> findByTag(long tag) const;
    template<typename T>
    std::vector<std::shared_ptr<T>> findAll() const
    {
        std::vector<std::shared_ptr<T>> found;
        for (auto& view : visibleViews()) {
            if (auto typed = std::dynamic_pointer_cast<T>(view))
                found.push_back(std::move(typed));
        }
        return found;
    }
    // The topmost visible view of the class.
    template<typename T>
    std::shared_ptr<T> find() const
    {
        auto all = findAll<T>();
        return all.empty() ? nullptr : all.back();
    }
    // The texts on screen (labels, button titles, text fields), in drawing order.
    std::vector<std::string> visibleTexts() const;

    // Touches. True when the touch went to the view or into it (or, for a view that takes no
    // touches itself, such as a label, to the view that holds it).
    bool tap(const std::shared_ptr<ui::View>& view);
    bool tap(std::string_view text);
    // The view the tap went to; empty when it went to none.
    std::shared_ptr<ui::View> tapAt(cg::Point windowPoint);
    // A finger from the view's centre, moved by (dx, dy) in `steps` equal moves.
    bool drag(const std::shared_ptr<ui::View>& view, double dx, double dy, int steps = 10);
    bool dragThumb(const std::shared_ptr<ui::View>& thumb, double dx, int steps = 10) { return drag(thumb, dx, 0, steps); }
    // Scrolls the content by (dx, dy) with a finger drag the other way.
    bool scroll(const std::shared_ptr<ui::ScrollView>& scrollView, double dx, double dy, int steps = 10);
    // A pinch about the scroll view's centre.
    void pinch(const std::shared_ptr<ui::ScrollView>& scrollView, double scale);

    // Typing into a text field or a text view. `typeText` taps it unless it edits already (a tap
    // that starts editing puts the caret at the end) and types at the caret; `fillText` replaces
    // its text as a user would, selecting it all, deleting and typing.
    bool typeText(const std::shared_ptr<ui::View>& field, std::string_view text);
    bool fillText(const std::shared_ptr<ui::View>& field, std::string_view text);
    // Into the field that is editing.
    bool type(std::string_view text);
    bool pressReturn();

    // Alerts and sheets. Choosing taps the button and lets the dismissal run to its end, so the
    // delegate has heard did-dismiss when it returns.
    std::shared_ptr<ui::AlertView> visibleAlert() const;
    std::shared_ptr<ui::ActionSheet> visibleSheet() const;
    bool chooseAlertButton(std::string_view title);
    bool chooseSheetButton(std::string_view title);
    // A tap outside the sheet's panels.
    bool dismissSheet();
    bool fillAlertField(long index, std::string_view text);

    // Tables. The row is scrolled into view first.
    bool tapRow(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath);
    // A swipe to the left that uncovers the row's buttons.
    bool swipeRow(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath);
    // Presses a button of the row's swipe ("Delete", "More"), swiping the row open first.
    bool pressRowButton(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath, std::string_view title);

    // Screens.
    // The screen the user sees: the top of the navigation stack of the topmost controller.
    std::shared_ptr<ui::ViewController> topScreen() const;
    template<typename T>
    std::shared_ptr<T> topScreenAs() const { return std::dynamic_pointer_cast<T>(topScreen()); }
    // The controller presented over the root (the last one when several are); none when none is.
    std::shared_ptr<ui::ViewController> presentedScreen() const;
    // The navigation stack of the topmost controller, bottom first (empty when it is no stack).
    std::vector<std::shared_ptr<ui::ViewController>> navigationStack() const;
    // Turns the device; true when the screen followed. Lets the rotation run to its end.
    bool rotate(ui::InterfaceOrientation orientation);

    // The log written since the driver was made.
    const ns::LogCapture& log() const { return *m_log; }
    bool logContains(std::string_view text) const { return m_log->contains(text); }

    // Writes the window as drawn now as a PNG file (host path).
    bool snapshot(const std::filesystem::path& hostPath);

private:
    bool reportMiss(std::string_view what) const;
    // Makes the field edit, tapping it unless it already does; none (a miss) when it can't.
    std::shared_ptr<ui::TextInput> focus(const std::shared_ptr<ui::View>& view);
    std::shared_ptr<ui::TextInput> editingInput() const;
    bool tapOverlayButton(const std::shared_ptr<ui::Button>& button);
    // Moves the clock to the end of the presentation of the alerts and sheets appearing.
    void waitForPresentedOverlays();

    std::shared_ptr<ui::Window> m_window; // empty: the key window
    std::unique_ptr<ns::LogCapture> m_log;
};

}
