// Rebuilding the tone library's list over 200 user tones (5 s of AAC with a 300 x 300 cover
// picture each) beside 20 built-in ones named in a binary tone registry, and, for scale, two bare
// probes of the same files: opening each with the audio file service for its estimated duration,
// and a stat of each. "per_tone" is the time per listed tone. showToneLibrary is the whole stall
// of the screen's appearance as the user meets it: the list rebuilt, the table reloaded and laid
// out in a window, its visible rows drawn with their covers. The tones are copies of one made
// with the ffmpeg command.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <glib.h>

#include "ToneLibrary/CHMToneManagerTableViewController.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioFile.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/Window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUserTones = 200;
constexpr int kBuiltInTones = 20;
constexpr std::string_view kFolder = "/Library/Ringtones";

bool runFFmpeg(std::vector<std::string> arguments)
{
    std::vector<gchar*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    gint status = 0;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL);
    return g_spawn_sync(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, nullptr, &status, nullptr)
        && g_spawn_check_wait_status(status, nullptr);
}

// The device root with the folder of tones and the registry, made once.
class ToneFolder {
public:
    static ToneFolder& shared()
    {
        static ToneFolder folder;
        return folder;
    }
    ~ToneFolder() { fs::remove_all(m_root); }

    bool ready() const { return m_ready; }
    // Every .m4r in the folder, the built-in ones too: what a probe of the files goes through.
    const std::vector<std::string>& paths() const { return m_paths; }

private:
    ToneFolder()
        : m_root(fs::temp_directory_path() / fmt::format("corvchime-bench-tones-{}", ::getpid()))
    {
        ns::DeviceRoot::setRoot(m_root);
        const fs::path folder = *ns::DeviceRoot::hostPath(kFolder);
        fs::create_directories(folder);
        const fs::path cover = m_root / "cover.png";
        const fs::path source = m_root / "source.m4a";
        m_ready = runFFmpeg({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=300x300", "-frames:v", "1", cover.string() })
            && runFFmpeg({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=5", "-i", cover.string(), "-map", "0:a",
                "-map", "1", "-c:a", "aac", "-b:a", "128k", "-c:v", "copy", "-disposition:v", "attached_pic", "-metadata", "title=Bench",
                "-f", "ipod", source.string() });
        if (!m_ready)
            return;

        ns::Array builtIns;
        for (int i = 0; i < kBuiltInTones; ++i) {
            const auto name = fmt::format("Builtin {}", i);
            fs::copy_file(source, folder / (name + ".m4r"));
            builtIns.emplace_back(fmt::format("system:{}", name));
        }
        for (int i = 0; i < kUserTones; ++i)
            fs::copy_file(source, folder / fmt::format("Artist {} - Title {}.m4r", i % 17, i));
        ns::Dictionary registry { { "classic", ns::Value(std::move(builtIns)) }, { "modern", ns::Value(ns::Array {}) } };
        const auto registryPath = CHMToneManagerTableViewController::kToneRegistryPath;
        fs::create_directories(ns::DeviceRoot::hostPath(registryPath)->parent_path());
        m_ready = ns::writePropertyListToFile(ns::Value(std::move(registry)), registryPath, ns::PropertyListFormat::Binary);

        for (const auto& entry : fs::directory_iterator(folder))
            m_paths.push_back(ns::stringByAppendingPathComponent(kFolder, entry.path().filename().string()));
    }

    fs::path m_root;
    bool m_ready = false;
    std::vector<std::string> m_paths;
};

void reportPerTone(benchmark::State& state, double tones)
{
    state.counters["per_tone"] = benchmark::Counter(tones, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The folder of tones; none, with the benchmark skipped, when ffmpeg could not make it.
const ToneFolder* toneFolder(benchmark::State& state)
{
    const auto& folder = ToneFolder::shared();
    if (folder.ready())
        return &folder;
    state.SkipWithError("ffmpeg could not make the tones");
    return nullptr;
}

void rebuildToneList(benchmark::State& state)
{
    if (!toneFolder(state))
        return;
    auto screen = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    for (auto _ : state) {
        screen->reloadTableData();
        benchmark::DoNotOptimize(screen->fileList().data());
    }
    if (screen->fileList().size() != static_cast<std::size_t>(kUserTones))
        state.SkipWithError("the list does not hold every user tone");
    reportPerTone(state, kUserTones);
}

void showToneLibrary(benchmark::State& state)
{
    if (!toneFolder(state))
        return;
    auto screen = CHMToneManagerTableViewController::initWithStyle(ui::TableViewStylePlain);
    auto window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
    window->setRootViewController(ui::NavigationController::initWithRootViewController(screen));
    window->makeKeyAndVisible();
    std::size_t covers = 0;
    for (auto _ : state) {
        screen->viewWillAppear(false);
        screen->tableView()->layoutIfNeeded();
        covers = 0;
        for (const auto& cell : screen->tableView()->visibleCells())
            covers += cell->imageView()->image() ? 1 : 0;
    }
    if (screen->fileList().size() != static_cast<std::size_t>(kUserTones) || covers == 0)
        state.SkipWithError("the screen does not show every user tone with its cover");
    state.counters["rows_drawn"] = static_cast<double>(covers);
    reportPerTone(state, kUserTones);
}

void probeAudioFiles(benchmark::State& state)
{
    const auto* folder = toneFolder(state);
    if (!folder)
        return;
    for (auto _ : state) {
        for (const auto& path : folder->paths()) {
            auto opened = av::AudioFile::openURL(ns::URL::fileURLWithPath(path), av::kAudioFileReadPermission);
            if (opened.file)
                benchmark::DoNotOptimize(opened.file->estimatedDuration());
        }
    }
    reportPerTone(state, static_cast<double>(folder->paths().size()));
}

void statFiles(benchmark::State& state)
{
    const auto* folder = toneFolder(state);
    if (!folder)
        return;
    const auto& files = ns::FileManager::defaultManager();
    for (auto _ : state) {
        for (const auto& path : folder->paths())
            benchmark::DoNotOptimize(files.attributesOfItemAtPath(path));
    }
    reportPerTone(state, static_cast<double>(folder->paths().size()));
}

}

BENCHMARK(rebuildToneList)->Unit(benchmark::kMillisecond);
BENCHMARK(showToneLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(probeAudioFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(statFiles)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
