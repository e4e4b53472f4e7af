// From pressing Save in the tone editor to the tone on disk, for a 30 s stretch of a 3-minute
// 192 kb/s MP3: the editor as the application shows it (in a window, on the real clock), the
// right thumb dragged in until the selection is 30 s, then a tap on Save, timed until the export
// has completed and the tone stands under its name in /Library/Ringtones. Each run opens a
// fresh editor; opening and loading are not timed.
//
// The source is made with the ffmpeg command once and kept in the temporary folder.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "Editor/CHMMakerViewController.h"
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Editor/ToneFileName.h"
#include "Media/CVMediaItem.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/Player.h"
#include "platform/testing/Driver.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStretch = 30.0;
constexpr const char* kSource = "/var/mobile/Downloads/three-minutes.mp3";

bool prepareSource()
{
    const fs::path root = fs::temp_directory_path() / "corvchime-bench-save";
    ns::DeviceRoot::setRoot(root);
    ns::DeviceRoot::createStandardFolders();
    const fs::path path = *ns::DeviceRoot::hostPath(kSource);
    if (fs::exists(path))
        return true;
    const fs::path partial = path.string() + ".partial.mp3";
    if (!bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=220:d=180", "-f", "lavfi", "-i",
            "anoisesrc=c=pink:a=0.1:seed=3:d=180", "-filter_complex", "[0][1]amix=inputs=2:normalize=0,pan=stereo|c0=c0|c1=c0",
            "-metadata", "title=Bench Song", "-metadata", "artist=Bench Band", "-c:a", "libmp3lame", "-b:a", "192k", partial.string() }))
        return false;
    fs::rename(partial, path);
    return true;
}

void BM_PressSaveToToneOnDisk(benchmark::State& state)
{
    if (!prepareSource()) {
        state.SkipWithError("cannot make the source with the ffmpeg command");
        return;
    }
    av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None });
    SpanrailWithProgress::registerClass();
    const std::string tone = ToneFileName::filePath("Bench Band", "Bench Song");
    double stretch = 0;
    for (auto _ : state) {
        auto editor = CHMMakerViewController::initWithMediaItem(CVMediaItem::initWithFilePath(kSource));
        auto navigation = ui::NavigationController::initWithRootViewController(ui::ViewController::init());
        auto window = ui::Window::initWithFrame(ui::Screen::mainScreen().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        navigation->pushViewController(editor, false);
        testing::Driver driver(window);
        if (!driver.runUntil([&] { return editor->player() && editor->player()->status() == av::PlayerStatus::ReadyToPlay && editor->playbackEndTime() > kStretch; })) {
            state.SkipWithError("the editor never got ready");
            return;
        }
        // The thumbs span the strip's width; the right one comes in until 30 s remain.
        const double secondsPerPoint = (editor->playbackEndTime() - editor->playbackStartTime())
            / (editor->slider()->rightThumb()->center().x - editor->slider()->leftThumb()->center().x);
        driver.dragThumb(editor->slider()->rightThumb(), -(editor->playbackEndTime() - editor->playbackStartTime() - kStretch) / secondsPerPoint);
        stretch = editor->playbackEndTime() - editor->playbackStartTime();
        fs::remove(*ns::DeviceRoot::hostPath(tone));

        const auto pressed = std::chrono::steady_clock::now();
        driver.tap("Save");
        const bool saved = driver.runUntil([&] {
            return editor->exporter() && editor->exporter()->status() == av::AssetExportSessionStatus::Completed
                && fs::exists(*ns::DeviceRoot::hostPath(tone));
        },
            60);
        const auto done = std::chrono::steady_clock::now();
        if (!saved) {
            state.SkipWithError("no tone was saved");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(done - pressed).count());
        editor->cleanUpAndRemoveObserver();
    }
    state.counters["stretch_s"] = stretch;
}

BENCHMARK(BM_PressSaveToToneOnDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}

BENCHMARK_MAIN();
