/*
 * Checks how controls turn window touches into control events, and how buttons choose content per
 * state and lay out image and title. makeRecordedControl places a control in the fixture window
 * and logs each touch event by name into events, so tests compare whole sequences; Target
 * exercises the target-action form, whose sender arrives typed as the button. Touches are
 * synthesized through the window's begin, move, end, cancel and tap helpers, with runFor advancing
 * the clock where timing matters.
 */
#include <gtest/gtest.h>

#include "platform/uikit/Button.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::Control;

// A target whose actions record what they were sent.
class Target : public ns::Object {
public:
    // The private constructor leaves make as the way to build a target, so each one is held by a
    // shared_ptr, which the weak-target check relies on.
    static std::shared_ptr<Target> make() { return std::shared_ptr<Target>(new Target); }
    void pressed(const std::shared_ptr<ui::Button>& sender)
    {
        // A non-null sender shows the control passed itself typed as a button.
        log.push_back(sender ? "pressed by button" : "pressed by something else");
    }
    void changed() { log.push_back("changed"); }
    std::vector<std::string> log;

private:
    Target() = default;
};

class ControlTest : public WindowFixture {
protected:
    // A 100 x 40 control at (50, 50) of the window, its events recorded by name.
    std::shared_ptr<Control> makeRecordedControl()
    {
        auto control = Control::initWithFrame({ 50, 50, 100, 40 });
        const std::vector<std::pair<ui::ControlEvents, std::string>> names = {
            { ui::ControlEventTouchDown, "down" }, { ui::ControlEventTouchDownRepeat, "down repeat" },
            { ui::ControlEventTouchDragInside, "drag inside" }, { ui::ControlEventTouchDragOutside, "drag outside" },
            { ui::ControlEventTouchDragEnter, "drag enter" }, { ui::ControlEventTouchDragExit, "drag exit" },
            { ui::ControlEventTouchUpInside, "up inside" }, { ui::ControlEventTouchUpOutside, "up outside" },
            { ui::ControlEventTouchCancel, "cancel" }
        };
        // One action per event, each capturing its name by value so the log line outlives the
        // loop's pair.
        for (auto& [event, name] : names)
            control->addAction([this, name](const std::shared_ptr<ns::Object>&) { events.push_back(name); }, event);
        window->addSubview(control);
        return control;
    }
};

TEST_F(ControlTest, TouchesBecomeControlEventsWithTheSeventyPointTrackingMargin)
{
    auto control = makeRecordedControl();
    // The control spans x 50 to 150 and y 50 to 90; x 200 is 50 past the right edge and still
    // inside, x 230 is 80 past and exits, so the margin lies between 50 and 80 points, and
    // returning inside gives drag enter before up inside.
    int touch = window->beginTouch({ 60, 60 });
    EXPECT_TRUE(control->isHighlighted());
    window->moveTouch(touch, { 200, 60 }); // 50 points right of the bounds: still inside
    window->moveTouch(touch, { 230, 60 }); // 80 points out
    EXPECT_FALSE(control->isHighlighted());
    window->moveTouch(touch, { 100, 70 });
    window->endTouch(touch);
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_EQ(events, (std::vector<std::string> { "down", "drag inside", "drag exit", "drag outside", "drag enter", "drag inside", "up inside" }));

    events.clear();
    touch = window->beginTouch({ 60, 60 });
    // Lifting at (300, 300), far beyond the margin, ends with up outside.
    window->moveTouch(touch, { 300, 300 });
    window->endTouch(touch);
    EXPECT_EQ(events, (std::vector<std::string> { "down", "drag exit", "drag outside", "up outside" }));

    events.clear();
    touch = window->beginTouch({ 60, 60 });
    // A cancelled touch sends cancel and no up event.
    window->cancelTouch(touch);
    EXPECT_EQ(events, (std::vector<std::string> { "down", "cancel" }));
}

TEST_F(ControlTest, ASecondQuickTapIsATouchDownRepeat)
{
    makeRecordedControl();
    window->tapAt({ 60, 60 });
    // A second tap 0.1 s after the first gives down repeat; after a further 1.0 s the third tap is
    // a plain down again.
    runFor(0.1);
    window->tapAt({ 62, 61 });
    runFor(1.0);
    window->tapAt({ 62, 61 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up inside", "down repeat", "up inside", "down", "up inside" }));
}

TEST_F(ControlTest, ADisabledControlCoversWhatIsBelowButSendsNothing)
{
    auto below = makeRecordedControl();
    auto control = Control::initWithFrame({ 50, 50, 100, 40 });
    bool sent = false;
    control->addAction([&](const std::shared_ptr<ns::Object>&) { sent = true; }, ui::ControlEventAllEvents);
    window->addSubview(control);
    // Disabled, the top control still takes the hit, so the one below logs nothing, yet it sends
    // none of its own actions.
    control->setEnabled(false);
    window->tapAt({ 60, 60 });
    EXPECT_FALSE(sent);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(control->state(), ui::ControlStateDisabled);
}

TEST_F(ControlTest, ActionsGoToLiveTargetsWithTheSenderAndCanBeRemoved)
{
    auto button = ui::Button::buttonWithType(ui::ButtonTypeSystem);
    auto target = Target::make();
    button->addTarget(target, &Target::pressed, ui::ControlEventTouchUpInside);
    button->addTarget(target, &Target::changed, ui::ControlEventValueChanged);
    // One call with both events reaches both actions, in the order the log shows.
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside | ui::ControlEventValueChanged);
    EXPECT_EQ(target->log, (std::vector<std::string> { "pressed by button", "changed" }));
    EXPECT_TRUE(button->hasActionsForControlEvents(ui::ControlEventValueChanged));

    // Removing by raw pointer for one event leaves the touch-up action in place, so sending every
    // event adds just one line.
    button->removeTarget(target.get(), ui::ControlEventValueChanged);
    button->sendActionsForControlEvents(ui::ControlEventAllEvents);
    EXPECT_EQ(target->log.size(), 3u);
    EXPECT_FALSE(button->hasActionsForControlEvents(ui::ControlEventValueChanged));

    std::weak_ptr<Target> gone = target;
    target.reset();
    EXPECT_TRUE(gone.expired()) << "the control does not keep its target";
    // Once the target is destroyed, sending drops its entry, so the control no longer reports
    // actions for the event.
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(button->hasActionsForControlEvents(ui::ControlEventTouchUpInside));
}

TEST_F(ControlTest, AButtonShowsEachStatesContentWithFallbackToNormal)
{
    auto button = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    button->setFrame({ 0, 0, 200, 44 });
    button->setTitle("Save", ui::ControlStateNormal);
    button->setTitle("Saving", ui::ControlStateHighlighted);
    // Only a normal title colour is set; titles exist for normal and highlighted.
    button->setTitleColor(cg::Color::redColor(), ui::ControlStateNormal);
    EXPECT_EQ(button->currentTitle(), "Save");
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Saving");
    EXPECT_EQ(button->currentTitleColor(), cg::Color::redColor()) << "no highlighted colour: the normal one";
    button->setHighlighted(false);
    // No disabled or selected title is set, so both fall back to the normal title, which the title
    // label also shows.
    button->setEnabled(false);
    EXPECT_EQ(button->currentTitle(), "Save");
    EXPECT_EQ(button->titleLabel()->text(), "Save");
    EXPECT_EQ(button->titleForState(ui::ControlStateSelected), "Save");
    EXPECT_EQ(button->imageForState(ui::ControlStateNormal), nullptr);
}

TEST_F(ControlTest, AButtonCentresItsImageLeftOfItsTitle)
{
    auto button = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    button->setFrame({ 0, 0, 200, 44 });
    // 200 pixels, one per point of the 20 x 10 image.
    auto image = cg::Image::imageWithPixels(20, 10, std::vector<std::uint32_t>(200, 0xFF0000FFu));
    button->setImage(image, ui::ControlStateNormal);
    button->setTitle("Go", ui::ControlStateNormal);
    button->layoutIfNeeded();
    cg::Rect imageFrame = button->imageView()->frame();
    cg::Rect titleFrame = button->titleLabel()->frame();
    EXPECT_EQ(imageFrame.size, (cg::Size { 20, 10 }));
    // Image and title touch with no gap, the pair's midpoint sits at 100, half the 200-point
    // width, and both are vertically centred at 22, half of 44.
    EXPECT_DOUBLE_EQ(imageFrame.maxX(), titleFrame.minX());
    EXPECT_NEAR((imageFrame.minX() + titleFrame.maxX()) / 2, 100, 0.5) << "the pair is centred";
    EXPECT_NEAR(imageFrame.midY(), 22, 0.5);
    EXPECT_NEAR(titleFrame.midY(), 22, 0.5);
}

}
