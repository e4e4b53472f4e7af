#include "support/AudioFixtures.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/foundation/Log.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MP4Boxes.h"

extern char** environ;

namespace fixtures {

namespace fs = std::filesystem;

namespace {

// A folder for this process's generated media, removed when the process ends.
class Cache {
public:
    static Cache& shared()
    {
        static Cache cache;
        return cache;
    }

    ~Cache()
    {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    fs::path folder() const { return m_folder; }
    std::recursive_mutex& lock() { return m_lock; }
    std::map<std::string, fs::path>& files() { return m_files; }

private:
    Cache()
        : m_folder(fs::temp_directory_path() / fmt::format("corvchime-fixtures-{}", ::getpid()))
    {
        fs::create_directories(m_folder);
    }

    fs::path m_folder;
    std::recursive_mutex m_lock; // generating a tone makes its pictures first
    std::map<std::string, fs::path> m_files; // guarded by m_lock
};

bool copyInto(const fs::path& source, const fs::path& destination)
{
    std::error_code error;
    if (destination.has_parent_path())
        fs::create_directories(destination.parent_path(), error);
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    return !error;
}

// The cached file for `key`, made by `make` on first use.
template<typename Make>
std::optional<fs::path> cached(const std::string& key, const std::string& extension, Make make)
{
    auto& cache = Cache::shared();
    std::lock_guard guard(cache.lock());
    auto it = cache.files().find(key);
    if (it != cache.files().end())
        return it->second;
    const fs::path path = cache.folder() / fmt::format("f{}{}", cache.files().size(), extension);
    if (!make(path))
        return std::nullopt;
    cache.files()[key] = path;
    return path;
}

std::optional<fs::path> pictureFile(int width, int height, std::uint32_t rgb)
{
    const std::string key = fmt::format("png {}x{} {:06x}", width, height, rgb);
    return cached(key, ".png", [&](const fs::path& path) {
        return runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                   fmt::format("color=c=0x{:06x}:s={}x{}", rgb, width, height), "-frames:v", "1", path.string() })
            == 0;
    });
}

// Stereo, a chord over pink noise, different on each side: steady enough that any worse stretch
// of an encoding stands out.
std::string musicFilter(const ToneSpec& spec)
{
    const auto source = [&](const std::string& filter) {
        return fmt::format("{}:r={}:d={}", filter, spec.sampleRate, spec.duration);
    };
    return fmt::format("{}[a];{}[b];{}[c];{}[p];{}[q];[a][b][p]amix=inputs=3:normalize=0[l];[c][q]amix=inputs=2:normalize=0[r];"
                       "[l][r]join=inputs=2:channel_layout=stereo[out0]",
        source("sine=f=220"), source("sine=f=277.18"), source("sine=f=329.63"), source("anoisesrc=c=pink:a=0.1:seed=3"),
        source("anoisesrc=c=pink:a=0.1:seed=5"));
}

std::string sourceFilter(const ToneSpec& spec)
{
    if (spec.waveform == Waveform::Music)
        return musicFilter(spec);
    if (spec.waveform == Waveform::Noise)
        return fmt::format("anoisesrc=d={}:c=white:r={}:a={}:seed=7", spec.duration, spec.sampleRate, spec.level);
    std::string expressions;
    for (int c = 0; c < spec.channels; ++c) {
        if (c)
            expressions += '|';
        if (spec.waveform == Waveform::SilenceThenNoise) {
            // Commas escaped for the filter graph.
            expressions += fmt::format("{}*if(lt(t\\,{})\\,0\\,2*random(0)-1)", spec.level, spec.duration / 2);
        } else {
            const double level = static_cast<std::size_t>(c) < spec.channelLevels.size() ? spec.channelLevels[c] : spec.level;
            expressions += fmt::format("{}*sin(2*PI*{}*t)", level, spec.frequency);
        }
    }
    return fmt::format("aevalsrc={}:s={}:d={}", expressions, spec.sampleRate, spec.duration);
}

bool generateTone(const fs::path& path, const ToneSpec& spec)
{
    constexpr std::uint32_t kPictureColors[] = { 0xff0000, 0x0000ff, 0x00ff00 };
    std::vector<std::string> args = { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", sourceFilter(spec) };
    const bool canHoldPictures = spec.format != AudioFormat::WAV;
    const int pictures = canHoldPictures ? std::clamp(spec.pictures, 0, 3) : 0;
    for (int i = 0; i < pictures; ++i) {
        auto picture = pictureFile(16 + 8 * i, 16, kPictureColors[i]);
        if (!picture)
            return false;
        args.insert(args.end(), { "-i", picture->string() });
    }
    args.insert(args.end(), { "-map", "0:a" });
    for (int i = 0; i < pictures; ++i)
        args.insert(args.end(), { "-map", fmt::format("{}", i + 1) });
    if (spec.waveform == Waveform::Noise || spec.waveform == Waveform::Music)
        args.insert(args.end(), { "-ac", fmt::format("{}", spec.channels) });

    switch (spec.format) {
    case AudioFormat::MP3CBR:
        args.insert(args.end(), { "-c:a", "libmp3lame", "-b:a", fmt::format("{}", spec.bitRate) });
        break;
    case AudioFormat::MP3VBRNoXing:
        args.insert(args.end(), { "-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0" });
        break;
    case AudioFormat::MP3VBR:
        args.insert(args.end(), { "-c:a", "libmp3lame", "-q:a", "4" });
        break;
    case AudioFormat::M4A:
        args.insert(args.end(), { "-c:a", "aac", "-b:a", fmt::format("{}", spec.bitRate) });
        break;
    case AudioFormat::WAV:
        args.insert(args.end(), { "-c:a", "pcm_s16le" });
        break;
    }
    if (pictures) {
        args.insert(args.end(), { "-c:v", "copy" });
        if (spec.format == AudioFormat::M4A)
            args.insert(args.end(), { "-disposition:v", "attached_pic" });
        for (int i = 0; i < pictures; ++i) {
            args.insert(args.end(), { fmt::format("-metadata:s:v:{}", i), i == 0 ? "comment=Cover (front)" : "comment=Cover (back)" });
            args.insert(args.end(), { fmt::format("-metadata:s:v:{}", i), fmt::format("title=Picture {}", i + 1) });
        }
    }
    if (spec.format == AudioFormat::MP3CBR || spec.format == AudioFormat::MP3VBRNoXing || spec.format == AudioFormat::MP3VBR)
        args.insert(args.end(), { "-id3v2_version", fmt::format("{}", spec.id3Version) });
    if (spec.title)
        args.insert(args.end(), { "-metadata", "title=" + *spec.title });
    if (spec.artist)
        args.insert(args.end(), { "-metadata", "artist=" + *spec.artist });
    if (spec.album)
        args.insert(args.end(), { "-metadata", "album=" + *spec.album });
    const char* muxer = spec.format == AudioFormat::M4A ? "ipod" : (spec.format == AudioFormat::WAV ? "wav" : "mp3");
    args.insert(args.end(), { "-f", muxer, path.string() });
    return runProgram(args) == 0;
}

std::string keyOf(const ToneSpec& s)
{
    return fmt::format("tone {} {} {} {} {} {} {} {} {} [{}] [{}] [{}] {} {}", int(s.format), s.duration, s.sampleRate, s.channels,
        int(s.waveform), s.frequency, s.level, fmt::join(s.channelLevels, ","), s.bitRate, s.title.value_or("\x01"),
        s.artist.value_or("\x01"), s.album.value_or("\x01"), s.pictures, s.id3Version);
}

}

std::string extensionOf(AudioFormat format)
{
    switch (format) {
    case AudioFormat::MP3CBR:
    case AudioFormat::MP3VBRNoXing:
    case AudioFormat::MP3VBR:
        return ".mp3";
    case AudioFormat::M4A:
        return ".m4a";
    case AudioFormat::WAV:
        return ".wav";
    }
    return "";
}

bool makeTone(const fs::path& hostPath, const ToneSpec& spec)
{
    auto file = cached(keyOf(spec), extensionOf(spec.format), [&](const fs::path& path) { return generateTone(path, spec); });
    return file && copyInto(*file, hostPath);
}

ns::Bytes solidColorPNG(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    auto file = pictureFile(width, height, (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue);
    return file ? readFile(*file) : ns::Bytes {};
}

bool makeTextFile(const fs::path& hostPath, const std::string& text)
{
    return writeFile(hostPath, ns::Bytes(text.begin(), text.end()));
}

bool makeZeroLengthFile(const fs::path& hostPath) { return writeFile(hostPath, {}); }

bool makeRandomFile(const fs::path& hostPath, std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    ns::Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return writeFile(hostPath, bytes);
}

bool makeTruncatedCopy(const fs::path& source, const fs::path& hostPath, std::size_t keepBytes)
{
    ns::Bytes bytes = readFile(source);
    if (bytes.size() < keepBytes)
        return false;
    bytes.resize(keepBytes);
    return writeFile(hostPath, bytes);
}

bool makeDamagedMoovCopy(const fs::path& source, const fs::path& hostPath)
{
    const auto top = av::mp4::readTopLevelBoxes(source);
    if (!top)
        return false;
    ns::Bytes bytes = readFile(source);
    for (const auto& box : top->boxes) {
        if (box.type != "moov")
            continue;
        // Junk over the movie header and the start of the first track, box sizes included.
        const std::size_t begin = static_cast<std::size_t>(box.payloadOffset());
        const std::size_t end = std::min<std::size_t>(begin + 160, static_cast<std::size_t>(box.offset + box.size));
        std::mt19937 random(3);
        for (std::size_t i = begin; i < end; ++i)
            bytes[i] = static_cast<std::uint8_t>(random() | 0x80);
        return writeFile(hostPath, bytes);
    }
    return false;
}

bool makeCopyWithLeadingTag(const fs::path& source, const fs::path& hostPath, const ns::Bytes& tag)
{
    const ns::Bytes bytes = readFile(source);
    const std::size_t existing = std::min(av::id3v2TagLength(bytes), bytes.size());
    ns::Bytes out = tag;
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(existing), bytes.end());
    return writeFile(hostPath, out);
}

ns::Bytes readFile(const fs::path& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return ns::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFile(const fs::path& hostPath, const ns::Bytes& bytes)
{
    std::error_code error;
    if (hostPath.has_parent_path())
        fs::create_directories(hostPath.parent_path(), error);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

int runProgram(const std::vector<std::string>& arguments)
{
    // Longer than any fixture takes on a loaded machine; a program still running then is stuck.
    constexpr auto kTimeLimit = std::chrono::minutes(3);
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program gets nothing to read (one that asks for input ends instead of waiting), says
    // nothing on standard output, and holds none of this process's other files open (a pipe
    // whose reader waits for every writer to close it); its messages go to standard error. Its
    // signals start blocked as none and handled by default, whatever this process does with them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            fmt::print(stderr, "{} did not finish in {} s and was killed\n", fmt::join(arguments, " "),
                std::chrono::seconds(kTimeLimit).count());
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<float> DecodedAudio::channel(int index) const
{
    std::vector<float> out;
    if (index < 0 || index >= channels)
        return out;
    out.reserve(frameCount());
    for (std::size_t i = static_cast<std::size_t>(index); i < samples.size(); i += static_cast<std::size_t>(channels))
        out.push_back(samples[i]);
    return out;
}

namespace {

template<typename Visit>
std::size_t visitWindow(const DecodedAudio& audio, double start, double length, int channel, Visit visit)
{
    if (!audio.channels || length <= 0)
        return 0;
    const auto first = static_cast<std::size_t>(std::max(0.0, std::round(start * audio.sampleRate)));
    const auto last = std::min(audio.frameCount(), static_cast<std::size_t>(std::max(0.0, std::round((start + length) * audio.sampleRate))));
    std::size_t count = 0;
    for (std::size_t frame = first; frame < last; ++frame) {
        for (int c = 0; c < audio.channels; ++c) {
            if (channel >= 0 && c != channel)
                continue;
            visit(audio.samples[frame * static_cast<std::size_t>(audio.channels) + static_cast<std::size_t>(c)]);
            ++count;
        }
    }
    return count;
}

}

double DecodedAudio::rms(double start, double length, int channel) const
{
    double sum = 0;
    const std::size_t count = visitWindow(*this, start, length, channel, [&](float s) { sum += double(s) * s; });
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

double DecodedAudio::peak(double start, double length, int channel) const
{
    double peak = 0;
    visitWindow(*this, start, length, channel, [&](float s) { peak = std::max(peak, double(std::fabs(s))); });
    return peak;
}

std::int64_t declaredFrames(const fs::path& hostPath, int sampleRate)
{
    auto input = av::ffmpeg::openInput(hostPath.string());
    if (!input)
        return -1;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return -1;
    const AVStream* stream = input->streams[index];
    return av_rescale_q(stream->duration, stream->time_base, AVRational { 1, sampleRate });
}

std::optional<DecodedAudio> decodeAudioFile(const fs::path& hostPath)
{
    using namespace av::ffmpeg;
    auto input = openInput(hostPath.string());
    if (!input)
        return std::nullopt;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return std::nullopt;
    CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return std::nullopt;

    DecodedAudio audio;
    audio.sampleRate = decoder->sample_rate;
    audio.channels = decoder->ch_layout.nb_channels;
    if (audio.sampleRate <= 0 || audio.channels <= 0)
        return std::nullopt;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, audio.channels);

    Resampler resampler;
    auto frame = makeFrame();
    auto packet = makePacket();
    auto convert = [&](AVFrame* decoded) -> bool {
        if (!resampler) {
            SwrContext* raw = nullptr;
            AVChannelLayout inLayout;
            if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&inLayout, decoded->ch_layout.nb_channels);
            else
                av_channel_layout_copy(&inLayout, &decoded->ch_layout);
            const int rc = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, audio.sampleRate, &inLayout,
                static_cast<AVSampleFormat>(decoded->format), decoded->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&inLayout);
            resampler.reset(raw);
            if (rc < 0 || swr_init(resampler.get()) < 0)
                return false;
        }
        const int capacity = swr_get_out_samples(resampler.get(), decoded ? decoded->nb_samples : 0);
        if (capacity <= 0)
            return true;
        const std::size_t offset = audio.samples.size();
        audio.samples.resize(offset + static_cast<std::size_t>(capacity) * static_cast<std::size_t>(audio.channels));
        auto* out = reinterpret_cast<std::uint8_t*>(audio.samples.data() + offset);
        const int produced = swr_convert(resampler.get(), &out, capacity,
            decoded ? const_cast<const std::uint8_t**>(decoded->extended_data) : nullptr, decoded ? decoded->nb_samples : 0);
        if (produced < 0)
            return false;
        audio.samples.resize(offset + static_cast<std::size_t>(produced) * static_cast<std::size_t>(audio.channels));
        return true;
    };
    auto drain = [&]() -> bool {
        while (true) {
            const int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            const bool ok = convert(frame.get());
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0) {
                av_packet_unref(packet.get());
                continue; // a damaged packet: skip it as a player would
            }
            if (!drain())
                return std::nullopt;
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    if (!drain())
        return std::nullopt;
    if (resampler && !convert(nullptr))
        return std::nullopt;
    av_channel_layout_uninit(&layout);
    return audio;
}

double decibels(double level) { return level > 0 ? 20.0 * std::log10(level) : -HUGE_VAL; }

}
