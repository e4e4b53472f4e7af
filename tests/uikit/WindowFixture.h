#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"
#include "support/MainLoopFixture.h"

// A test on the main run loop with a screen-sized window (not yet key and visible) and a fresh
// application; `events` collects what the test's objects report, in order.
class WindowFixture : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        ui::Application::sharedApplication()->reset();
        window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
    }

    void TearDown() override
    {
        window = nullptr;
        ui::Application::sharedApplication()->reset();
        MainLoopFixture::TearDown();
    }

    // One pass of the main run loop: queued blocks, due timers, then layout and the ends of
    // transitions that were not animated.
    static void runPass() { ns::RunLoop::main().runOnce(); }

    std::shared_ptr<ui::Window> window;
    std::vector<std::string> events;
};
