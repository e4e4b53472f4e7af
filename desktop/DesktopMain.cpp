#include "desktop/DesktopMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include "desktop/ApplicationIdentity.h"
#include "desktop/LaunchOptions.h"
#include "desktop/WindowHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AudioDevices.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Window.h"

namespace desktop {

namespace {

void terminateApplication()
{
    ui::Application::sharedApplication()->terminate();
}

gboolean onTerminationSignal(gpointer)
{
    terminateApplication();
    return G_SOURCE_CONTINUE;
}

// The one line said when GTK finds no display.
std::string noDisplayMessage(std::string_view program)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string which;
    if (x11 && *x11)
        which = fmt::format("cannot open display {}", x11);
    else if (wayland && *wayland)
        which = fmt::format("cannot open display {}", wayland);
    else
        which = "no display available (DISPLAY is not set)";
    return fmt::format("{}: {}; run it in a desktop session, or without a screen under xvfb-run (xvfb-run -a make run)", program, which);
}

// Shows the key window that the delegate made while launching, and says once how long the
// start took to its first frame.
class LaunchWatcher {
public:
    explicit LaunchWatcher(double startedAt)
        : m_startedAt(startedAt)
    {
        auto& center = ns::NotificationCenter::defaultCenter();
        m_token = center.addObserverForName(ui::kApplicationDidFinishLaunchingNotification, nullptr,
            [this](const ns::Notification&) { showKeyWindow(); });
        // The window goes as soon as the application ends, while a save under way finishes
        // behind it: nothing can be touched after the end. Not from inside the window's own
        // close request, which may be what ends the application.
        m_terminationToken = center.addObserverForName(ui::kApplicationWillTerminateNotification, nullptr,
            [this](const ns::Notification&) { ns::dispatchAsyncMain([this] { closeWindow(); }); });
    }
    ~LaunchWatcher()
    {
        ns::NotificationCenter::defaultCenter().removeObserver(m_token.get());
        ns::NotificationCenter::defaultCenter().removeObserver(m_terminationToken.get());
    }
    LaunchWatcher(const LaunchWatcher&) = delete;
    LaunchWatcher& operator=(const LaunchWatcher&) = delete;

    // Takes the window off the screen.
    void closeWindow() { m_host.reset(); }

private:
    void showKeyWindow()
    {
        auto window = ui::Application::sharedApplication()->keyWindow();
        if (!window) {
            ns::log("Desktop: the application made no key window; there is nothing to show");
            ns::dispatchAsyncMain(terminateApplication);
            return;
        }
        m_host = WindowHost::create(window, kApplicationName, terminateApplication);
        m_host->setOnFrame([this](const cg::Rect&) {
            if (m_firstFrameSeen)
                return;
            m_firstFrameSeen = true;
            ns::logf("Desktop: first frame drawn {:.0f} ms after start-up", (ns::Clock::realNow() - m_startedAt) * 1000.0);
        });
        m_host->present();
    }

    double m_startedAt;
    std::shared_ptr<void> m_token;
    std::shared_ptr<void> m_terminationToken;
    std::shared_ptr<WindowHost> m_host;
    bool m_firstFrameSeen = false;
};

}

int runApplication(int argc, char** argv, std::string_view delegateClassName)
{
    const double startedAt = ns::Clock::realNow();
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "corvchime";

    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    if (options.error) {
        fmt::print(stderr, "{}: {}\n{}", program, *options.error, LaunchOptions::usage(program));
        return 2;
    }
    if (options.help) {
        fmt::print("{}", LaunchOptions::usage(program));
        return 0;
    }
    if (options.root)
        ns::DeviceRoot::setRoot(*options.root);
    if (options.music)
        setenv("CORVCHIME_MUSIC", options.music->c_str(), 1);

    // The view tree draws with cairo on the processor; GTK only puts the pixels on the screen.
    // Its cairo renderer does that without a GL driver (which, on a software one such as Xvfb's,
    // costs some 60 MB and a slower start). A renderer the user chose stays.
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    if (!gtk_init_check()) {
        fmt::print(stderr, "{}\n", noDisplayMessage(program));
        return 1;
    }
    installApplicationIdentity();
    if (!ns::DeviceRoot::createStandardFolders()) {
        fmt::print(stderr, "{}: cannot create the device folders under {}\n", program, ns::DeviceRoot::root().string());
        return 1;
    }
    av::AudioDevices::configureFromEnvironment();

    LaunchWatcher watcher(startedAt);
    const guint interrupt = g_unix_signal_add(SIGINT, onTerminationSignal, nullptr);
    const guint terminate = g_unix_signal_add(SIGTERM, onTerminationSignal, nullptr);
    const int status = ui::ApplicationMain(argc, argv, std::nullopt, std::string(delegateClassName));
    g_source_remove(interrupt);
    g_source_remove(terminate);
    watcher.closeWindow();
    return status;
}

}
