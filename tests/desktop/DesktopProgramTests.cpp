/*
 * Runs the built executable as its own process and checks what a user of the command sees:
 * command-line errors, the missing display message, audio fallbacks, the window's size, title and
 * icon, and clean ends on a window close or a signal without lost or half-written files.
 * ProgramRun owns the child: it spawns it with an environment changed from the test's own, sends
 * stdout and stderr to files, reaps it once in ended() and kills it on destruction if it was never
 * reaped. The tests poll with runUntil, reading the error output for markers such as "first frame
 * drawn". Where to click is found by running the same application headless in this process
 * (browserRoad, routeToEditor, routeToRecorder) and scaled by the window's width over 320 points;
 * DesktopQuitTest also compares the program's window with this process's snapshots, step by step.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "DesktopFixture.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/ToneFileName.h"
#include "Recorder/CHMRecorderViewController.h"
#include "XSession.h"
#include "support/XvfbServer.h"
#include "platform/graphics/Image.h"
#include "platform/media/Player.h"
#include "platform/mediaplayer/MediaPickerController.h"
#include "platform/uikit/Button.h"
#include "support/MainLoopFixture.h"

#include "App/AppSettings.h"
#include "App/ApplicationClasses.h"
#include "platform/graphics/Image.h"
#include "platform/services/ServiceSettings.h"
#include "platform/testing/Driver.h"
#include "platform/foundation/StringTable.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"
#include "support/HTTPTestServer.h"
#include "support/ProcessTree.h"

// The process's environment, copied by ProgramRun as the base of the child's.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Seconds that every wait of DesktopProgramTest is allowed.
constexpr double kPatience = 60.0;

// A file that is empty or cannot be opened gives empty text; the program's output files are read
// while it still runs.
std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines split on '\n' with the newline removed; "a\nb\n" gives two lines and empty text gives
// none.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each line counts once, however often the part occurs in it.
std::size_t countLinesWith(const std::string& text, std::string_view part)
{
    std::size_t count = 0;
    for (const auto& line : linesOf(text))
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// The application's executable, run as a user runs it, its output kept in files.
class ProgramRun {
public:
    // `environment` changes the test's own: a value sets a variable, an empty value removes it.
    ProgramRun(const fs::path& folder, const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
        : m_out(folder / "stdout.txt")
        , m_err(folder / "stderr.txt")
    {
        // The test's environment as a map: an entry without '=' is dropped, and the map's order
        // fixes the child's order of variables.
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : environment) {
            // An empty value deletes the variable, so a test can run the program without DISPLAY.
            if (value.empty())
                variables.erase(name);
            else
                variables[name] = value;
        }
        std::vector<std::string> envText;
        for (const auto& [name, value] : variables)
            envText.push_back(name + "=" + value);
        // These pointers point into envText's strings, which outlive the spawn because both live
        // until the constructor returns.
        std::vector<char*> envp;
        for (auto& entry : envText)
            envp.push_back(entry.data());
        // posix_spawn needs argv and envp ended by a null pointer.
        envp.push_back(nullptr);

        // The executable's path is argv[0] and is used as given, since posix_spawn does not search
        // PATH.
        std::vector<std::string> argText { CORVCHIME_EXECUTABLE };
        argText.insert(argText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : argText)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, stdout and stderr are replaced by the two files, made or emptied first, so
        // each run starts with empty output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ProgramRun()
    {
        // Only a child not yet reaped is killed and waited for; once reaped, its pid may belong to
        // another process.
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Whether it has ended (reaped once).
    bool ended()
    {
        if (!m_status && m_pid > 0) {
            int status = 0;
            // WNOHANG keeps the check from blocking; the status is kept, so later calls answer
            // without asking again.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
        }
        return m_status.has_value();
    }
    // The exit status once it ended normally; -1 for a signal.
    int exitStatus() const { return m_status && WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1; }

    std::string out() const { return readText(m_out); }
    std::string err() const { return readText(m_err); }

private:
    fs::path m_out;
    fs::path m_err;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

class DesktopProgramTest : public MainLoopFixture {
protected:
    bool waitForEnd(ProgramRun& run)
    {
        // The loop keeps running while ended() is polled, which reaps the child when it exits.
        return runUntil([&] { return run.ended(); }, kPatience);
    }

    // The test's display for a program that needs one; skips when there is none.
    std::optional<std::string> display()
    {
        auto& server = XvfbServer::shared();
        return server.display();
    }

    // The program's window once it has drawn its first frame; none when the program ended first
    // or took too long.
    std::optional<XSession::WindowId> waitForFirstFrame(XSession& x, ProgramRun& run)
    {
        std::optional<XSession::WindowId> window;
        const bool drawn = runUntil([&] {
            window = x.findWindow("Corvchime");
            // Both must hold: a window titled "Corvchime" on the display and the program's own
            // note on stderr that it drew; an end stops the wait too.
            return (window && run.err().find("first frame drawn") != std::string::npos) || run.ended();
        },
            kPatience);
        // A program that ended, or a wait that ran out, gives no window even when one was found.
        return drawn && !run.ended() ? window : std::nullopt;
    }

    // A device root whose settings point the browser's start page at a page of the test's server.
    static fs::path deviceWithStartPage(const fs::path& device, const std::string& page)
    {
        fs::create_directories(device / ".corvchime-data");
        // The settings file is a JSON object with one entry, the browser's start-page key set to
        // the page's URL.
        std::ofstream(device / ".corvchime-data" / "settings.json") << "{\"" << AppSettings::kBrowserStartPageKey << "\": \"" << page << "\"}";
        return device;
    }

    // Where, in window points, the launch screen's button, the source sheet's "Web" and the media
    // sheet's "Make Tone" are: the same layout, made here without a window on the screen.
    struct BrowserRoad {
        cg::Point start;
        cg::Point web;
        cg::Point makeTone;
    };
    static std::optional<BrowserRoad> browserRoad()
    {
        // Settings and classes are registered before the launch, as for a full application start.
        services::registerDefaultSettings();
        ApplicationClasses::registerAll();
        if (!ui::Application::sharedApplication()->launch(ApplicationClasses::kApplicationDelegateClassName))
            return std::nullopt;
        std::optional<BrowserRoad> road;
        {
            testing::Driver driver;
            // The centre of a view in window coordinates, the null target standing for the window.
            auto centre = [](const std::shared_ptr<ui::View>& view) { return view->convertPointToView(view->bounds().center(), nullptr); };
            driver.advance(1);
            auto startButton = driver.findButton("Make a Ringtone");
            if (startButton && driver.tap(startButton)) {
                driver.advance(1);
                auto webButton = driver.findButton("Web");
                // A sheet made the way the media sheet is, titled "Options...\n" with Cancel and
                // "Make Tone", gives the Make Tone point without loading a song.
                auto mediaSheet = ui::ActionSheet::initWithTitle("Options...\n", nullptr, ns::localizedString("Cancel"), std::nullopt, { "Make Tone" });
                mediaSheet->showInView(driver.window());
                driver.advance(1);
                auto makeToneButton = driver.findButton("Make Tone");
                if (webButton && makeToneButton)
                    road = BrowserRoad { centre(startButton), centre(webButton), centre(makeToneButton) };
            }
        }
        // The application is reset on every path after a launch, the driver's scope having closed
        // first, so later launches in this process start afresh.
        ui::Application::sharedApplication()->reset();
        return road;
    }

    // Until the window has stopped changing (a sheet's or a screen's arrival has run its course).
    bool waitUntilStill(XSession& x, XSession::WindowId window)
    {
        // Two captures 0.3 seconds apart must be equal, pixel for pixel and of the same size; a
        // failed capture counts as not still.
        auto previous = x.capture(window);
        return runUntil([&] {
            // A condition that never holds makes runUntil a pause that keeps the loop running.
            runUntil([] { return false; }, 0.3);
            auto now = x.capture(window);
            const bool still = now && previous && now->pixels().size() == previous->pixels().size()
                && std::equal(now->pixels().begin(), now->pixels().end(), previous->pixels().begin());
            previous = now;
            return still;
        },
            kPatience);
    }

    // Clicks a point of the road in the program's window, once the window is still.
    bool clickWhenStill(XSession& x, XSession::WindowId window, cg::Point point)
    {
        if (!waitUntilStill(x, window))
            return false;
        // The scale is the window's pixel width over its 320 points: a 640-pixel window gives 2,
        // so the point (160, 300) is clicked at pixel (320, 600).
        const double scale = x.size(window)->first / 320.0;
        x.click(window, { point.x * scale, point.y * scale });
        return true;
    }

    // Opens the browser in the program's window with the mouse, once the window has its first
    // frame, and waits until the start page has been asked for; the window, or none if that failed.
    std::optional<XSession::WindowId> openBrowserInProgram(
        XSession& x, ProgramRun& run, const BrowserRoad& road, const fixtures::HTTPTestServer& server, const std::string& startPath)
    {
        const auto window = waitForFirstFrame(x, run);
        // The clicks go in order, each once the window has stopped changing; the first that fails
        // ends the attempt.
        if (!window || !clickWhenStill(x, *window, road.start) || !clickWhenStill(x, *window, road.web))
            return std::nullopt;
        // The server's record of a request for the start page shows the browser has opened and is
        // loading.
        const bool asked = runUntil([&] { return server.requestCount(startPath) > 0 || run.ended(); }, kPatience);
        return asked && !run.ended() ? window : std::nullopt;
    }

    static void expectDeviceFolders(const fs::path& deviceRoot)
    {
        // The folders the program makes under its device root at start.
        for (const char* folder : { "Library/Ringtones", "var/mobile/Downloads", "var/mobile/Documents", "tmp" })
            EXPECT_TRUE(fs::is_directory(deviceRoot / folder)) << folder;
    }
};

TEST_F(DesktopProgramTest, WithoutADisplayItSaysSoInOneLineAndFails)
{
    // Both display variables are removed, so the program has neither an X nor a Wayland display to
    // use.
    ProgramRun run(root(), { "--root", (root() / "device").string() }, { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.exitStatus(), 1);
    const auto lines = linesOf(run.err());
    ASSERT_EQ(lines.size(), 1u) << run.err();
    EXPECT_NE(lines[0].find("no display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("xvfb-run"), std::string::npos) << lines[0];
    // The device root is not made, so the display is checked before any folder is created.
    EXPECT_FALSE(fs::exists(root() / "device")) << "nothing is made without a window";
}

TEST_F(DesktopProgramTest, TheCommandLineIsCheckedBeforeAnythingElse)
{
    // DISPLAY is removed so that the result shows the arguments are checked before the display: a
    // bad option exits with 2, not with the display error's 1.
    ProgramRun bad(root(), { "--music" }, { { "DISPLAY", "" } });
    ASSERT_TRUE(waitForEnd(bad));
    EXPECT_EQ(bad.exitStatus(), 2);
    const auto lines = linesOf(bad.err());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "corvchime: --music needs a folder");
    EXPECT_EQ(countLinesWith(bad.err(), "usage: corvchime"), 1u);

    ProgramRun help(root(), { "--help" }, { { "DISPLAY", "" } });
    ASSERT_TRUE(waitForEnd(help));
    EXPECT_EQ(help.exitStatus(), 0);
    // Help goes to stdout with status 0 and nothing on stderr.
    EXPECT_TRUE(help.out().starts_with("usage: corvchime [--root DIR] [--music DIR]\n")) << help.out();
    EXPECT_EQ(help.err(), "");
}

TEST_F(DesktopProgramTest, TheRunCommandOpensTheWindowOnTheFoldersItIsGivenAndClosingEndsIt)
{
    auto name = display();
    if (!name)
        GTEST_SKIP() << XvfbServer::shared().unavailableReason();
    XSession x(*name);
    ASSERT_TRUE(x.isOpen());
    const auto device = root() / "device";
    const auto music = root() / "music";
    fs::create_directories(music);
    // "--root DIR" and "--music=DIR" are both accepted; CORVCHIME_ROOT names another folder, which
    // must stay unmade. The disk audio driver writes what is played to a file instead of a sound
    // card.
    ProgramRun run(root(), { "--root", device.string(), "--music=" + music.string() },
        { { "DISPLAY", *name }, { "CORVCHIME_ROOT", (root() / "not-this").string() }, { "CORVCHIME_AUDIO", "system" },
            { "CORVCHIME_MIC", "none" }, { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", (root() / "played.raw").string() } });
    ASSERT_TRUE(run.started());

    const auto window = waitForFirstFrame(x, run);
    ASSERT_TRUE(window) << run.err();
    expectDeviceFolders(device);
    EXPECT_FALSE(fs::exists(root() / "not-this")) << "--root wins over CORVCHIME_ROOT";
    EXPECT_EQ(countLinesWith(run.err(), "Audio devices: output system, input none"), 1u) << run.err();
    const auto size = x.size(*window);
    ASSERT_TRUE(size);
    // The window is 320 points wide at a whole-number scale and 568 points tall: 640 by 1136
    // pixels gives scale 2 and 1136 / 2 = 568.
    EXPECT_EQ(size->first % 320, 0);
    EXPECT_EQ(size->second / (size->first / 320), 568);
    // The application's name and icon: a bell over sound bars on a dark rounded square.
    EXPECT_EQ(x.title(*window), "Corvchime");
    auto icon = x.icon(*window);
    ASSERT_TRUE(icon) << "the window has no icon";
    EXPECT_GE(icon->pixelWidth(), 32);
    // A transparent top-left pixel shows the square's corner is rounded.
    EXPECT_EQ(icon->colorAtPixel(0, 0).alphaComponent(), 0) << "a rounded corner";
    // Samples at the middle of the width and three tenths of the height must be warm (red above
    // 0.8, blue below 0.3), and one at an eighth of the width must be dark, its channels summing
    // to under 1.
    const auto bell = icon->colorAtPixel(icon->pixelWidth() / 2, icon->pixelHeight() * 3 / 10);
    EXPECT_GT(bell.redComponent(), 0.8);
    EXPECT_LT(bell.blueComponent(), 0.3);
    const auto sky = icon->colorAtPixel(icon->pixelWidth() / 8, icon->pixelHeight() / 2);
    EXPECT_LT(sky.redComponent() + sky.greenComponent() + sky.blueComponent(), 1.0) << "the night sky";

    // A close request, as the window manager's close button sends, ends the program with status 0.
    x.requestClose(*window);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.exitStatus(), 0) << run.err();
}

TEST_F(DesktopProgramTest, WithoutAudioHardwareItFallsBackOnceAndATerminationSignalEndsItCleanly)
{
    auto name = display();
    if (!name)
        GTEST_SKIP() << XvfbServer::shared().unavailableReason();
    XSession x(*name);
    const auto device = root() / "device";
    // The device root comes from CORVCHIME_ROOT here, with no command-line arguments; the audio
    // driver name matches no SDL driver, so both system devices fail to open.
    ProgramRun run(root(), {},
        { { "DISPLAY", *name }, { "CORVCHIME_ROOT", device.string() }, { "CORVCHIME_AUDIO", "system" }, { "CORVCHIME_MIC", "system" },
            { "SDL_AUDIODRIVER", "no-such-driver" } });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(runUntil([&] { return run.err().find("first frame drawn") != std::string::npos || run.ended(); }, kPatience)) << run.err();
    ASSERT_FALSE(run.ended()) << run.err();
    expectDeviceFolders(device);
    const auto err = run.err();
    EXPECT_EQ(countLinesWith(err, "no system output answers"), 1u) << err;
    EXPECT_EQ(countLinesWith(err, "no system input answers"), 1u) << err;
    // Each failure is reported once and the program goes on with a null output and no input.
    EXPECT_EQ(countLinesWith(err, "Audio devices: output null, input none"), 1u) << err;

    // SIGTERM counts as a request to end: the exit status is 0, not a signal death.
    kill(run.pid(), SIGTERM);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(run.exitStatus(), 0) << run.err();
}

// Quitting at awkward moments, as a user does, ten times over: the program must end cleanly
// every time and lose nothing. Where to click on each screen comes from the same application run
// in this process, headless; after each click the program's window is watched until it shows what
// that run showed at the same step.
class DesktopQuitTest : public AppFixture {
protected:
    static constexpr int kRounds = 10;
    static constexpr const char* kTitle = "Morning";
    static constexpr const char* kArtist = "Lark";

    // A click, and what the screen shows once it has taken effect.
    struct Step {
        std::optional<cg::Point> click; // window points
        cg::ImagePtr shows;
    };

    // GTEST_SKIP in SetUp skips the test's body; the song and the microphone file are made only
    // when a display exists.
    void SetUp() override
    {
        AppFixture::SetUp();
        auto name = XvfbServer::shared().display();
        if (!name)
            GTEST_SKIP() << XvfbServer::shared().unavailableReason();
        x = std::make_unique<XSession>(*name);
        ASSERT_TRUE(x->isOpen());
        m_display = *name;
        // A song long enough that saving it takes a while.
        fixtures::ToneSpec song;
        song.duration = 40.0;
        song.title = kTitle;
        song.artist = kArtist;
        ASSERT_TRUE(fixtures::makeTone(music() / "lark.mp3", song));
        fixtures::ToneSpec microphone;
        microphone.format = fixtures::AudioFormat::WAV;
        microphone.duration = 30.0;
        // A 30-second WAV that the program hears as its microphone when start is asked for one.
        ASSERT_TRUE(fixtures::makeTone(root() / "microphone.wav", microphone));
    }

    std::filesystem::path music() const { return root() / "host-music"; }
    std::filesystem::path device() const { return root() / "device"; }
    // The leading '/' is dropped because joining an absolute path with / would replace the device
    // root: "/tmp/exported.m4a" becomes device()/tmp/exported.m4a.
    std::filesystem::path onDevice(std::string_view devicePath) const { return device() / std::string(devicePath.substr(1)); }

    std::unique_ptr<ProgramRun> start(int round, bool microphone = false)
    {
        // Each round has its own folder, so each run's stdout and stderr stay apart.
        const auto folder = root() / fmt::format("round-{}", round);
        std::filesystem::create_directories(folder);
        auto run = std::make_unique<ProgramRun>(folder, std::vector<std::string> { "--root", device().string(), "--music", music().string() },
            std::map<std::string, std::string> { { "DISPLAY", m_display }, { "CORVCHIME_AUDIO", "null" },
                { "CORVCHIME_MIC", microphone ? (root() / "microphone.wav").string() : "none" } });
        EXPECT_TRUE(run->started());
        return run;
    }

    // The program's window, once it shows its first frame; its scale from its size.
    std::optional<XSession::WindowId> windowOf(ProgramRun& run)
    {
        std::optional<XSession::WindowId> found;
        const bool shown = runUntil([&] {
            found = x->findWindow("Corvchime");
            return (found && run.err().find("first frame drawn") != std::string::npos) || run.ended();
        },
            kPatience);
        if (!shown || run.ended() || !found)
            return std::nullopt;
        if (auto size = x->size(*found))
            m_scale = size->first / 320;
        return found;
    }

    bool shows(XSession::WindowId window, const cg::Image& image)
    {
        auto shot = x->capture(window);
        // Under 0.2% of pixels may differ: in a 640 by 1136 window, about 1454 pixels.
        return shot && imageMismatch(*shot, image) < kShownMismatch;
    }

    // Until the program's window shows `image`; false when it still does not after a while.
    bool waitUntilShown(XSession::WindowId window, const cg::Image& image, ProgramRun& run)
    {
        // An ended program counts as a failure, even though the wait itself stops.
        return runUntil([&] { return run.ended() || shows(window, image); }, kPatience) && !run.ended();
    }

    // Clicks until `done` holds. A screen that has just come in may not take a click yet (a
    // screen sets itself up once its transition is over, after it shows), so an unanswered click
    // is made again after a while, as a user would.
    bool clickUntil(XSession::WindowId window, cg::Point point, const std::function<bool()>& done, ProgramRun& run)
    {
        // At most five clicks, each given three seconds to show its effect: about fifteen seconds
        // in all before giving up.
        for (int attempt = 0; attempt < kClickAttempts; ++attempt) {
            clickAt(window, point);
            if (runUntil([&] { return run.ended() || done(); }, kClickAnswer))
                return !run.ended();
        }
        return false;
    }

    // Clicks through the steps, each once the one before has shown.
    bool follow(XSession::WindowId window, const std::vector<Step>& steps, ProgramRun& run)
    {
        for (const auto& step : steps) {
            // A step without a click, the launch screen, is only waited for.
            const bool shown = step.click ? clickUntil(
                                   window, *step.click, [&] { return shows(window, *step.shows); }, run)
                                          : waitUntilShown(window, *step.shows, run);
            if (!shown) {
                // The step's number is its place in the vector, found from the pointer.
                ADD_FAILURE() << "the program never showed the screen after step " << (&step - steps.data()) << "\n"
                              << run.err();
                return false;
            }
        }
        return true;
    }

    void clickAt(XSession::WindowId window, cg::Point point) { x->click(window, { point.x * m_scale, point.y * m_scale }); }

    // Ends cleanly: no crash, no sanitizer report, exit status 0.
    void expectCleanEnd(ProgramRun& run)
    {
        ASSERT_TRUE(runUntil([&] { return run.ended(); }, kPatience)) << "the program did not end";
        const auto err = run.err();
        EXPECT_EQ(run.exitStatus(), 0) << err;
        // Any of these marks on stderr, from a sanitizer, undefined behaviour or an uncaught
        // exception, fails the run even when the status is 0.
        for (const char* trouble : { "Sanitizer", "runtime error", "terminate called", "Aborted" })
            EXPECT_EQ(err.find(trouble), std::string::npos) << trouble << "\n"
                                                            << err;
    }

    // The same application in this process: the clicks that lead to the editor on the song, and
    // the point of its Save button.
    std::vector<Step> routeToEditor(cg::Point& save)
    {
        std::vector<Step> steps;
        launch();
        driver->advance(kTransition);
        // The first step is the launch screen, waited for without a click.
        steps.push_back({ std::nullopt, shot() });
        steps.push_back(clickStep(driver->findButton("Make a Ringtone"), [&] { return driver->visibleSheet() != nullptr; }));
        steps.push_back(clickStep(driver->findButton("iPod Library"),
            [&] { return std::dynamic_pointer_cast<mp::MediaPickerController>(driver->presentedScreen()) && driver->findByText(kTitle); }));
        // The editor step is done when the editor is the top screen with nothing presented over
        // it, its player ready to play and a playback end time above zero.
        steps.push_back(clickStep(driver->findByText(kTitle), [&] {
            auto editor = driver->topScreenAs<CHMMakerViewController>();
            return editor && !driver->presentedScreen() && editor->player() && editor->player()->status() == av::PlayerStatus::ReadyToPlay
                && editor->playbackEndTime() > 0;
        }));
        save = centerOf(driver->findButton("Save"));
        if (auto editor = driver->topScreenAs<CHMMakerViewController>())
            m_selection = editor->playbackEndTime() - editor->playbackStartTime();
        return steps;
    }

    // The program's window once the clicks have led it to the editor on the song; the way is
    // found in this process on the first call.
    std::optional<XSession::WindowId> openEditor(ProgramRun& run)
    {
        auto window = windowOf(run);
        if (!window) {
            ADD_FAILURE() << "the program showed no window\n"
                          << run.err();
            return std::nullopt;
        }
        // The route is found once and kept for the later rounds; the in-process application still
        // holds the editor afterwards.
        if (m_editorRoute.empty()) {
            m_editorRoute = routeToEditor(m_save);
            // HasFailure covers every failure recorded so far in the test, the route's and any
            // earlier; the kept route is cleared so no partial route is followed.
            if (HasFailure()) {
                ADD_FAILURE() << "the way to the editor, in this process";
                m_editorRoute.clear();
                return std::nullopt;
            }
        }
        if (!follow(*window, m_editorRoute, run))
            return std::nullopt;
        return window;
    }

    // The clicks that lead to the recorder, and the point of its record button.
    std::vector<Step> routeToRecorder(cg::Point& record)
    {
        std::vector<Step> steps;
        launch();
        driver->advance(kTransition);
        steps.push_back({ std::nullopt, shot() });
        steps.push_back(clickStep(driver->findButton("Record"), [&] { return driver->topScreenAs<CHMRecorderViewController>() != nullptr; }));
        // The record button's centre in window points, the click that begins recording.
        record = centerOf(driver->topScreenAs<CHMRecorderViewController>()->recordButton());
        return steps;
    }

    static constexpr double kShownMismatch = 0.002;
    static constexpr int kClickAttempts = 5;
    static constexpr double kClickAnswer = 3.0; // seconds for a click to show its effect
    std::unique_ptr<XSession> x;
    double m_selection = 0; // seconds that a Save exports
    cg::Point m_save; // the editor's Save button

private:
    static cg::Point centerOf(const std::shared_ptr<ui::View>& view)
    {
        // A missing view records a failure and gives the origin, so the step can still be built.
        if (!view) {
            ADD_FAILURE() << "nothing to click";
            return {};
        }
        const cg::Rect frame = view->convertRectToView(view->bounds(), nullptr);
        return { frame.midX(), frame.midY() };
    }

    // Drawn at the program's scale so the image can be compared with its window pixel for pixel.
    cg::ImagePtr shot() { return ui::Application::sharedApplication()->keyWindow()->snapshot(m_scale); }

    Step clickStep(const std::shared_ptr<ui::View>& view, const std::function<bool()>& arrived)
    {
        EXPECT_TRUE(view);
        if (!view)
            return {};
        // The point is taken before the tap, while the view is still where the program's window
        // will show it.
        const cg::Point point = centerOf(view);
        EXPECT_TRUE(driver->tap(view));
        // Time is advanced both before and after the arrival, so the snapshot shows the screen
        // once its transition is over.
        driver->advance(kTransition);
        EXPECT_TRUE(driver->runUntil(arrived));
        driver->advance(kTransition);
        return { point, shot() };
    }

    std::string m_display;
    double m_scale = 1;
    std::vector<Step> m_editorRoute;
};

TEST_F(DesktopQuitTest, ClosingTheWindowWithTheEditorOpenEndsCleanlyEveryTime)
{
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each round starts a new program on the same device root and music folder.
        auto run = start(round);
        auto window = openEditor(*run);
        ASSERT_TRUE(window);
        x->requestClose(*window);
        expectCleanEnd(*run);
    }
}

TEST_F(DesktopQuitTest, QuittingDuringASaveLeavesTheToneInPlaceEveryTime)
{
    const auto tone = onDevice(ToneFileName::filePath(kArtist, kTitle));
    const auto scratch = onDevice("/tmp/exported.m4a");
    // Closing the window ten times, then a termination signal and Ctrl-C.
    const int ways[] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SIGTERM, SIGINT };
    for (std::size_t round = 0; round < std::size(ways); ++round) {
        SCOPED_TRACE(fmt::format("round {}, signal {}", round, ways[round]));
        // The tone is removed first, so its presence afterwards comes from this round's save.
        std::filesystem::remove(tone);
        auto run = start(static_cast<int>(round));
        auto window = openEditor(*run);
        ASSERT_TRUE(window);

        if (ways[round]) {
            // A signal overtakes the click's events: it goes once the export has begun.
            ASSERT_TRUE(clickUntil(
                *window, m_save, [&] { return std::filesystem::exists(scratch); }, *run))
                << run->err();
            kill(run->pid(), ways[round]);
        } else {
            // The close request follows the click in the window's own queue of events.
            clickAt(*window, m_save);
            // The close request goes straight after the click, both in the window's queue of
            // events.
            x->requestClose(*window);
        }
        expectCleanEnd(*run);
        // The program reports waiting for exactly one background task, so the end did not come
        // before the save started.
        EXPECT_EQ(countLinesWith(run->err(), "Finishing 1 background task(s) before the end"), 1u) << "the save was under way";
        ASSERT_TRUE(std::filesystem::is_regular_file(tone)) << run->err();
        EXPECT_FALSE(std::filesystem::exists(scratch));
        auto decoded = fixtures::decodeAudioFile(tone);
        ASSERT_TRUE(decoded);
        // The saved tone lasts the selection's length, within 0.1 seconds.
        EXPECT_NEAR(decoded->duration(), m_selection, 0.1);
    }
}

TEST_F(DesktopQuitTest, CtrlCDuringARecordingLeavesAWholeRecording)
{
    cg::Point record;
    auto run = start(0, true);
    auto window = windowOf(*run);
    ASSERT_TRUE(window) << run->err();
    // The route is found after windowOf has set the scale from the program's window.
    const auto route = routeToRecorder(record);
    ASSERT_FALSE(HasFailure()) << "the way to the recorder, in this process";
    ASSERT_TRUE(follow(*window, route, *run));
    // Recording counts as started when the program logs "Recording at:" exactly once.
    ASSERT_TRUE(clickUntil(
        *window, record, [&] { return countLinesWith(run->err(), "Recording at:") == 1; }, *run))
        << run->err();
    // Twenty meter lines on stderr show the recording has run for a while before Ctrl-C.
    ASSERT_TRUE(runUntil([&] { return countLinesWith(run->err(), "meter:") >= 20 || run->ended(); }, kPatience)) << run->err();
    kill(run->pid(), SIGINT);
    expectCleanEnd(*run);
    auto decoded = fixtures::decodeAudioFile(onDevice("/var/mobile/Documents/MyAudioMemo.m4a"));
    ASSERT_TRUE(decoded) << "the recording was ended as a whole file";
    EXPECT_GT(decoded->duration(), 0.5);
    // The level that rms(0.2, 0.2) measures must be above 0.1, so the recording holds sound, not
    // silence.
    EXPECT_GT(decoded->rms(0.2, 0.2), 0.1) << "the microphone was heard";
}

TEST_F(DesktopProgramTest, ClosingTheWindowWithTheBrowserOpenEndsTheProgramAndTheWebEnginesProcesses)
{
    auto name = display();
    if (!name)
        GTEST_SKIP() << XvfbServer::shared().unavailableReason();
    fixtures::HTTPTestServer server;
    // The page never finishes: the window closes during its load.
    auto startPage = fixtures::HTTPResponse::text("<html><body>a page that goes on" + std::string(4096, ' '), "text/html");
    // The server stops after 64 bytes of the page, so the load is still under way when the window
    // closes.
    startPage.stallAfter = 64;
    server.route("/program/start.html", startPage);
    const auto device = deviceWithStartPage(root() / "device", server.URLForPath("/program/start.html"));
    const auto road = browserRoad();
    ASSERT_TRUE(road);

    XSession x(*name);
    ProgramRun run(root(), { "--root", device.string() }, { { "DISPLAY", *name }, { "CORVCHIME_AUDIO", "null" }, { "CORVCHIME_MIC", "none" } });
    ASSERT_TRUE(run.started());
    const auto window = openBrowserInProgram(x, run, *road, server, "/program/start.html");
    ASSERT_TRUE(window) << run.err();

    std::vector<pid_t> engine;
    ASSERT_TRUE(runUntil([&] {
        // The program's descendant processes; the 15-character prefix is as long as Linux keeps a
        // process's command name.
        engine = fixtures::descendantsOf(run.pid());
        return std::any_of(engine.begin(), engine.end(), [](pid_t pid) { return fixtures::commandName(pid).starts_with("WebKitWebProces"); });
    },
        kPatience))
        << "the web engine's processes run below the program";

    x.requestClose(*window);
    ASSERT_TRUE(waitForEnd(run)) << "closing with the browser open does not hang";
    EXPECT_EQ(run.exitStatus(), 0) << run.err();
    // The engine's pids were taken while the program ran; each of them must stop running after it
    // ends.
    EXPECT_TRUE(runUntil([&] { return std::none_of(engine.begin(), engine.end(), fixtures::isRunning); }, kPatience))
        << "the web engine's processes end with the program";
}

TEST_F(DesktopProgramTest, QuittingDuringADownloadLeavesTheOlderFileWholeAndNoHalfWrittenOne)
{
    auto name = display();
    if (!name)
        GTEST_SKIP() << XvfbServer::shared().unavailableReason();
    // The start page is the song itself: the browser refuses it and offers the media sheet at once.
    fixtures::HTTPTestServer server;
    // A 1 MiB body served as audio, stopping after 64 KiB, so the download never finishes.
    auto song = fixtures::HTTPResponse::generated(1 << 20, "audio/mpeg");
    song.stallAfter = 64 * 1024;
    server.route("/quit/song.mp3", song);
    const auto device = deviceWithStartPage(root() / "device", server.URLForPath("/quit/song.mp3"));
    const auto downloads = device / "var/mobile/Downloads";
    fs::create_directories(downloads);
    // The older file whose name the new download would take.
    std::ofstream(downloads / "song.mp3") << "an older download";
    const auto road = browserRoad();
    ASSERT_TRUE(road);
    // The hidden scratch files of downloads under way, and their sizes.
    auto scratchSizes = [&] {
        std::vector<std::uintmax_t> sizes;
        for (const auto& entry : fs::directory_iterator(downloads)) {
            const std::string file = entry.path().filename().string();
            // A download under way writes to a hidden file ending in ".part".
            if (file.starts_with(".") && file.ends_with(".part"))
                sizes.push_back(entry.file_size());
        }
        return sizes;
    };

    XSession x(*name);
    ProgramRun run(root(), { "--root", device.string() }, { { "DISPLAY", *name }, { "CORVCHIME_AUDIO", "null" }, { "CORVCHIME_MIC", "none" } });
    ASSERT_TRUE(run.started());
    const auto window = openBrowserInProgram(x, run, *road, server, "/quit/song.mp3");
    ASSERT_TRUE(window) << run.err();
    ASSERT_TRUE(clickWhenStill(x, *window, road->makeTone));
    // Exactly one scratch file holding the first 64 KiB shows the download is under way when the
    // window closes.
    ASSERT_TRUE(runUntil([&] { return scratchSizes() == std::vector<std::uintmax_t> { 64 * 1024 } || run.ended(); }, kPatience))
        << "the download is under way, its first bytes written: " << run.err();

    x.requestClose(*window);
    ASSERT_TRUE(waitForEnd(run)) << "quitting during a download does not hang";
    EXPECT_EQ(run.exitStatus(), 0) << run.err();
    EXPECT_EQ(readText(downloads / "song.mp3"), "an older download");
    EXPECT_TRUE(scratchSizes().empty()) << "no scratch file is left";
    // After the end the folder holds only the older file.
    EXPECT_EQ(std::distance(fs::directory_iterator(downloads), fs::directory_iterator()), 1);
}

}
