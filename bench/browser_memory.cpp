// The memory that one open browser adds to the application: the application in a window of its own
// (as the desktop program shows it), measured with the launch screen up, with the browser open on
// a page from a loopback server, and again once the browser is closed. Each measure sums the
// proportional set size (PSS: shared pages split among the processes that map them) and the
// resident set (RSS) of the program and of every process below it (the web engine's network and
// web processes, with their sandbox), from /proc/<pid>/smaps_rollup.
//
//   xvfb-run -a build/bench/bench/bench_browser_memory

#include "App/AppSettings.h"
#include "App/ApplicationClasses.h"
#include "BrowserVC/CVWebViewController.h"
#include "desktop/WindowHost.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/AudioDevices.h"
#include "platform/services/ServiceSettings.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/Application.h"
#include "support/HTTPTestServer.h"
#include "support/ProcessTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtk/gtk.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Long enough for the engine's processes to settle after a change.
constexpr double kSettleSeconds = 5.0;

struct ProcessMemory {
    pid_t pid;
    std::string name;
    long pssKB = 0;
    long ussKB = 0; // private: clean and dirty pages of this process alone
    long rssKB = 0;
};

std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process and every process below it.
std::vector<ProcessMemory> measure()
{
    std::vector<pid_t> pids { ::getpid() };
    for (pid_t pid : fixtures::descendantsOf(::getpid()))
        pids.push_back(pid);
    std::vector<ProcessMemory> found;
    for (pid_t pid : pids) {
        ProcessMemory memory { pid, fixtures::commandName(pid) };
        std::istringstream rollup(readText(fs::path("/proc") / std::to_string(pid) / "smaps_rollup"));
        for (std::string key; rollup >> key;) {
            long value = 0;
            if (key == "Pss:" && rollup >> value)
                memory.pssKB = value;
            else if (key == "Rss:" && rollup >> value)
                memory.rssKB = value;
            else if ((key == "Private_Clean:" || key == "Private_Dirty:") && rollup >> value)
                memory.ussKB += value;
        }
        found.push_back(memory);
    }
    return found;
}

long total(const std::vector<ProcessMemory>& processes, long ProcessMemory::*field)
{
    long sum = 0;
    for (const auto& process : processes)
        sum += process.*field;
    return sum;
}

void report(const char* moment, const std::vector<ProcessMemory>& processes)
{
    fmt::print("{}:\n", moment);
    auto line = [](const auto& pid, const std::string& name, long pss, long uss, long rss) {
        fmt::print("  {:>7} {:<18} PSS {:7.1f} MiB   USS {:7.1f} MiB   RSS {:7.1f} MiB\n", pid, name,
            pss / 1024.0, uss / 1024.0, rss / 1024.0);
    };
    for (const auto& process : processes)
        line(process.pid, process.name, process.pssKB, process.ussKB, process.rssKB);
    line("", "all", total(processes, &ProcessMemory::pssKB), total(processes, &ProcessMemory::ussKB),
        total(processes, &ProcessMemory::rssKB));
}

bool pump(const std::function<bool()>& condition, double seconds)
{
    return ns::RunLoop::main().runUntil(condition, seconds);
}

void settle()
{
    pump([] { return false; }, kSettleSeconds);
}

std::string samplePage()
{
    std::string body
        = "<html><head><title>Songs</title><style>body{font-family:sans-serif;margin:12px}"
          "li{padding:6px 0;border-bottom:1px solid #ddd}</style></head><body><h1>Songs</h1><ul>";
    for (int i = 1; i <= 60; ++i)
        body += fmt::format(
            "<li><a href='/songs/{0}.mp3'>Song number {0}</a> — a short line about it</li>", i);
    return body + "</ul></body></html>";
}

}

int main()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "bench_browser_memory: needs a display; run it under xvfb-run -a\n");
        return 1;
    }
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "bench_browser_memory: cannot open %s\n", display);
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / fmt::format("corvchime-bench-browser-{}", ::getpid());
    ns::DeviceRoot::setRoot(root);
    ns::DeviceRoot::createStandardFolders();
    setenv("CORVCHIME_AUDIO", "null", 1);
    setenv("CORVCHIME_MIC", "none", 1);
    av::AudioDevices::configureFromEnvironment();

    fixtures::HTTPTestServer server;
    server.route("/songs.html", fixtures::HTTPResponse::text(samplePage(), "text/html; charset=utf-8"));
    ns::UserDefaults::standard().registerDefaults(
        { { std::string(AppSettings::kBrowserStartPageKey), ns::Value(server.URLForPath("/songs.html")) } });

    services::registerDefaultSettings();
    ApplicationClasses::registerAll();
    CVWebViewController::registerBrowserRoute();
    auto application = ui::Application::sharedApplication();
    if (!application->launch(ApplicationClasses::kApplicationDelegateClassName))
        return 1;
    auto host = desktop::WindowHost::create(application->keyWindow(), "Corvchime", [] {});
    host->present();
    settle();
    const auto launchScreen = measure();
    report("Launch screen", launchScreen);

    testing::Driver driver;
    if (!driver.tap("Make a Ringtone") || !driver.chooseSheetButton("Web"))
        return 1;
    std::shared_ptr<CVWebViewController> browser;
    const bool loaded = pump(
        [&] {
            browser = driver.topScreenAs<CVWebViewController>();
            return browser && server.requestCount("/songs.html") > 0
                && !browser->loadingPage()->isAnimating();
        },
        120);
    if (!loaded) {
        std::fprintf(stderr, "bench_browser_memory: the browser never showed its page\n");
        return 1;
    }
    settle();
    const auto open = measure();
    report("Browser open on a page", open);

    driver.tap(driver.findByTag(CVWebViewController::kCloseButtonTag));
    browser.reset();
    pump([&] { return !driver.presentedScreen(); }, 30);
    settle();
    const auto closed = measure();
    report("Browser closed", closed);

    auto added = [&](const std::vector<ProcessMemory>& now, long ProcessMemory::*field) {
        return (total(now, field) - total(launchScreen, field)) / 1024.0;
    };
    fmt::print("One open browser adds {:.1f} MiB of PSS ({:.1f} MiB private); once closed, {:.1f} MiB of PSS "
               "({:.1f} MiB private) stay.\n",
        added(open, &ProcessMemory::pssKB), added(open, &ProcessMemory::ussKB),
        added(closed, &ProcessMemory::pssKB), added(closed, &ProcessMemory::ussKB));

    host.reset();
    application->terminate();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
