// Picking a song, on a 3-minute MP3 with a small cover and on the same MP3 whose cover is padded
// to 200 MB: what the launch screen does on the main thread when the user picks the file (the
// media item reads the title, artist and artwork), and what the editor's player does next on its
// worker (opening the file's audio decoder). The sources are made with the ffmpeg command once
// per run, the big cover's tag with the platform's own ID3 writer.
//
// "peak_MB" is the process's peak resident memory over the timed runs only: the peak is reset
// once the songs are made (making the big one holds its picture in memory). Run one file per
// process so that one file's runs do not count for the other's:
//   build/bench/bench/bench_pick --benchmark_filter=/plain
//   build/bench/bench/bench_pick --benchmark_filter=/big_picture

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "Media/CVMediaItem.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MetadataItem.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigPicture = 200u * 1024 * 1024;

// The device root with the two songs, made once.
class Songs {
public:
    static Songs& shared()
    {
        static Songs songs;
        return songs;
    }
    ~Songs() { fs::remove_all(m_root); }

    bool ready() const { return m_ready; }
    std::string devicePath(const char* name) const { return fmt::format("/var/mobile/Downloads/{}.mp3", name); }

private:
    Songs()
        : m_root(fs::temp_directory_path() / fmt::format("corvchime-bench-pick-{}", ::getpid()))
    {
        ns::DeviceRoot::setRoot(m_root);
        const fs::path folder = *ns::DeviceRoot::hostPath("/var/mobile/Downloads");
        fs::create_directories(folder);
        const fs::path cover = folder / "cover.png";
        const fs::path plain = folder / "plain.mp3";
        m_ready = bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=300x300", "-frames:v", "1", cover.string() })
            && bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=180", "-i", cover.string(), "-map", "0:a", "-map",
                "1", "-c:a", "libmp3lame", "-b:a", "128k", "-c:v", "copy", "-metadata", "title=Bench Title", "-metadata", "artist=Bench Artist",
                plain.string() })
            && makeBigPicture(plain, cover, folder / "big_picture.mp3");
    }

    // The plain song's audio behind a tag whose cover is the same picture padded to 200 MB (a
    // decoder reads a PNG up to its end chunk, so the picture still shows).
    static bool makeBigPicture(const fs::path& plain, const fs::path& cover, const fs::path& big)
    {
        const auto song = readFile(plain);
        ns::Bytes picture = readFile(cover);
        if (song.empty() || picture.empty())
            return false;
        picture.resize(kBigPicture, 0);
        const auto item = [](std::string key, ns::Value value) {
            return av::MetadataItem::itemWithProperties({ std::string(av::AVMetadataKeySpaceID3), ns::Value(std::move(key)), std::move(value), {}, {}, {} });
        };
        const auto tag = av::buildID3v2({ item("TIT2", ns::Value("Bench Title")), item("TPE1", ns::Value("Bench Artist")),
            item("APIC", ns::Value(ns::Dictionary { { std::string(av::kID3PictureDataKey), ns::Value(std::move(picture)) } })) });
        const std::size_t audio = av::id3v2TagLength(song);
        ns::Bytes file = tag;
        file.insert(file.end(), song.begin() + static_cast<std::ptrdiff_t>(audio), song.end());
        std::ofstream out(big, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return !tag.empty() && out.good();
    }

    static ns::Bytes readFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return ns::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_root;
    bool m_ready = false;
};

// The peak resident memory is counted from here on (Linux: writing 5 to clear_refs resets it).
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident memory since the last reset, in megabytes; 0 when it can't be read.
double peakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// The media item that the launch screen builds from a picked file.
void pickTheFile(benchmark::State& state, const char* name)
{
    auto& songs = Songs::shared();
    if (!songs.ready())
        return state.SkipWithError("ffmpeg could not make the songs");
    const std::string path = songs.devicePath(name);
    ns::LogCapture quiet;
    resetPeakMemory();
    for (auto _ : state) {
        auto item = CVMediaItem::initWithFilePath(path);
        benchmark::DoNotOptimize(item->image());
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

// What the editor's player does with the picked file on its worker: open the audio decoder.
void openTheDecoder(benchmark::State& state, const char* name)
{
    auto& songs = Songs::shared();
    if (!songs.ready())
        return state.SkipWithError("ffmpeg could not make the songs");
    const auto host = *ns::DeviceRoot::hostPath(songs.devicePath(name));
    ns::LogCapture quiet;
    resetPeakMemory();
    for (auto _ : state) {
        av::AudioDecoder decoder({ host, {}, 0.0, 1.0, 44100, 2 });
        if (decoder.open())
            return state.SkipWithError("the decoder could not open the song");
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

}

BENCHMARK_CAPTURE(pickTheFile, plain, "plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pickTheFile, big_picture, "big_picture")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openTheDecoder, plain, "plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openTheDecoder, big_picture, "big_picture")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
