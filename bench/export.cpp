// Exporting a 30 s stretch of a 192 kb/s MP3 with both fades to AAC at 256 kb/s, as Save does,
// against the ffmpeg command doing the same job in the same run: on a 5-minute source from
// minute 1, and on a 60-minute source from minute 50 (which must cost no more: the export seeks).
//
//   bench_export                         the benchmarks (ours, the command, and both interleaved)
//   bench_export --single-export=5       one export in this process, for whole-process figures:
//   bench_export --single-export=60      /usr/bin/time -v bench_export --single-export=60
//
// BM_DecoderSeek times the seek alone: a decoder opened at the stretch's start, its first frames read.
//
// The sources (music-like: a chord over pink noise, different on each side) are made with the
// ffmpeg command once and kept in the temporary folder for later runs.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "Editor/FadeRamps.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/URL.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MutableMetadataItem.h"
#include "platform/media/URLAsset.h"
#include "support/AgainstCommand.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStretch = 30.0;

struct Job {
    int sourceMinutes;
    double start; // seconds
};

constexpr Job kShortSource { 5, 60.0 };
constexpr Job kLongSource { 60, 3000.0 };

std::string sourcePath(int minutes) { return fmt::format("/Media/music-{}min-192k.mp3", minutes); }

// The device root holding the sources, made on first use and kept between runs.
bool prepareSources()
{
    const fs::path root = fs::temp_directory_path() / "corvchime-bench-export";
    ns::DeviceRoot::setRoot(root);
    ns::DeviceRoot::createStandardFolders();
    fs::create_directories(root / "Media");
    for (const int minutes : { kShortSource.sourceMinutes, kLongSource.sourceMinutes }) {
        const fs::path path = *ns::DeviceRoot::hostPath(sourcePath(minutes));
        if (fs::exists(path))
            continue;
        const fs::path partial = path.string() + ".partial.mp3";
        const int d = minutes * 60;
        std::fprintf(stderr, "making %s (once)...\n", path.c_str());
        if (!bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", fmt::format("sine=f=220:d={}", d), "-f", "lavfi",
                "-i", fmt::format("sine=f=277.18:d={}", d), "-f", "lavfi", "-i", fmt::format("sine=f=329.63:d={}", d), "-f", "lavfi",
                "-i", fmt::format("anoisesrc=c=pink:a=0.1:seed=3:d={}", d), "-f", "lavfi", "-i",
                fmt::format("anoisesrc=c=pink:a=0.1:seed=5:d={}", d), "-filter_complex",
                "[0][1][3]amix=inputs=3:normalize=0[l];[2][4]amix=inputs=2:normalize=0[r];"
                "[l][r]join=inputs=2:channel_layout=stereo",
                "-c:a", "libmp3lame", "-b:a", "192k", partial.string() }))
            return false;
        fs::rename(partial, path);
    }
    return true;
}

// One export as Save sets it up: a fresh asset, the Apple M4A preset, the stretch, the
// title, artist and length items, and the fade ramps on every audio track.
bool exportOnce(const Job& job, const std::string& outputPath)
{
    auto asset = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(sourcePath(job.sourceMinutes)));
    auto session = av::AssetExportSession::exportSessionWithAssetPresetName(asset, av::AVAssetExportPresetAppleM4A);
    if (!session)
        return false;
    session->setOutputFileType(std::string(av::AVFileTypeAppleM4A));
    session->setTimeRange(av::TimeRange::make(FadeRamps::rampTime(job.start), FadeRamps::rampTime(kStretch)));
    std::vector<std::pair<std::pair<std::string_view, std::string_view>, ns::Value>> items {
        { { av::AVMetadataKeySpaceCommon, av::AVMetadataCommonKeyTitle }, "Bench Title" },
        { { av::AVMetadataKeySpaceCommon, av::AVMetadataCommonKeyArtist }, "Bench Artist" },
        { { av::AVMetadataKeySpaceID3, av::AVMetadataID3MetadataKeyLength }, static_cast<float>(kStretch * 1000.0) },
    };
    av::MetadataItems metadata;
    for (auto& [key, value] : items) {
        auto item = av::MutableMetadataItem::metadataItem();
        item->setKeySpace(std::string(key.first));
        item->setKey(std::string(key.second));
        item->setValue(value);
        metadata.push_back(item);
    }
    session->setMetadata(metadata);
    session->setOutputURL(ns::URL::fileURLWithPath(outputPath));
    session->setAudioMix(FadeRamps::audioMix(asset->tracksWithMediaType(av::AVMediaTypeAudio), job.start, job.start + kStretch, true, true));

    std::promise<void> done;
    session->exportAsynchronouslyWithCompletionHandler([&done] { done.set_value(); });
    done.get_future().wait();
    return session->status() == av::AssetExportSessionStatus::Completed;
}

// The same job with the ffmpeg command.
bool exportWithCommand(const Job& job, const fs::path& output)
{
    const double fadeIn = FadeRamps::fadeInLength(kStretch);
    const double fadeOut = FadeRamps::fadeOutLength(kStretch);
    return bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-ss", fmt::format("{}", job.start), "-t", fmt::format("{}", kStretch), "-i",
        ns::DeviceRoot::hostPath(sourcePath(job.sourceMinutes))->string(), "-af",
        fmt::format("afade=t=in:d={},afade=t=out:st={}:d={}", fadeIn, kStretch - fadeOut, fadeOut), "-c:a", "aac", "-b:a", "256k",
        "-y", output.string() });
}

void removeOutput()
{
    std::error_code ec;
    fs::remove(*ns::DeviceRoot::hostPath("/tmp/bench.m4a"), ec);
}

void BM_Export(benchmark::State& state, Job job)
{
    if (!prepareSources())
        return state.SkipWithError("ffmpeg could not make the sources");
    for (auto _ : state) {
        removeOutput();
        if (!exportOnce(job, "/tmp/bench.m4a"))
            return state.SkipWithError("the export failed");
    }
    removeOutput();
}

void BM_FFmpegCommand(benchmark::State& state, Job job)
{
    if (!prepareSources())
        return state.SkipWithError("ffmpeg could not make the sources");
    const fs::path output = *ns::DeviceRoot::hostPath("/tmp/bench.m4a");
    for (auto _ : state) {
        if (!exportWithCommand(job, output))
            return state.SkipWithError("the ffmpeg command failed");
    }
    removeOutput();
}

// Both in each iteration: each one's mean and the ratio ours / the command's.
void BM_ExportAgainstCommand(benchmark::State& state, Job job)
{
    if (!prepareSources())
        return state.SkipWithError("ffmpeg could not make the sources");
    const fs::path output = *ns::DeviceRoot::hostPath("/tmp/bench.m4a");
    bench::compareWithCommand(
        state, "ffmpeg", [&] { return exportOnce(job, "/tmp/bench.m4a"); }, [&] { return exportWithCommand(job, output); },
        removeOutput);
    removeOutput();
}

// Opening a decoder at the stretch's start and reading its first frame: the cost of the seek.
void BM_DecoderSeek(benchmark::State& state, Job job)
{
    if (!prepareSources())
        return state.SkipWithError("ffmpeg could not make the sources");
    std::vector<float> left(1024);
    std::vector<float> right(1024);
    float* planes[] = { left.data(), right.data() };
    for (auto _ : state) {
        av::AudioDecoder decoder({ *ns::DeviceRoot::hostPath(sourcePath(job.sourceMinutes)), {}, job.start, kStretch });
        int frames = 0;
        if (decoder.open() || decoder.read(planes, 1024, frames) || frames != 1024)
            return state.SkipWithError("the decoder failed");
    }
}

BENCHMARK_CAPTURE(BM_DecoderSeek, source_5min_at_1min, kShortSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DecoderSeek, source_60min_at_50min, kLongSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, source_5min_at_1min, kShortSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, source_60min_at_50min, kLongSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FFmpegCommand, source_5min_at_1min, kShortSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FFmpegCommand, source_60min_at_50min, kLongSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportAgainstCommand, source_5min_at_1min, kShortSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_ExportAgainstCommand, source_60min_at_50min, kLongSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// --single-export=5 or =60: one export, then exit (for /usr/bin/time -v).
int singleExport(const char* minutes)
{
    const Job job = std::strcmp(minutes, "60") == 0 ? kLongSource : kShortSource;
    if (!prepareSources())
        return 2;
    removeOutput();
    bool ok = false;
    const double seconds = bench::secondsOf([&] { return exportOnce(job, "/tmp/bench.m4a"); }, ok);
    removeOutput();
    std::printf("export of %.0f s from %.0f s of the %d-minute source: %s in %.3f s\n", kStretch, job.start, job.sourceMinutes,
        ok ? "completed" : "FAILED", seconds);
    return ok ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    constexpr std::string_view kSingle = "--single-export=";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(kSingle))
            return singleExport(argv[i] + kSingle.size());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
