// Save in the tone editor: a 30 s stretch with both fades, from a 192 kb/s MP3, through the
// editor itself (its Save action, the export on the session's worker, the move into
// /Library/Ringtones on the main loop), against the ffmpeg command doing the same job
// (-ss, -t, afade in and out, -c:a aac at the export's 256 kb/s) in the same run. Sources of 5 minutes (the stretch from
// minute 1) and of 60 minutes (from minute 50).
//
//   bench_editor_save                  the benchmarks
//   bench_editor_save --single-save=5  one Save in this process, for whole-process figures:
//   bench_editor_save --single-save=60 /usr/bin/time -v bench_editor_save --single-save=60
//
// The sources are made once with the ffmpeg command and kept in the temporary folder.

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "Editor/AVPlayer+Status.h"
#include "Editor/CHMMakerViewController.h"
#include "Editor/FadeRamps.h"
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Media/CVMediaItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/Player.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ScrollView.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kStretch = 30.0;
constexpr const char* kTonePath = "/Library/Ringtones/Bench Artist - Bench Title.m4r";

struct Job {
    int sourceMinutes;
    double start; // seconds
};

constexpr Job kShortSource { 5, 60.0 };
constexpr Job kLongSource { 60, 3000.0 };

bool run(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string sourcePath(int minutes)
{
    return fmt::format("/var/mobile/Downloads/music-{}min-192k.mp3", minutes);
}

// The device root with the sources (a chord over pink noise, tagged), made once and kept.
bool prepareDevice()
{
    const fs::path root = fs::temp_directory_path() / "corvchime-bench-editor";
    ns::DeviceRoot::setRoot(root);
    if (!ns::DeviceRoot::createStandardFolders())
        return false;
    for (const int minutes : { kShortSource.sourceMinutes, kLongSource.sourceMinutes }) {
        const fs::path path = *ns::DeviceRoot::hostPath(sourcePath(minutes));
        if (fs::exists(path))
            continue;
        const fs::path partial = path.string() + ".partial.mp3";
        const int d = minutes * 60;
        std::fprintf(stderr, "making %s (once)...\n", path.c_str());
        if (!run({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", fmt::format("sine=f=220:d={}", d), "-f", "lavfi",
                "-i", fmt::format("sine=f=329.63:d={}", d), "-f", "lavfi", "-i", fmt::format("anoisesrc=c=pink:a=0.1:seed=3:d={}", d),
                "-filter_complex", "[0][1][2]amix=inputs=3:normalize=0,aformat=channel_layouts=stereo", "-metadata",
                "title=Bench Title", "-metadata", "artist=Bench Artist", "-c:a", "libmp3lame", "-b:a", "192k", partial.string() }))
            return false;
        fs::rename(partial, path);
    }
    return true;
}

// An editor on the source, its view loaded and its selection set to the job's stretch: the
// strip zoomed to minutes / 20 (0.75 s a point), the thumbs 40 points apart, the strip scrolled
// to the start.
class EditorOnSource {
public:
    explicit EditorOnSource(const Job& job)
        : m_editor(CHMMakerViewController::initWithMediaItem(CVMediaItem::initWithFilePath(sourcePath(job.sourceMinutes))))
    {
        m_editor->loadViewIfNeeded();
        auto& loop = ns::RunLoop::main();
        m_ready = loop.runUntil([&] { return std::isfinite(AVPlayerStatus::duration(*m_editor->player())); }, 120.0);
        if (!m_ready)
            return;
        auto strip = m_editor->scrollBarView();
        auto slider = m_editor->slider();
        strip->setZoomScale(job.sourceMinutes / 20.0);
        slider->setRightValue(13.52); // 40 points of the 296-point track
        slider->layoutIfNeeded();
        strip->setContentOffset({ job.start / 0.75 - slider->leftMostPosition().x, 0 });
        // An MP3's duration carries the encoder's padding: a few milliseconds over the minutes.
        m_ready = std::abs(m_editor->playbackStartTime() - job.start) < 0.1
            && std::abs(m_editor->playbackEndTime() - m_editor->playbackStartTime() - kStretch) < 0.1;
    }

    ~EditorOnSource()
    {
        ns::cancelPreviousPerformRequests(m_editor.get());
        ns::RunLoop::main().runOnce();
    }

    bool isReady() const { return m_ready; }

    // Save, until the tone is in place.
    bool save()
    {
        auto& files = ns::FileManager::defaultManager();
        files.removeItemAtPath(kTonePath);
        m_editor->didPressSaveButton(nullptr);
        bool done = ns::RunLoop::main().runUntil(
            [&] { return m_editor->playButton()->isUserInteractionEnabled() && files.fileExistsAtPath(kTonePath); }, 120.0);
        ns::cancelPreviousPerformRequests(m_editor.get());
        return done && m_editor->exporter()->status() == av::AssetExportSessionStatus::Completed;
    }

private:
    std::shared_ptr<CHMMakerViewController> m_editor;
    bool m_ready = false;
};

// The same job with the ffmpeg command.
bool saveWithCommand(const Job& job)
{
    const double fadeIn = FadeRamps::fadeInLength(kStretch);
    const double fadeOut = FadeRamps::fadeOutLength(kStretch);
    return run({ "ffmpeg", "-nostdin", "-v", "error", "-ss", fmt::format("{}", job.start), "-t", fmt::format("{}", kStretch), "-i",
        ns::DeviceRoot::hostPath(sourcePath(job.sourceMinutes))->string(), "-af",
        fmt::format("afade=t=in:d={},afade=t=out:st={}:d={}", fadeIn, kStretch - fadeOut, fadeOut), "-c:a", "aac", "-b:a", "256k", "-y",
        ns::DeviceRoot::hostPath("/tmp/command.m4a")->string() });
}

bool setUp()
{
    ns::RunLoop::attachToCurrentThread();
    ns::Clock::useReal();
    av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None });
    SpanrailWithProgress::registerClass();
    return prepareDevice();
}

void BM_EditorSave(benchmark::State& state, Job job)
{
    EditorOnSource editor(job);
    if (!editor.isReady())
        return state.SkipWithError("the editor could not select the stretch");
    for (auto _ : state) {
        if (!editor.save())
            return state.SkipWithError("Save failed");
    }
}

void BM_FFmpegCommand(benchmark::State& state, Job job)
{
    for (auto _ : state) {
        if (!saveWithCommand(job))
            return state.SkipWithError("the ffmpeg command failed");
    }
}

// Both in each iteration, one after the other, under the same load of the machine; the counters
// give each one's mean and the ratio of the editor's to the command's.
void BM_EditorSaveAgainstCommand(benchmark::State& state, Job job)
{
    EditorOnSource editor(job);
    if (!editor.isReady())
        return state.SkipWithError("the editor could not select the stretch");
    using Clock = std::chrono::steady_clock;
    double ours = 0.0;
    double command = 0.0;
    for (auto _ : state) {
        auto begin = Clock::now();
        bool ok = editor.save();
        auto middle = Clock::now();
        ok = ok && saveWithCommand(job);
        auto end = Clock::now();
        if (!ok)
            return state.SkipWithError("a save failed");
        ours += std::chrono::duration<double>(middle - begin).count();
        command += std::chrono::duration<double>(end - middle).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["editor_s"] = ours / n;
    state.counters["ffmpeg_s"] = command / n;
    state.counters["ratio"] = ours / command;
}

BENCHMARK_CAPTURE(BM_EditorSave, source_5min_at_1min, kShortSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EditorSave, source_60min_at_50min, kLongSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FFmpegCommand, source_5min_at_1min, kShortSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FFmpegCommand, source_60min_at_50min, kLongSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EditorSaveAgainstCommand, source_5min_at_1min, kShortSource)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);
BENCHMARK_CAPTURE(BM_EditorSaveAgainstCommand, source_60min_at_50min, kLongSource)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// --single-save=5 or =60: one Save through the editor, then exit (for /usr/bin/time -v).
int singleSave(std::string_view minutes)
{
    const Job job = minutes == "60" ? kLongSource : kShortSource;
    bool ok = false;
    double seconds = 0.0;
    {
        EditorOnSource editor(job);
        if (!editor.isReady())
            return 2;
        const auto begin = std::chrono::steady_clock::now();
        ok = editor.save();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    std::printf("Save of %.0f s from %.0f s of the %d-minute source: %s in %.3f s\n", kStretch, job.start, job.sourceMinutes,
        ok ? "completed" : "FAILED", seconds);
    return ok ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (!setUp()) {
        std::fprintf(stderr, "ffmpeg could not make the sources\n");
        return 2;
    }
    constexpr std::string_view kSingle = "--single-save=";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(kSingle))
            return singleSave(std::string_view(argv[i]).substr(kSingle.size()));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
