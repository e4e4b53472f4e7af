// Exporting a 30 s stretch of a 192 kb/s MP3 with both fades to AAC at 256 kb/s, as Save does,
// against the ffmpeg command doing the same job in the same run: on a 5-minute source from
// minute 1, and on a 60-minute source from minute 50 (which must cost no more: the export seeks).
//
//   bench_export                         the benchmarks (ours, the command, and both interleaved)
//   bench_export --single-export=5       one export in this process, for whole-process figures:
//   bench_export --single-export=60      /usr/bin/time -v bench_export --single-export=60
//
// Beside each time stands the quality of what was written: the SNR of the decoded tone against
// the exact reference (the source's stretch decoded and the same fades applied in double
// precision, aligned to the sample), for our export and for the command with its default coder.
// BM_ExportAgainstCommand also measures our seams, where one of the encoders that share the work
// takes over from another: frame by frame (1024 samples), the largest drop of our SNR below that
// of the exact reference encoded by the command in one go, without seams, within four frames of a
// seam ("seam_drop_db") and anywhere ("ours_drop_db"); for scale, the same drop for that one-go
// encoding started one frame late ("late_start_drop_db"), as the encoder's frames depend on where
// it started.
//
// BM_DecoderSeek times the seek alone: a decoder opened at the stretch's start, its first frames read.
//
// The sources (music-like: a chord over pink noise, different on each side) are made with the
// ffmpeg command once and kept in the temporary folder for later runs.

#include <unistd.h>

#include <chrono>
#include <cstdint>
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
#include "platform/media/AudioExporter.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MutableMetadataItem.h"
#include "platform/media/URLAsset.h"
#include "support/AgainstCommand.h"
#include "support/AudioComparison.h"
#include "support/AudioFixtures.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStretch = 30.0;
constexpr int kRate = 44100;
constexpr const char* kOurOutput = "/tmp/bench.m4a";
constexpr const char* kCommandOutput = "/tmp/bench-command.m4a";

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

std::shared_ptr<av::AudioMix> fades(const av::URLAsset& asset, const Job& job)
{
    return FadeRamps::audioMix(asset.tracksWithMediaType(av::AVMediaTypeAudio), job.start, job.start + kStretch, true, true);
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
    session->setAudioMix(fades(*asset, job));

    std::promise<void> done;
    session->exportAsynchronouslyWithCompletionHandler([&done] { done.set_value(); });
    done.get_future().wait();
    return session->status() == av::AssetExportSessionStatus::Completed;
}

// The same job with the ffmpeg command, written as ours is (44.1 kHz, two channels; the source
// is at 48 kHz).
bool exportWithCommand(const Job& job, const fs::path& output)
{
    const double fadeIn = FadeRamps::fadeInLength(kStretch);
    const double fadeOut = FadeRamps::fadeOutLength(kStretch);
    return bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-ss", fmt::format("{}", job.start), "-t", fmt::format("{}", kStretch), "-i",
        ns::DeviceRoot::hostPath(sourcePath(job.sourceMinutes))->string(), "-af",
        fmt::format("afade=t=in:d={},afade=t=out:st={}:d={}", fadeIn, kStretch - fadeOut, fadeOut), "-ar", fmt::format("{}", kRate),
        "-ac", "2", "-c:a", "aac", "-b:a", "256k", "-y", output.string() });
}

// The source's stretch decoded, with the fades applied in double precision.
std::optional<fixtures::DecodedAudio> exactReference(const Job& job)
{
    av::AudioDecoder decoder({ *ns::DeviceRoot::hostPath(sourcePath(job.sourceMinutes)), {}, job.start, kStretch, kRate, 2 });
    if (decoder.open())
        return std::nullopt;
    fixtures::DecodedAudio audio { kRate, 2, {} };
    std::vector<float> left(4096);
    std::vector<float> right(4096);
    float* planes[] = { left.data(), right.data() };
    for (int count = 1; count > 0;) {
        if (decoder.read(planes, 4096, count))
            return std::nullopt;
        for (int i = 0; i < count; ++i)
            audio.samples.insert(audio.samples.end(), { left[i], right[i] });
    }
    fixtures::applyFades(audio, FadeRamps::fadeInLength(kStretch), FadeRamps::fadeOutLength(kStretch));
    return audio;
}

struct Quality {
    fixtures::Alignment alignment; // offset in samples and SNR in dB
    std::vector<double> frames; // SNR of each frame of 1024 samples
};

std::optional<Quality> qualityOf(const fixtures::DecodedAudio& exact, const std::string& devicePath)
{
    const auto decoded = fixtures::decodeAudioFile(*ns::DeviceRoot::hostPath(devicePath));
    if (!decoded)
        return std::nullopt;
    // The command lands about 2500 samples early in this MP3.
    const auto alignment = fixtures::align(exact, *decoded, 4096);
    return Quality { alignment, fixtures::windowedSnr(exact, *decoded, alignment.offset, 1024) };
}

// The largest drop of a frame's SNR below that of the same frame in `yardstick`, over the
// frames [first, last).
double largestDrop(const Quality& quality, const Quality& yardstick, std::size_t first = 0, std::size_t last = SIZE_MAX)
{
    double drop = 0.0;
    for (std::size_t i = first; i < std::min({ last, quality.frames.size(), yardstick.frames.size() }); ++i)
        drop = std::max(drop, yardstick.frames[i] - quality.frames[i]);
    return drop;
}

// The SNR of the file just written, as a counter beside the benchmark's time.
void reportQuality(benchmark::State& state, const Job& job, const std::string& devicePath, const std::string& name)
{
    const auto exact = exactReference(job);
    const auto quality = exact ? qualityOf(*exact, devicePath) : std::nullopt;
    if (!quality)
        return state.SkipWithError("the tone could not be compared with the reference");
    state.counters[name + "_snr_db"] = quality->alignment.snr;
    state.counters[name + "_offset"] = static_cast<double>(quality->alignment.offset);
}

void removeOutput(const char* devicePath = kOurOutput)
{
    std::error_code ec;
    fs::remove(*ns::DeviceRoot::hostPath(devicePath), ec);
}

void BM_Export(benchmark::State& state, Job job)
{
    if (!prepareSources())
        return state.SkipWithError("ffmpeg could not make the sources");
    for (auto _ : state) {
        removeOutput();
        if (!exportOnce(job, kOurOutput))
            return state.SkipWithError("the export failed");
    }
    reportQuality(state, job, kOurOutput, "ours");
    removeOutput();
}

void BM_FFmpegCommand(benchmark::State& state, Job job)
{
    if (!prepareSources())
        return state.SkipWithError("ffmpeg could not make the sources");
    const fs::path output = *ns::DeviceRoot::hostPath(kCommandOutput);
    for (auto _ : state) {
        if (!exportWithCommand(job, output))
            return state.SkipWithError("the ffmpeg command failed");
    }
    reportQuality(state, job, kCommandOutput, "ffmpeg");
    removeOutput(kCommandOutput);
}

// The exact reference encoded by the ffmpeg command in one go, from its frame `firstFrame` on:
// the same audio through one encoder that has no seams.
bool encodeInOneGo(const fixtures::DecodedAudio& exact, std::int64_t firstFrame, const std::string& outputPath)
{
    const fs::path raw = *ns::DeviceRoot::hostPath("/tmp/bench-reference.f32");
    const auto frames = fixtures::framesOf(exact, firstFrame * 1024, static_cast<std::int64_t>(exact.frameCount()));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frames.samples.data());
    const bool ok = fixtures::writeFile(raw, ns::Bytes(bytes, bytes + frames.samples.size() * sizeof(float)))
        && bench::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-f", "f32le", "-ar", fmt::format("{}", kRate), "-ac", "2", "-i",
            raw.string(), "-c:a", "aac", "-b:a", "256k", "-y", ns::DeviceRoot::hostPath(outputPath)->string() });
    std::error_code ec;
    fs::remove(raw, ec);
    return ok;
}

// Our export again, through the exporter, for the frames where its encoders take over from one
// another (the same threads and segments as the session's export, so the same tone).
std::optional<std::vector<std::int64_t>> exportForSeams(const Job& job, const std::string& outputPath)
{
    auto asset = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(sourcePath(job.sourceMinutes)));
    const auto mix = fades(*asset, job);
    av::AudioExportRequest request;
    request.audio.source = *ns::DeviceRoot::hostPath(sourcePath(job.sourceMinutes));
    for (const auto& track : asset->tracksWithMediaType(av::AVMediaTypeAudio))
        request.audio.tracks.push_back({ track->streamIndex(), mix->inputParametersForTrackID(track->trackID()) });
    request.audio.startSeconds = job.start;
    request.audio.durationSeconds = kStretch;
    request.output = *ns::DeviceRoot::hostPath(outputPath);
    std::error_code ec;
    fs::remove(request.output, ec);
    const std::atomic<bool> cancelled = false;
    auto result = av::AudioExporter::run(request, cancelled);
    if (result.outcome != av::AudioExporter::Outcome::Completed)
        return std::nullopt;
    return std::move(result.seams);
}

// The largest drop of a frame's SNR below the yardstick's within four frames of a seam.
double largestDropAtSeams(const Quality& quality, const Quality& yardstick, const std::vector<std::int64_t>& seams)
{
    double drop = 0.0;
    for (const auto seam : seams) {
        const auto first = static_cast<std::size_t>(std::max<std::int64_t>(0, seam - 4));
        drop = std::max(drop, largestDrop(quality, yardstick, first, static_cast<std::size_t>(seam + 4)));
    }
    return drop;
}

// Both SNRs, and the seams: frame by frame, our tone against the reference encoded in one go,
// within four frames of each seam ("seam_drop_db") and anywhere ("ours_drop_db"); for scale, the
// same encoding started one frame late, which has no seam ("late_start_drop_db"): the encoder's
// frames depend on where it started.
void reportSeams(benchmark::State& state, const Job& job)
{
    constexpr const char* kOneGo = "/tmp/bench-one-go.m4a";
    constexpr const char* kLateStart = "/tmp/bench-late-start.m4a";
    constexpr const char* kSeams = "/tmp/bench-seams.m4a";
    // Our tone once more: the timed runs leave the command's alone.
    removeOutput();
    const bool exported = exportOnce(job, kOurOutput);
    const auto exact = exactReference(job);
    const auto seams = exportForSeams(job, kSeams);
    if (!exported || !exact || !seams || !encodeInOneGo(*exact, 0, kOneGo) || !encodeInOneGo(*exact, 1, kLateStart))
        return state.SkipWithError("the yardsticks could not be made");
    const auto ours = qualityOf(*exact, kOurOutput);
    const auto command = qualityOf(*exact, kCommandOutput);
    const auto oneGo = qualityOf(*exact, kOneGo);
    auto lateStart = qualityOf(fixtures::framesOf(*exact, 1024, static_cast<std::int64_t>(exact->frameCount())), kLateStart);
    const auto seamed = qualityOf(*exact, kSeams);
    for (const char* path : { kOneGo, kLateStart, kSeams })
        removeOutput(path);
    if (!ours || !command || !oneGo || !lateStart || !seamed)
        return state.SkipWithError("a tone could not be compared with the reference");
    lateStart->frames.insert(lateStart->frames.begin(), oneGo->frames.front());
    state.counters["ours_snr_db"] = ours->alignment.snr;
    state.counters["ffmpeg_snr_db"] = command->alignment.snr;
    state.counters["ours_offset"] = static_cast<double>(ours->alignment.offset);
    state.counters["ffmpeg_offset"] = static_cast<double>(command->alignment.offset);
    state.counters["seams"] = static_cast<double>(seams->size());
    state.counters["seam_drop_db"] = largestDropAtSeams(*seamed, *oneGo, *seams);
    state.counters["ours_drop_db"] = largestDrop(*seamed, *oneGo);
    state.counters["late_start_drop_db"] = largestDrop(*lateStart, *oneGo);
}

// Both in each iteration: each one's mean and the ratio ours / the command's; then the quality
// of both tones and of our seams.
void BM_ExportAgainstCommand(benchmark::State& state, Job job)
{
    if (!prepareSources())
        return state.SkipWithError("ffmpeg could not make the sources");
    const fs::path output = *ns::DeviceRoot::hostPath(kCommandOutput);
    bench::compareWithCommand(
        state, "ffmpeg", [&] { return exportOnce(job, kOurOutput); }, [&] { return exportWithCommand(job, output); },
        [] { removeOutput(); });
    if (!state.error_occurred())
        reportSeams(state, job);
    removeOutput();
    removeOutput(kCommandOutput);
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
    const double seconds = bench::secondsOf([&] { return exportOnce(job, kOurOutput); }, ok);
    std::printf("export of %.0f s from %.0f s of the %d-minute source: %s in %.3f s\n", kStretch, job.start, job.sourceMinutes,
        ok ? "completed" : "FAILED", seconds);
    removeOutput();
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
