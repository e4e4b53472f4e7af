/*
 * Exercises the view tree on the fixture's window and main run loop: autoresizing when a
 * superview's frame changes, when deferred layout runs within a pass, hit testing, point and rect
 * conversion through bounds origins and transforms, subview ordering, tag search, the responder
 * chain, redraw damage sent to the window's display handler, and animation completion on the
 * clock. LayoutRecordingView writes each layout into the fixture's shared events vector. One log
 * can then show the order of layouts across views and queued blocks. The autoresizing cases run as
 * one parameterised suite.
 */
#include <gtest/gtest.h>

#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "uikit/WindowFixture.h"

namespace {

using ui::View;

// A view that reports each layout pass.
class LayoutRecordingView : public View {
public:
    // The constructor is private, so every instance comes from here. The view is constructed,
    // initializeWithFrame sets its frame, and only then is the pointer handed out. The log is held
    // by reference and must outlive the view.
    static std::shared_ptr<LayoutRecordingView> make(std::vector<std::string>& log, std::string name, cg::Rect frame)
    {
        std::shared_ptr<LayoutRecordingView> view(new LayoutRecordingView(log, std::move(name)));
        view->initializeWithFrame(frame);
        return view;
    }
    // Records only, one entry per call, so the tests can compare both order and count across
    // views.
    void layoutSubviews() override { m_log.push_back("layout " + m_name); }

private:
    LayoutRecordingView(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    std::vector<std::string>& m_log;
    std::string m_name;
};

class ViewTest : public WindowFixture { };

struct AutoresizingCase {
    const char* name;
    ui::AutoresizingMask mask;
    cg::Rect expected; // child (10, 20, 100, 50) after its superview goes from 320 x 568 to 568 x 320
};

// GoogleTest calls this to print a parameter, so a failing case shows its name instead of raw
// bytes.
void PrintTo(const AutoresizingCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class AutoresizingTest : public ViewTest, public ::testing::WithParamInterface<AutoresizingCase> { };

// EXPECT_NEAR with 1e-9 is needed because most shares are fractional. For example, 248 * 20 / 518
// is about 9.575, which moves the top edge from 20 to about 10.425. In the last case width takes
// 248 * 100 / 310 = 80 and becomes 180. The right margin grows to 378, and 10 + 180 + 378 = 568.
TEST_P(AutoresizingTest, FollowsTheSuperviewBySharingTheChangeAmongFlexibleParts)
{
    auto parent = View::initWithFrame({ 0, 0, 320, 568 });
    auto child = View::initWithFrame({ 10, 20, 100, 50 });
    child->setAutoresizingMask(GetParam().mask);
    parent->addSubview(child);

    parent->setFrame({ 0, 0, 568, 320 });

    cg::Rect frame = child->frame();
    cg::Rect expected = GetParam().expected;
    EXPECT_NEAR(frame.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(frame.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(frame.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(frame.size.height, expected.size.height, 1e-9);
}

// Width change +248 shared by the flexible horizontal parts (left margin 10, width 100, right
// margin 210); height change -248 by the vertical ones (top 20, height 50, bottom 498).
INSTANTIATE_TEST_SUITE_P(Masks, AutoresizingTest,
    ::testing::Values(
        AutoresizingCase { "None", ui::ViewAutoresizingNone, { 10, 20, 100, 50 } },
        AutoresizingCase { "FlexibleWidth", ui::ViewAutoresizingFlexibleWidth, { 10, 20, 348, 50 } }, // 2
        AutoresizingCase { "FlexibleHeight", ui::ViewAutoresizingFlexibleHeight, { 10, 20, 100, 50 - 248 } }, // 16: no room left
        AutoresizingCase { "FlexibleWidthAndHeight", ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight, { 10, 20, 348, -198 } }, // 18
        AutoresizingCase { "Mask41", 41, { 258, 20 - 248 * 20.0 / 518, 100, 50 } }, // left, top, bottom
        AutoresizingCase { "Mask44", 44, { 10, 20 - 248 * 20.0 / 518, 100, 50 } }, // right, top, bottom
        AutoresizingCase { "Mask45", 45, { 10 + 248 * 10.0 / 220, 20 - 248 * 20.0 / 518, 100, 50 } }, // all four margins
        AutoresizingCase { "FlexibleWidthAndRightMargin", ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleRightMargin,
            { 10, 20, 100 + 248 * 100.0 / 310, 50 } }),
    [](const ::testing::TestParamInfo<AutoresizingCase>& info) { return std::string(info.param.name); });

// With autoresizesSubviews off, the child keeps its 100-wide frame, although its mask asks for
// flexible width and the parent grows to 200.
TEST_F(ViewTest, AutoresizingIsSkippedWhenTheSuperviewDoesNotAutoresizeSubviews)
{
    auto parent = View::initWithFrame({ 0, 0, 100, 100 });
    parent->setAutoresizesSubviews(false);
    auto child = View::initWithFrame({ 0, 0, 100, 100 });
    child->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    parent->setFrame({ 0, 0, 200, 100 });
    EXPECT_EQ(child->frame(), cg::Rect(0, 0, 100, 100));
}

// The first pass lays out the superview before its subview. A view marked twice is laid out a
// single time, behind a block that was queued after the marking. layoutIfNeeded consumes the
// pending request, so the next pass finds nothing to do.
TEST_F(ViewTest, LayoutRunsAtTheEndOfTheRunLoopPassOrAtOnceWhenAsked)
{
    window->makeKeyAndVisible();
    auto outer = LayoutRecordingView::make(events, "outer", { 0, 0, 100, 100 });
    auto inner = LayoutRecordingView::make(events, "inner", { 0, 0, 50, 50 });
    outer->addSubview(inner);
    window->addSubview(outer);
    runPass();
    ASSERT_EQ(events, (std::vector<std::string> { "layout outer", "layout inner" }));

    events.clear();
    inner->setNeedsLayout();
    inner->setNeedsLayout();
    EXPECT_TRUE(events.empty()) << "layout waits for the end of the pass";
    ns::RunLoop::main().enqueue([&] { events.push_back("queued block"); });
    runPass();
    EXPECT_EQ(events, (std::vector<std::string> { "queued block", "layout inner" })) << "once, after the pass's blocks";

    events.clear();
    outer->setNeedsLayout();
    outer->layoutIfNeeded();
    EXPECT_EQ(events, (std::vector<std::string> { "layout outer" }));
    runPass();
    EXPECT_EQ(events.size(), 1u) << "nothing is left for the pass";
}

// Only a size change marks the view. The width going from 100 to 120 records one layout in the
// following pass.
TEST_F(ViewTest, ASizeChangeAsksForLayout)
{
    window->makeKeyAndVisible();
    auto view = LayoutRecordingView::make(events, "view", { 0, 0, 100, 100 });
    window->addSubview(view);
    runPass();
    events.clear();
    view->setFrame({ 5, 5, 100, 100 });
    runPass();
    EXPECT_TRUE(events.empty()) << "a move alone keeps the layout";
    view->setFrame({ 5, 5, 120, 100 });
    runPass();
    EXPECT_EQ(events, (std::vector<std::string> { "layout view" }));
}

// The topmost sibling wins unless it is hidden, has alpha below a cut between 0.009 and 0.01, or
// has interaction disabled. Each of those cases falls through to the sibling below. At the end,
// (15, 15) lands on the window itself because the window covers the point.
TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViewsFromTheTopDown)
{
    auto below = View::initWithFrame({ 0, 0, 100, 100 });
    auto above = View::initWithFrame({ 0, 0, 100, 100 });
    window->addSubview(below);
    window->addSubview(above);
    EXPECT_EQ(window->hitTest({ 50, 50 }, nullptr), above) << "the last-added subview is on top";

    above->setHidden(true);
    EXPECT_EQ(window->hitTest({ 50, 50 }, nullptr), below);
    above->setHidden(false);
    above->setAlpha(0.0);
    EXPECT_EQ(window->hitTest({ 50, 50 }, nullptr), below);
    above->setAlpha(0.009);
    EXPECT_EQ(window->hitTest({ 50, 50 }, nullptr), below);
    above->setAlpha(0.01);
    EXPECT_EQ(window->hitTest({ 50, 50 }, nullptr), above);
    above->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest({ 50, 50 }, nullptr), below);

    auto child = View::initWithFrame({ 10, 10, 10, 10 });
    below->addSubview(child);
    below->setHidden(true);
    EXPECT_EQ(window->hitTest({ 15, 15 }, nullptr), window) << "a hidden view hides its subviews from touches";
}

// Window point (50, 160) is (50, 60) in the scroller, above content's range of y 150..190. Point
// (160, 110) is x 160 there, past the width of 100. After the bounds origin moves to y 120, (50,
// 140) maps to (50, 160), inside content.
TEST_F(ViewTest, HitTestingUsesTheBoundsOriginAndOnlyFindsSubviewsInsideTheirSuperview)
{
    auto scroller = View::initWithFrame({ 0, 100, 100, 100 });
    auto content = View::initWithFrame({ 0, 150, 100, 40 });
    auto outside = View::initWithFrame({ 150, 0, 20, 20 });
    scroller->addSubview(content);
    scroller->addSubview(outside);
    window->addSubview(scroller);
    EXPECT_EQ(window->hitTest({ 50, 160 }, nullptr), scroller);
    EXPECT_EQ(window->hitTest({ 160, 110 }, nullptr), window) << "a subview outside its superview's bounds is not hit";
    scroller->setBounds({ 0, 120, 100, 100 }); // shows y 120..220 of its content
    EXPECT_EQ(window->hitTest({ 50, 140 }, nullptr), content);
}

TEST_F(ViewTest, PointsConvertBetweenViewsThroughBoundsOriginsAndTransforms)
{
    auto a = View::initWithFrame({ 10, 20, 100, 100 });
    auto b = View::initWithFrame({ 5, 5, 50, 50 });
    a->addSubview(b);
    window->addSubview(a);
    auto other = View::initWithFrame({ 200, 300, 10, 10 });
    window->addSubview(other);

    // b's (1, 2) is (6, 7) in a and (16, 27) in the window. Subtracting other's origin (200, 300)
    // gives (-184, -273). With a's bounds origin at y 50, window y becomes 7 - 50 + 20 = -23.
    EXPECT_EQ(b->convertPointToView({ 1, 2 }, nullptr), (cg::Point { 16, 27 }));
    EXPECT_EQ(b->convertPointToView({ 1, 2 }, other), (cg::Point { -184, -273 }));
    EXPECT_EQ(other->convertPointFromView({ 1, 2 }, b), (cg::Point { -184, -273 }));
    a->setBounds({ 0, 50, 100, 100 });
    EXPECT_EQ(b->convertPointToView({ 1, 2 }, nullptr), (cg::Point { 16, -23 }));

    // Doubling 50 x 50 about the centre gives 100 x 100 at 30 - 50 = -20. a's (30, 40) lies 10
    // below that centre, which halves to 5 below b's centre (25, 25), giving (25, 30).
    b->setTransform(cg::AffineTransform::makeScale(2, 2));
    EXPECT_EQ(b->frame(), cg::Rect(-20, -20, 100, 100)) << "scaled about its centre (30, 30)";
    EXPECT_EQ(b->convertPointToView({ 25, 25 }, a), (cg::Point { 30, 30 }));
    EXPECT_EQ(b->convertPointFromView({ 30, 40 }, a), (cg::Point { 25, 30 }));
    EXPECT_EQ(b->convertRectToView({ 0, 0, 50, 50 }, a), cg::Rect(-20, -20, 100, 100));
}

// Each call moves an existing subview rather than adding a second copy.
// insertSubviewBelowSubview(c, a) takes c from the end to just before a.
TEST_F(ViewTest, SubviewOrderOperations)
{
    auto parent = View::init();
    auto a = View::init();
    auto b = View::init();
    auto c = View::init();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(parent->subviews(), (std::vector { c, a, b }));
    parent->bringSubviewToFront(c);
    EXPECT_EQ(parent->subviews(), (std::vector { a, b, c }));
    parent->insertSubviewBelowSubview(c, a);
    EXPECT_EQ(parent->subviews(), (std::vector { c, a, b }));
    parent->insertSubviewAboveSubview(c, b);
    EXPECT_EQ(parent->subviews(), (std::vector { a, b, c }));
    parent->sendSubviewToBack(b);
    EXPECT_EQ(parent->subviews(), (std::vector { b, a, c }));

    // Adding a elsewhere removes it from parent first. removeFromSuperview then clears the link
    // and leaves other empty.
    auto other = View::init();
    other->addSubview(a);
    EXPECT_EQ(parent->subviews(), (std::vector { b, c })) << "a view has one superview";
    EXPECT_EQ(a->superview(), other);
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());
}

// nested, under first, is found before second, a direct subview added later. So the search
// finishes each branch before the next sibling, and it checks the root's own tag before any
// subview.
TEST_F(ViewTest, ViewWithTagSearchesDepthFirstIncludingItself)
{
    auto root = View::init();
    auto first = View::init();
    auto nested = View::init();
    auto second = View::init();
    root->addSubview(first);
    first->addSubview(nested);
    root->addSubview(second);
    nested->setTag(7);
    second->setTag(7);
    root->setTag(1);
    EXPECT_EQ(root->viewWithTag(7), nested);
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

// Setting the root view controller puts the controller's view into the window, so after the pass
// root's superview is the window.
TEST_F(ViewTest, TheResponderChainRunsFromViewToControllerToSuperviewToWindowToApplication)
{
    auto controller = ui::ViewController::init();
    auto root = controller->view();
    auto child = View::init();
    root->addSubview(child);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    runPass();

    ASSERT_EQ(root->superview(), window);
    EXPECT_EQ(child->nextResponder(), root);
    EXPECT_EQ(root->nextResponder(), controller) << "a controller's root view answers its controller";
    EXPECT_EQ(controller->nextResponder(), window) << "a controller answers its view's superview";
    EXPECT_EQ(window->nextResponder(), ui::Application::sharedApplication());
    EXPECT_EQ(ui::Application::sharedApplication()->nextResponder(), nullptr);
}

// A colour change reports the view's own frame. A move reports the rectangle covering old (10, 10,
// 20, 20) and new (100, 100, 20, 20), whose far edges are at 120, giving (10, 10, 110, 110).
TEST_F(ViewTest, ChangesMarkTheWindowForRedrawingAndThePassReportsThem)
{
    window->makeKeyAndVisible();
    std::vector<cg::Rect> redrawn;
    window->setDisplayHandler([&](const cg::Rect& damage) { redrawn.push_back(damage); });
    auto view = View::initWithFrame({ 10, 10, 20, 20 });
    window->addSubview(view);
    runPass();
    ASSERT_FALSE(redrawn.empty());
    redrawn.clear();
    runPass();
    EXPECT_TRUE(redrawn.empty()) << "nothing changed";

    view->setBackgroundColor(cg::Color::redColor());
    runPass();
    ASSERT_EQ(redrawn.size(), 1u);
    EXPECT_EQ(redrawn[0], cg::Rect(10, 10, 20, 20));

    redrawn.clear();
    view->setFrame({ 100, 100, 20, 20 });
    runPass();
    ASSERT_EQ(redrawn.size(), 1u);
    EXPECT_EQ(redrawn[0], cg::Rect(10, 10, 110, 110)) << "the old place and the new one";
}

// The animations block takes effect before animateWithDuration returns. After 0.29 s the
// completion has not run; 0.02 s more makes 0.31, past 0.3, and it runs with finished true.
TEST_F(ViewTest, AnimationsApplyAtOnceAndCompleteAfterTheirDurationOnTheClock)
{
    auto view = View::init();
    bool completed = false;
    View::animateWithDuration(
        0.3, [&] { view->setAlpha(0.5); }, [&](bool finished) { completed = finished; });
    EXPECT_EQ(view->alpha(), 0.5);
    EXPECT_FALSE(completed);
    runFor(0.29);
    EXPECT_FALSE(completed);
    runFor(0.02);
    EXPECT_TRUE(completed);
}

}
