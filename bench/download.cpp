// Downloading a 200 MB body from a loopback server into a file of the Downloads folder, as
// "Make Tone" does, against the curl command fetching the same URL into a file in the same run.
//
//   bench_download                           the benchmarks (ours, the command, and both interleaved)
//   bench_download --single-download=200     one download of that many MB in this process, for
//                                            whole-process figures at two sizes:
//       /usr/bin/time -v bench_download --single-download=50
//       /usr/bin/time -v bench_download --single-download=200
//
// The server runs in this process on threads of its own and makes the body as it sends it, so
// that it holds none of it in memory either.

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/OutputStream.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DownloadOperation.h"
#include "support/AgainstCommand.h"
#include "support/HTTPTestServer.h"
#include "support/RunProgram.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kDefaultSize = 200 * kMegabyte;
constexpr std::string_view kOutput = "/var/mobile/Downloads/bench.mp3";

// The server and the device root, made on first use.
fixtures::HTTPTestServer& server()
{
    static fixtures::HTTPTestServer instance;
    return instance;
}

std::string prepare(std::uint64_t size)
{
    static const fs::path root
        = fs::temp_directory_path() / fmt::format("corvchime-bench-download-{}", ::getpid());
    ns::DeviceRoot::setRoot(root);
    ns::DeviceRoot::createStandardFolders();
    const std::string path = fmt::format("/bench-{}.mp3", size);
    server().route(path, fixtures::HTTPResponse::generated(size, "audio/mpeg"));
    return server().URLForPath(path);
}

fs::path outputFile()
{
    return *ns::DeviceRoot::hostPath(kOutput);
}

void removeOutput()
{
    std::error_code ec;
    fs::remove(outputFile(), ec);
}

// The file is there with the whole body, and its first and last bytes are the served ones.
bool outputIsComplete(std::uint64_t size)
{
    std::error_code ec;
    if (fs::file_size(outputFile(), ec) != size || ec)
        return false;
    std::FILE* file = std::fopen(outputFile().c_str(), "rb");
    if (!file)
        return false;
    bool same = std::fgetc(file) == fixtures::HTTPTestServer::generatedByte(0);
    same = same && std::fseek(file, -1, SEEK_END) == 0
        && std::fgetc(file) == fixtures::HTTPTestServer::generatedByte(size - 1);
    std::fclose(file);
    return same;
}

// One download as the browser starts it: a request, a file stream that does not append, the
// completion pair and a progress block; the main loop runs until the completion.
bool downloadOnce(const std::string& url)
{
    auto operation = net::DownloadOperation::initWithRequest(
        net::URLRequest::requestWithURL(ns::URL::URLWithString(url)));
    operation->setOutputStream(ns::OutputStream::outputStreamToFileAtPath(kOutput, false));
    bool done = false;
    bool succeeded = false;
    std::int64_t reported = 0;
    operation->setCompletionBlockWithSuccessFailure(
        [&](const auto&, const auto&) {
            done = true;
            succeeded = true;
        },
        [&](const auto&, const ns::Error& error) {
            std::fprintf(stderr, "download failed: %s\n", error.description().c_str());
            done = true;
        });
    operation->setDownloadProgressBlock(
        [&](std::size_t, std::int64_t total, std::int64_t) { reported = total; });
    operation->start();
    ns::RunLoop::main().runUntil([&] { return done; }, 600.0);
    return succeeded && reported > 0;
}

bool downloadWithCommand(const std::string& url)
{
    return bench::runProgram({ "curl", "--silent", "--fail", "--output", outputFile().string(), url });
}

// Fetching the body into the file, our way or the command's.
void BM_Fetch(benchmark::State& state, bool (*fetch)(const std::string&))
{
    const std::string url = prepare(kDefaultSize);
    for (auto _ : state) {
        removeOutput();
        if (!fetch(url) || !outputIsComplete(kDefaultSize))
            return state.SkipWithError("the download failed");
    }
    removeOutput();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDefaultSize));
}

// Both in each iteration: each one's mean and the ratio ours / the command's.
void BM_DownloadAgainstCommand(benchmark::State& state)
{
    const std::string url = prepare(kDefaultSize);
    bench::compareWithCommand(
        state, "curl", [&] { return downloadOnce(url) && outputIsComplete(kDefaultSize); },
        [&] { return downloadWithCommand(url) && outputIsComplete(kDefaultSize); }, removeOutput);
    removeOutput();
}

BENCHMARK_CAPTURE(BM_Fetch, download_operation, downloadOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Fetch, curl_command, downloadWithCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadAgainstCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// --single-download=<MB>: one download, then exit (for /usr/bin/time -v).
int singleDownload(const char* megabytes)
{
    const std::uint64_t size = std::strtoull(megabytes, nullptr, 10) * kMegabyte;
    const std::string url = prepare(size);
    removeOutput();
    bool ok = false;
    const double seconds = bench::secondsOf([&] { return downloadOnce(url) && outputIsComplete(size); }, ok);
    removeOutput();
    std::printf("download of %llu MB: %s in %.3f s\n", static_cast<unsigned long long>(size / kMegabyte),
        ok ? "completed" : "FAILED", seconds);
    return ok ? 0 : 1;
}

void removeRoot()
{
    std::error_code ec;
    fs::remove_all(ns::DeviceRoot::root(), ec);
}

}

int main(int argc, char** argv)
{
    ns::RunLoop::attachToCurrentThread();
    constexpr std::string_view kSingle = "--single-download=";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(kSingle)) {
            const int status = singleDownload(argv[i] + kSingle.size());
            removeRoot();
            return status;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeRoot();
    return 0;
}
