// Opening an asset and reading its tags, and an audio file's duration, on 5-minute MP3s: one
// constant bit rate with an Info header, one variable bit rate without a Xing header (whose
// length only a scan of its frames gives). The sources are made with the ffmpeg command.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioFile.h"
#include "platform/media/URLAsset.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// The device root with the two sources, made once.
class Sources {
public:
    static Sources& shared()
    {
        static Sources sources;
        return sources;
    }
    ~Sources() { fs::remove_all(m_root); }

    bool ready() const { return m_ready; }
    ns::URL url(const char* name) const { return ns::URL::fileURLWithPath(fmt::format("/var/mobile/Downloads/{}", name)); }

private:
    Sources()
        : m_root(fs::temp_directory_path() / fmt::format("corvchime-bench-assets-{}", ::getpid()))
    {
        ns::DeviceRoot::setRoot(m_root);
        const fs::path folder = *ns::DeviceRoot::hostPath("/var/mobile/Downloads");
        fs::create_directories(folder);
        const fs::path cover = folder / "cover.png";
        m_ready = bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=300x300", "-frames:v", "1", cover.string() })
            && bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=300", "-i", cover.string(), "-map", "0:a", "-map",
                "1", "-c:a", "libmp3lame", "-b:a", "128k", "-c:v", "copy", "-metadata", "title=Bench Title", "-metadata", "artist=Bench Artist",
                (folder / "cbr.mp3").string() })
            && bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=300:a=0.3", "-c:a", "libmp3lame", "-q:a", "4",
                "-write_xing", "0", "-metadata", "title=Bench Title", (folder / "vbr.mp3").string() });
    }

    fs::path m_root;
    bool m_ready = false;
};

// Runs `work` on the source's URL in every iteration.
template<typename Work>
void onSource(benchmark::State& state, const char* name, Work work)
{
    auto& sources = Sources::shared();
    if (!sources.ready())
        return state.SkipWithError("ffmpeg could not make the sources");
    const ns::URL url = sources.url(name);
    for (auto _ : state)
        work(url);
}

void openAndReadTags(benchmark::State& state, const char* name)
{
    onSource(state, name, [](const ns::URL& url) { benchmark::DoNotOptimize(av::URLAsset::URLAssetWithURL(url)->commonMetadata()); });
}

void assetDuration(benchmark::State& state, const char* name)
{
    onSource(state, name, [](const ns::URL& url) { benchmark::DoNotOptimize(av::URLAsset::URLAssetWithURL(url)->duration()); });
}

void audioFileDuration(benchmark::State& state, const char* name)
{
    onSource(state, name, [](const ns::URL& url) {
        auto opened = av::AudioFile::openURL(url, av::kAudioFileReadPermission);
        benchmark::DoNotOptimize(opened.file->estimatedDuration());
    });
}

}

BENCHMARK_CAPTURE(openAndReadTags, cbr_5min, "cbr.mp3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openAndReadTags, vbr_no_xing_5min, "vbr.mp3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(assetDuration, cbr_5min, "cbr.mp3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(assetDuration, vbr_no_xing_5min, "vbr.mp3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(audioFileDuration, cbr_5min, "cbr.mp3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(audioFileDuration, vbr_no_xing_5min, "vbr.mp3")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
