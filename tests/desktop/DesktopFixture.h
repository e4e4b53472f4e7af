#pragma once

#include <memory>
#include <vector>

#include "XSession.h"
#include "Editor/CHMMakerViewController.h"
#include "app/AppFixture.h"
#include "desktop/WindowHost.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"
#include "platform/uikit/Button.h"

// A window of the view tree on a real X display (XvfbServer), shown by the desktop's WindowHost
// and used through the X server as a person would: clicks, drags, the wheel, the keyboard, and
// screenshots of what the server shows. The clock is the real one, as in the application; waits
// are for conditions, with room for slow (sanitizer) builds. Skipped, with the reason, when no
// display can be had. The application fixture underneath gives a fresh device root and music
// folder, and launches the application when asked.
class DesktopFixture : public AppFixture {
protected:
    static constexpr double kPatience = 60.0;

    void SetUp() override;
    void TearDown() override;

    // Shows the window and waits until the X server shows its first frame.
    void show(const std::shared_ptr<ui::Window>& window);
    // Launches the application as main does and shows its key window.
    void launchAndShow();

    // Runs the loop (GTK's events and drawing, the application's work) until the condition holds;
    // false when it still does not after kPatience seconds.
    bool waitFor(const std::function<bool()>& condition);
    // Until the X server shows what the view tree draws now.
    bool waitUntilScreenShowsWindow();
    // Until the screen on top has settled (no transition runs, no alert or sheet is still
    // appearing) and the X server shows it.
    bool waitUntilSettledOnScreen();
    bool overlayAppearing() const;
    // The button on screen with that title (a failure when there is none).
    std::shared_ptr<ui::Button> button(std::string_view title);
    // A row's action: a swipe to the left with the mouse uncovers the row's buttons, "More" opens
    // its sheet, and the sheet's button with the title is clicked. False when a step failed.
    bool chooseRowAction(const std::shared_ptr<ui::View>& row, std::string_view title);
    // From the launch screen, "Make a Ringtone" and then "iPod Library": true once the media
    // picker lists the song and shows on the screen.
    bool openMediaPicker(std::string_view songTitle);
    // The song clicked in the media picker: the editor, once it shows with its player ready;
    // none when it does not come.
    std::shared_ptr<CHMMakerViewController> pickSong(std::string_view songTitle);
    cg::ImagePtr screenshot() { return x->capture(xWindow); }
    // The share of pixels of the screenshot that differ from the view tree's own drawing.
    double mismatchWithWindow();

    // Acting at window points (points; the display's scale is applied).
    void click(cg::Point point);
    void click(const std::shared_ptr<ui::View>& view);
    void drag(cg::Point from, cg::Point to, int steps = 12);
    void wheel(cg::Point point, int notches, bool control = false);
    static cg::Point centerOf(const std::shared_ptr<ui::View>& view);

    std::unique_ptr<XSession> x;
    std::shared_ptr<desktop::WindowHost> host;
    std::shared_ptr<ui::Window> window;
    XSession::WindowId xWindow = 0;
    int closeRequests = 0;
    std::vector<cg::Rect> redrawn; // per painted frame, what was drawn anew

private:
    cg::Point toPixels(cg::Point point) const;
};

// The share of pixels that differ by more than a little in some channel; 1 when the sizes differ.
double imageMismatch(const cg::Image& a, const cg::Image& b);
// Whether two colours differ by no more than rounding to 8 bits does.
bool closeTo(const cg::Color& a, const cg::Color& b);
