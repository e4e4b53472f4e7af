/*
 * Checks pan and tap recognizers against touches synthesized in the fixture window: when a pan
 * begins, how translation and velocity are measured, when a tap fires or fails, how recognizers
 * yield to controls and to disabling, and which views let touches pass to what lies below.
 * TouchRecordingView logs its touch callbacks into the same events vector the recognizer actions
 * write to, so one sequence shows how the two interleave, including the view's cancel when a
 * recognizer takes the touch.
 */
#include <gtest/gtest.h>

#include "platform/uikit/Control.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/View.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::GestureRecognizerState;
using ui::View;

// A view that records the touches it is given.
class TouchRecordingView : public View {
public:
    // The view keeps a reference to log, which must outlive it; tests pass the fixture's events.
    static std::shared_ptr<TouchRecordingView> make(std::vector<std::string>& log, cg::Rect frame)
    {
        std::shared_ptr<TouchRecordingView> view(new TouchRecordingView(log));
        view->initializeWithFrame(frame);
        return view;
    }
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { m_log.push_back("view began"); }
    void touchesMoved(const ui::TouchSet&, const ui::Event&) override { m_log.push_back("view moved"); }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { m_log.push_back("view ended"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { m_log.push_back("view cancelled"); }

private:
    explicit TouchRecordingView(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    std::vector<std::string>& m_log;
};

// Names a recognizer state for the logs; a value outside the listed ones gives ?.
const char* stateName(GestureRecognizerState state)
{
    switch (state) {
    case ui::GestureRecognizerStatePossible:
        return "possible";
    case ui::GestureRecognizerStateBegan:
        return "began";
    case ui::GestureRecognizerStateChanged:
        return "changed";
    case ui::GestureRecognizerStateEnded:
        return "ended";
    case ui::GestureRecognizerStateCancelled:
        return "cancelled";
    case ui::GestureRecognizerStateFailed:
        return "failed";
    }
    return "?";
}

class GestureRecognizerTest : public WindowFixture { };

TEST_F(GestureRecognizerTest, APanReportsItsTranslationSinceTheLastResetAndTakesTheTouchFromTheView)
{
    auto view = TouchRecordingView::make(events, { 0, 0, 320, 568 });
    window->addSubview(view);
    auto pan = ui::PanGestureRecognizer::init();
    std::vector<cg::Point> translations;
    pan->addAction([&](const std::shared_ptr<ns::Object>& sender) {
        auto recognizer = std::dynamic_pointer_cast<ui::PanGestureRecognizer>(sender);
        events.push_back(std::string("pan ") + stateName(recognizer->state()));
        translations.push_back(recognizer->translationInView(view));
        recognizer->setTranslation({ 0, 0 }, view); // as a slider does after each step
    });
    view->addGestureRecognizer(pan);

    // The pan begins at (110, 103) with (10, 3) from the touch-down; after each reset, (115, 103)
    // gives (5, 0) and (125, 101) gives (10, -2), and the lift adds a fourth action call. The view
    // sees the small first move, then is cancelled once the pan begins.
    int touch = window->beginTouch({ 100, 100 });
    window->moveTouch(touch, { 102, 100 }); // within the hysteresis
    window->moveTouch(touch, { 110, 103 }); // begins
    window->moveTouch(touch, { 115, 103 });
    runFor(0.1);
    window->moveTouch(touch, { 125, 101 });
    window->endTouch(touch);

    EXPECT_EQ(events, (std::vector<std::string> { "view began", "view moved", "pan began", "view cancelled", "pan changed", "pan changed", "pan ended" }));
    ASSERT_EQ(translations.size(), 4u);
    EXPECT_EQ(translations[0], (cg::Point { 10, 3 })) << "measured from the touch-down point";
    EXPECT_EQ(translations[1], (cg::Point { 5, 0 })) << "measured from the reset";
    EXPECT_EQ(translations[2], (cg::Point { 10, -2 }));
    EXPECT_EQ(pan->state(), ui::GestureRecognizerStatePossible) << "ready for the next gesture";
}

TEST_F(GestureRecognizerTest, PanTranslationAndVelocityFollowTheViewsScaleAndTheClock)
{
    auto view = View::initWithFrame({ 0, 0, 100, 100 });
    view->setTransform(cg::AffineTransform::makeScale(2, 2)); // one view point is two window points
    window->addSubview(view);
    auto pan = ui::PanGestureRecognizer::init();
    cg::Point translation;
    cg::Point velocity;
    pan->addAction([&](const std::shared_ptr<ns::Object>&) {
        translation = pan->translationInView(view);
        velocity = pan->velocityInView(nullptr);
    });
    view->addGestureRecognizer(pan);
    // Moving 20 window points after 0.1 s gives a translation of 10 in the doubled view and a
    // window velocity of 20 / 0.1 = 200 points per second.
    int touch = window->beginTouch({ 50, 50 });
    runFor(0.1);
    window->moveTouch(touch, { 70, 50 });
    EXPECT_EQ(translation, (cg::Point { 10, 0 }));
    EXPECT_NEAR(velocity.x, 200, 1e-9) << "20 points in 0.1 s";
    window->endTouch(touch);
}

TEST_F(GestureRecognizerTest, ATapRecognizesOnLiftAndFailsWhenTheFingerWanders)
{
    auto view = TouchRecordingView::make(events, { 0, 0, 320, 568 });
    window->addSubview(view);
    auto tap = ui::TapGestureRecognizer::init();
    tap->addAction([&](const std::shared_ptr<ns::Object>&) { events.push_back(std::string("tap ") + stateName(tap->state())); });
    view->addGestureRecognizer(tap);

    // The view sees the touch begin, the tap fires on lift, and the view's touch is then cancelled
    // instead of ended.
    window->tapAt({ 10, 10 });
    EXPECT_EQ(events, (std::vector<std::string> { "view began", "tap ended", "view cancelled" }));

    events.clear();
    // With cancelsTouchesInView off the view keeps its touches, so when the wandering finger fails
    // the tap the view gets a normal end.
    tap->setCancelsTouchesInView(false);
    int touch = window->beginTouch({ 10, 10 });
    window->moveTouch(touch, { 40, 10 });
    window->endTouch(touch);
    EXPECT_EQ(events, (std::vector<std::string> { "view began", "view moved", "view ended" })) << "moved 30 points: no tap";
}

TEST_F(GestureRecognizerTest, ATapOnASuperviewLeavesTapsOnControlsToTheControls)
{
    auto container = View::initWithFrame({ 0, 0, 320, 568 });
    auto control = ui::Control::initWithFrame({ 10, 10, 100, 44 });
    container->addSubview(control);
    window->addSubview(container);
    control->addAction([&](const std::shared_ptr<ns::Object>&) { events.push_back("control"); }, ui::ControlEventTouchUpInside);
    auto tap = ui::TapGestureRecognizer::init();
    tap->addAction([&](const std::shared_ptr<ns::Object>&) { events.push_back("tap"); });
    container->addGestureRecognizer(tap);

    // (20, 20) falls inside the control's frame, so the control handles it and the superview's tap
    // does not fire; (200, 300) is outside it, so only the tap fires.
    window->tapAt({ 20, 20 });
    window->tapAt({ 200, 300 });
    EXPECT_EQ(events, (std::vector<std::string> { "control", "tap" }));
}

struct CoverCase {
    const char* name;
    std::function<void(View&)> makeTransparentToTouches;
};

// Gives each parameter its name in gtest output.
void PrintTo(const CoverCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class CoveringViewTest : public GestureRecognizerTest, public ::testing::WithParamInterface<CoverCase> { };

TEST_P(CoveringViewTest, LetsTouchesThroughToTheControlBelow)
{
    auto control = ui::Control::initWithFrame({ 0, 0, 320, 568 });
    control->addAction([&](const std::shared_ptr<ns::Object>&) { events.push_back("below"); }, ui::ControlEventTouchUpInside);
    auto cover = ui::Control::initWithFrame({ 0, 0, 320, 568 });
    cover->addAction([&](const std::shared_ptr<ns::Object>&) { events.push_back("cover"); }, ui::ControlEventTouchUpInside);
    window->addSubview(control);
    window->addSubview(cover);

    // The first tap hits the full-size cover, which lies above; after the case makes it
    // transparent to touches, the same tap reaches the control below.
    window->tapAt({ 160, 300 });
    GetParam().makeTransparentToTouches(*cover);
    window->tapAt({ 160, 300 });
    EXPECT_EQ(events, (std::vector<std::string> { "cover", "below" })) << GetParam().name;
}

// The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(Ways, CoveringViewTest,
    ::testing::Values(CoverCase { "Hidden", [](View& view) { view.setHidden(true); } },
        CoverCase { "AlphaZero", [](View& view) { view.setAlpha(0); } },
        CoverCase { "WithoutUserInteraction", [](View& view) { view.setUserInteractionEnabled(false); } }),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

TEST_F(GestureRecognizerTest, DisablingARecognizerMidGestureCancelsIt)
{
    auto view = View::initWithFrame({ 0, 0, 320, 568 });
    window->addSubview(view);
    auto pan = ui::PanGestureRecognizer::init();
    pan->addAction([&](const std::shared_ptr<ns::Object>&) { events.push_back(stateName(pan->state())); });
    view->addGestureRecognizer(pan);
    int touch = window->beginTouch({ 100, 100 });
    window->moveTouch(touch, { 120, 100 });
    // The pan has begun by the 20-point move; disabling it then cancels it, and the later move and
    // lift send nothing more.
    pan->setEnabled(false);
    window->moveTouch(touch, { 140, 100 });
    window->endTouch(touch);
    EXPECT_EQ(events, (std::vector<std::string> { "began", "cancelled" }));
}

}
