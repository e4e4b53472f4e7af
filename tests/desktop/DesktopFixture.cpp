/*
 * Helpers for the desktop tests: pixel comparison between images, colour closeness, and
 * DesktopFixture. The fixture connects to a shared X display, hosts the application's window in a
 * GTK window, and sends X mouse and keyboard input converted from points to pixels. waitFor runs
 * the run loop in short slices between checks, measured on the real clock. The settle helpers wait
 * until transitions and alert overlays finish, then until the screenshot matches the window's own
 * snapshot. show or launchAndShow must run before any input or screen helper, since those use
 * host, window and xWindow.
 */
#include "DesktopFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/XvfbServer.h"
#include "desktop/ApplicationIdentity.h"
#include "platform/media/Player.h"
#include "platform/mediaplayer/MediaPickerController.h"
#include "platform/uikit/AlertViewOverlay.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/Image.h"

namespace {

// Channel differences up to this much are the renderers' rounding, not a different picture.
constexpr int kChannelTolerance = 12;
// A screen that shows the window differs from its drawing in fewer pixels than this share.
constexpr double kShownMismatch = 0.002;
// How long the loop runs freely between two looks at a condition.
constexpr double kLookInterval = 0.02;

}

double imageMismatch(const cg::Image& a, const cg::Image& b)
{
    // Images of different sizes count as entirely different.
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
        return 1.0;
    const auto pa = a.pixels();
    const auto pb = b.pixels();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        // Only the low three bytes of each pixel are compared; the top byte is ignored. One
        // channel differing by more than 12 marks the whole pixel, and it is counted once.
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((pa[i] >> shift) & 0xff);
            const int cb = static_cast<int>((pb[i] >> shift) & 0xff);
            if (std::abs(ca - cb) > kChannelTolerance) {
                ++differing;
                break;
            }
        }
    }
    // The result is a share of pixels, for example 3 differing out of 1000 gives 0.003, which is
    // above kShownMismatch. Two empty images give 0.
    return pa.empty() ? 0.0 : static_cast<double>(differing) / static_cast<double>(pa.size());
}

bool closeTo(const cg::Color& a, const cg::Color& b)
{
    // Each component, alpha included, may differ by up to one and a half steps of 8-bit rounding.
    constexpr double kRounding = 1.5 / 255;
    return std::abs(a.redComponent() - b.redComponent()) <= kRounding && std::abs(a.greenComponent() - b.greenComponent()) <= kRounding
        && std::abs(a.blueComponent() - b.blueComponent()) <= kRounding && std::abs(a.alphaComponent() - b.alphaComponent()) <= kRounding;
}

void DesktopFixture::SetUp()
{
    AppFixture::SetUp();
    // The application's clock follows wall time, matching the realNow deadlines used by waitFor.
    ns::Clock::useReal();
    auto& server = XvfbServer::shared();
    if (!server.display())
        GTEST_SKIP() << "No X display for the desktop tests: " << server.unavailableReason();
    // Being static, gtk_init_check runs only once per process, and later tests reuse its result.
    static const bool gtkReady = gtk_init_check();
    ASSERT_TRUE(gtkReady) << "GTK cannot open " << *server.display();
    x = std::make_unique<XSession>(*server.display());
    ASSERT_TRUE(x->isOpen()) << "cannot open " << *server.display();
}

void DesktopFixture::TearDown()
{
    // The host is released first, then the window it shows, then the X session.
    host.reset();
    window.reset();
    x.reset();
    AppFixture::TearDown();
}

void DesktopFixture::show(const std::shared_ptr<ui::Window>& shown)
{
    ASSERT_TRUE(shown);
    window = shown;
    // A close from the window manager counts once in closeRequests and terminates the application.
    host = desktop::WindowHost::create(window, desktop::kApplicationName, [this] {
        ++closeRequests;
        ui::Application::sharedApplication()->terminate();
    });
    // Each drawn frame is recorded; show waits for at least one before it continues.
    host->setOnFrame([this](const cg::Rect& area) { redrawn.push_back(area); });
    host->present();
    ASSERT_TRUE(waitFor([&] {
        auto found = x->findWindow(desktop::kApplicationName);
        if (found)
            xWindow = *found;
        return found && !redrawn.empty();
    })) << "the window never showed a frame";
    // The window is focused and then waited on until GTK reports it active, so key presses reach
    // it.
    x->focus(xWindow);
    ASSERT_TRUE(waitFor([&] { return gtk_window_is_active(host->gtkWindow()); })) << "the window never got the keyboard";
}

void DesktopFixture::launchAndShow()
{
    launch();
    show(ui::Application::sharedApplication()->keyWindow());
}

bool DesktopFixture::waitFor(const std::function<bool()>& condition)
{
    // A look (a screenshot, say) can take longer than the run loop's own polling interval; looked
    // at on every turn, it would leave GTK's frame clock, a low-priority source, no turn at all.
    const double deadline = ns::Clock::realNow() + kPatience;
    // The condition is checked at least once, even when the deadline has already passed, and once
    // more after each slice.
    for (;;) {
        if (condition())
            return true;
        const double now = ns::Clock::realNow();
        if (now >= deadline)
            return false;
        const double nextLook = now + kLookInterval;
        // Each slice runs the loop until kLookInterval of real time has passed, with a cap one
        // second longer.
        runUntil([nextLook] { return ns::Clock::realNow() >= nextLook; }, kLookInterval + 1);
    }
}

double DesktopFixture::mismatchWithWindow()
{
    auto shot = screenshot();
    auto drawn = window->snapshot(host->renderer().scale());
    // A missing screenshot or snapshot counts as a full mismatch, so waits keep trying.
    return shot && drawn ? imageMismatch(*shot, *drawn) : 1.0;
}

bool DesktopFixture::waitUntilScreenShowsWindow()
{
    return waitFor([&] { return mismatchWithWindow() < kShownMismatch; });
}

bool DesktopFixture::waitUntilSettledOnScreen()
{
    // Pixels are compared only after transitions and alert overlays stop, so a moving picture is
    // never matched.
    return waitFor([&] { return !window->isTransitionRunning() && !overlayAppearing(); }) && waitUntilScreenShowsWindow();
}

bool DesktopFixture::overlayAppearing() const
{
    const auto& views = window->subviews();
    return std::any_of(views.begin(), views.end(), [](const auto& view) {
        auto overlay = std::dynamic_pointer_cast<ui::AlertViewOverlay>(view);
        return overlay && overlay->isPresenting();
    });
}

std::shared_ptr<ui::Button> DesktopFixture::button(std::string_view title)
{
    auto found = driver->findButton(title);
    // EXPECT rather than ASSERT lets the caller receive nullptr and stop on its own terms.
    EXPECT_TRUE(found) << "no button \"" << title << "\" on screen";
    return found;
}

bool DesktopFixture::chooseRowAction(const std::shared_ptr<ui::View>& row, std::string_view title)
{
    if (!row)
        return false;
    const cg::Point rowCenter = centerOf(row);
    // The drag starts 60 points right of the row's centre and ends 120 points left of it, 180
    // points leftwards, which uncovers the swipe buttons.
    drag({ rowCenter.x + 60, rowCenter.y }, { rowCenter.x - 120, rowCenter.y });
    if (!waitFor([&] { return driver->findButton("More") != nullptr; }) || !waitUntilSettledOnScreen())
        return false;
    click(button("More"));
    if (!waitFor([&] { return driver->visibleSheet() != nullptr; }) || !waitUntilSettledOnScreen())
        return false;
    auto chosen = button(title);
    if (!chosen)
        return false;
    click(chosen);
    return true;
}

bool DesktopFixture::openMediaPicker(std::string_view songTitle)
{
    auto start = button("Make a Ringtone");
    if (!start)
        return false;
    click(start);
    if (!waitFor([&] { return driver->visibleSheet() != nullptr; }) || !waitUntilSettledOnScreen())
        return false;
    auto library = button("iPod Library");
    if (!library)
        return false;
    click(library);
    // The picker must be the presented screen and must list the song before the wait ends.
    return waitFor([&] { return std::dynamic_pointer_cast<mp::MediaPickerController>(driver->presentedScreen()) && driver->findByText(songTitle); })
        && waitUntilSettledOnScreen();
}

std::shared_ptr<CHMMakerViewController> DesktopFixture::pickSong(std::string_view songTitle)
{
    auto song = driver->findByText(songTitle);
    if (!song)
        return nullptr;
    click(song);
    std::shared_ptr<CHMMakerViewController> editor;
    const bool ready = waitFor([&] {
        editor = driver->topScreenAs<CHMMakerViewController>();
        // The editor must be on top with nothing presented over it, and its player must be ready
        // with an end time above 0.
        return editor && !driver->presentedScreen() && editor->player() && editor->player()->status() == av::PlayerStatus::ReadyToPlay
            && editor->playbackEndTime() > 0;
    });
    // A failed wait in either step gives nullptr.
    return ready && waitUntilSettledOnScreen() ? editor : nullptr;
}

cg::Point DesktopFixture::toPixels(cg::Point point) const
{
    const double scale = host->renderer().scale();
    return { point.x * scale, point.y * scale };
}

cg::Point DesktopFixture::centerOf(const std::shared_ptr<ui::View>& view)
{
    const cg::Rect frame = view->convertRectToView(view->bounds(), nullptr);
    return { frame.midX(), frame.midY() };
}

void DesktopFixture::click(cg::Point point)
{
    // X coordinates are pixels relative to xWindow.
    x->click(xWindow, toPixels(point));
}

void DesktopFixture::click(const std::shared_ptr<ui::View>& view)
{
    ASSERT_TRUE(view);
    click(centerOf(view));
}

void DesktopFixture::drag(cg::Point from, cg::Point to, int steps)
{
    x->press(xWindow, toPixels(from));
    for (int i = 1; i <= steps; ++i) {
        // With t = i / steps, the last move lands exactly on the target point. With steps at 0, no
        // move is made, and the button is pressed and released at the starting point.
        const double t = static_cast<double>(i) / steps;
        x->moveTo(xWindow, toPixels({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t }));
    }
    x->release();
}

void DesktopFixture::wheel(cg::Point point, int notches, bool control)
{
    // The point is converted to pixels; the notch count and the control flag go to X unchanged.
    x->wheel(xWindow, toPixels(point), notches, control);
}
