#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Log.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/MP4Boxes.h"
#include "platform/media/MediaError.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MutableAudioMix.h"
#include "platform/media/MutableAudioMixInputParameters.h"
#include "platform/media/MutableMetadataItem.h"
#include "platform/media/URLAsset.h"
#include "support/AudioFixtures.h"
#include "support/DeviceRootFixture.h"

namespace {

namespace fs = std::filesystem;
using av::AssetExportSession;
using av::AssetExportSessionStatus;
using av::Time;
using av::TimeRange;
using fixtures::AudioFormat;
using fixtures::ToneSpec;
using fixtures::Waveform;

constexpr int kRate = 44100;

Time nanoseconds(double seconds) { return Time::make(static_cast<std::int64_t>(seconds * 1e9), 1000000000); }

TimeRange stretch(double start, double duration) { return TimeRange::make(nanoseconds(start), nanoseconds(duration)); }

std::shared_ptr<av::MutableMetadataItem> item(std::string_view keySpace, std::string_view key, ns::Value value)
{
    auto metadata = av::MutableMetadataItem::metadataItem();
    metadata->setKeySpace(std::string(keySpace));
    metadata->setKey(std::string(key));
    metadata->setValue(std::move(value));
    return metadata;
}

// What an export ended with, seen from its completion handler.
struct Outcome {
    AssetExportSessionStatus status = AssetExportSessionStatus::Unknown;
    std::optional<ns::Error> error;
    std::thread::id thread;
    float progress = 0.0f;
};

class AssetExportSessionTest : public DeviceRootFixture {
protected:
    void SetUp() override
    {
        DeviceRootFixture::SetUp();
        ns::DeviceRoot::createStandardFolders();
    }

    std::shared_ptr<av::URLAsset> tone(const std::string& devicePath, const ToneSpec& spec)
    {
        EXPECT_TRUE(fixtures::makeTone(host(devicePath), spec));
        return av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(devicePath));
    }

    // An Apple M4A session writing the stretch to `devicePath`.
    static std::shared_ptr<AssetExportSession> m4aSession(
        const std::shared_ptr<av::URLAsset>& asset, const std::string& devicePath, const TimeRange& range)
    {
        auto session = AssetExportSession::exportSessionWithAssetPresetName(asset, av::AVAssetExportPresetAppleM4A);
        if (!session)
            return nullptr;
        session->setOutputFileType(std::string(av::AVFileTypeAppleM4A));
        session->setOutputURL(ns::URL::fileURLWithPath(devicePath));
        session->setTimeRange(range);
        return session;
    }

    // Runs the export and waits for its completion handler (a watchdog, not a measurement).
    static Outcome run(const std::shared_ptr<AssetExportSession>& session)
    {
        std::promise<Outcome> promise;
        auto future = promise.get_future();
        session->exportAsynchronouslyWithCompletionHandler([&promise, raw = session.get()] {
            promise.set_value({ raw->status(), raw->error(), std::this_thread::get_id(), raw->progress() });
        });
        if (future.wait_for(std::chrono::minutes(3)) != std::future_status::ready) {
            ADD_FAILURE() << "the export never completed";
            std::abort();
        }
        return future.get();
    }

    fixtures::DecodedAudio decode(const std::string& devicePath) const
    {
        auto audio = fixtures::decodeAudioFile(host(devicePath));
        EXPECT_TRUE(audio) << devicePath;
        return audio.value_or(fixtures::DecodedAudio {});
    }

    // The length that the file's container declares for its audio, in samples at 44.1 kHz.
    std::int64_t declaredSamples(const std::string& devicePath) const { return fixtures::declaredFrames(host(devicePath), kRate); }
};

// The offset (in samples, within ±`search`) at which `part` best matches `whole` around
// `expected`, over `length` samples of channel 0.
std::int64_t bestMatch(const std::vector<float>& whole, const std::vector<float>& part, std::int64_t expected, int length, int search)
{
    std::int64_t best = 0;
    double bestError = INFINITY;
    for (int offset = -search; offset <= search; ++offset) {
        const std::int64_t base = expected + offset;
        if (base < 0 || base + length > static_cast<std::int64_t>(whole.size()) || length > static_cast<int>(part.size()))
            continue;
        double error = 0.0;
        for (int i = 0; i < length; ++i) {
            const double d = part[i] - whole[base + i];
            error += d * d;
        }
        if (error < bestError) {
            bestError = error;
            best = offset;
        }
    }
    return best;
}

struct StretchCase {
    AudioFormat format;
    double start;
    double duration;
};

class ExportedStretch : public AssetExportSessionTest, public ::testing::WithParamInterface<StretchCase> { };

// A noise source: every stretch of it is unlike any other, so the output's first samples show
// exactly where in the source it starts.
TEST_P(ExportedStretch, HoldsExactlyTheRequestedSamples)
{
    const auto c = GetParam();
    ToneSpec spec;
    spec.format = c.format;
    spec.duration = 12.0;
    spec.waveform = Waveform::Noise;
    spec.level = 0.4;
    spec.bitRate = 192000;
    const std::string source = "/var/mobile/Documents/noise" + fixtures::extensionOf(c.format);
    auto asset = tone(source, spec);
    auto session = m4aSession(asset, "/tmp/out.m4a", stretch(c.start, c.duration));
    ASSERT_TRUE(session);

    const auto outcome = run(session);
    ASSERT_EQ(outcome.status, AssetExportSessionStatus::Completed) << (outcome.error ? outcome.error->description() : "");
    EXPECT_FALSE(outcome.error);

    const auto requested = std::llround(c.duration * kRate);
    EXPECT_EQ(declaredSamples("/tmp/out.m4a"), requested);
    const auto output = decode("/tmp/out.m4a");
    EXPECT_EQ(output.sampleRate, kRate);
    EXPECT_EQ(output.channels, 2);
    // FFmpeg's decoder gives whole AAC frames: the end of the last one past the declared length.
    EXPECT_GE(static_cast<std::int64_t>(output.frameCount()), requested);
    EXPECT_LT(static_cast<std::int64_t>(output.frameCount()), requested + 1024);
    EXPECT_NEAR(av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/out.m4a"))->duration().seconds(), c.duration, 0.001);

    const auto original = decode(source).channel(0);
    const auto exported = output.channel(0);
    const auto expected = std::llround(c.start * kRate);
    for (const int from : { 0, 1500, static_cast<int>(requested) - 3000 }) {
        const std::vector<float> part(exported.begin() + from, exported.end());
        EXPECT_EQ(bestMatch(original, part, expected + from, 2048, 1500), 0) << "at output sample " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ExportedStretch,
    ::testing::Values(StretchCase { AudioFormat::WAV, 3.25, 2.5 }, StretchCase { AudioFormat::MP3CBR, 7.123, 3.3333 },
        StretchCase { AudioFormat::MP3CBR, 0.01, 2.0 }, // inside the decoder's pre-roll: decoded from the beginning
        StretchCase { AudioFormat::M4A, 5.5, 1.75 }, StretchCase { AudioFormat::M4A, 0.0, 2.02 }),
    [](const ::testing::TestParamInfo<StretchCase>& info) {
        return fmt::format("{}_from_{}ms", fixtures::extensionOf(info.param.format).substr(1), std::llround(info.param.start * 1000));
    });

// The ramps an editor puts on a stretch [1, 11) s: silent before it, up over 1.6 s, down over 1.8 s.
std::shared_ptr<av::AudioMix> fadeMix(const std::shared_ptr<av::AssetTrack>& track)
{
    auto parameters = av::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(track);
    parameters->setVolumeAtTime(0.0f, Time::make(0, 1));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f, TimeRange::fromTimeToTime(nanoseconds(1.0), nanoseconds(2.6)));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(1.0f, 0.0f, TimeRange::fromTimeToTime(nanoseconds(9.2), nanoseconds(11.0)));
    auto mix = av::MutableAudioMix::audioMix();
    mix->setInputParameters({ parameters });
    return mix;
}

TEST_F(AssetExportSessionTest, FadesFollowTheMixInTheSourceTimeline)
{
    ToneSpec spec;
    spec.duration = 14.0;
    spec.level = 0.5;
    spec.bitRate = 192000;
    auto asset = tone("/var/mobile/Documents/sine.mp3", spec);
    auto session = m4aSession(asset, "/tmp/faded.m4a", stretch(1.0, 10.0));
    ASSERT_TRUE(session);
    session->setAudioMix(fadeMix(asset->tracksWithMediaType(av::AVMediaTypeAudio).at(0)));
    ASSERT_EQ(run(session).status, AssetExportSessionStatus::Completed);

    const auto output = decode("/tmp/faded.m4a");
    // Levels as shares of the output's own level between the ramps, which is the source's.
    const double full = output.rms(4.0, 2.0);
    ASSERT_NEAR(full / decode("/var/mobile/Documents/sine.mp3").rms(5.0, 2.0), 1.0, 0.1);
    const struct {
        double start; // output seconds
        double length;
        double level; // share of the full level
        double tolerance;
    } windows[] = {
        { 0.0, 0.02, 0.0, 0.01 }, // the first 20 ms rise to 1.25 %
        { 0.78, 0.04, 0.5, 0.04 }, // half way up the fade-in
        { 2.0, 1.0, 1.0, 0.03 }, // between the ramps
        { 7.5, 1.0, 1.0, 0.03 },
        { 9.1, 0.04, 0.5, 0.04 }, // half way down the fade-out
        { 9.98, 0.02, 0.0, 0.01 }, // the last 20 ms
    };
    for (const auto& w : windows)
        EXPECT_NEAR(output.rms(w.start, w.length) / full, w.level, w.tolerance) << "at " << w.start << " s";
}

TEST_F(AssetExportSessionTest, WritesTitleArtistAndLengthThatTheAssetReadsBack)
{
    ToneSpec spec;
    spec.format = AudioFormat::M4A;
    spec.duration = 3.0;
    auto asset = tone("/var/mobile/Documents/song.m4a", spec);
    auto session = m4aSession(asset, "/tmp/tagged.m4a", stretch(0.5, 2.0));
    ASSERT_TRUE(session);
    session->setMetadata({ item(av::AVMetadataKeySpaceCommon, av::AVMetadataCommonKeyTitle, "Ünïcode Title"),
        item(av::AVMetadataKeySpaceCommon, av::AVMetadataCommonKeyArtist, "N/A"),
        item(av::AVMetadataKeySpaceID3, av::AVMetadataID3MetadataKeyLength, 2000.0f) });
    ASSERT_EQ(run(session).status, AssetExportSessionStatus::Completed);

    auto exported = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/tagged.m4a"));
    std::map<std::string, std::string> common;
    for (const auto& metadata : exported->commonMetadata())
        common[metadata->commonKey().value_or("")] = metadata->stringValue().value_or("");
    EXPECT_EQ(common["title"], "Ünïcode Title");
    EXPECT_EQ(common["artist"], "N/A");

    const auto lengths = av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(
        exported->metadata(), std::string(av::AVMetadataID3MetadataKeyLength), av::AVMetadataKeySpaceID3);
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_EQ(lengths[0]->numberValue().value_or(ns::Value()).asDouble(), 2000.0);
    // The tag after the file's boxes leaves the audio as it was.
    EXPECT_EQ(declaredSamples("/tmp/tagged.m4a"), 2 * kRate);
}

// The length frame holds the length of the audio written, whatever the item said; a source that
// ends before the stretch's end (by more than the rounding of a duration) fails the export.
TEST_F(AssetExportSessionTest, ASourceEndingBeforeTheStretchFailsAndTheLengthFrameHoldsWhatWasWritten)
{
    ToneSpec wav;
    wav.format = AudioFormat::WAV;
    wav.duration = 2.0;
    auto whole = tone("/var/mobile/Documents/two.wav", wav);
    // 20 kB of an MP3 whose Info header counts 75 s: about a second of audio.
    ToneSpec mp3;
    mp3.duration = 75.0;
    ASSERT_TRUE(fixtures::makeTone(host("/var/mobile/Documents/whole.mp3"), mp3));
    ASSERT_TRUE(fixtures::makeTruncatedCopy(host("/var/mobile/Documents/whole.mp3"), host("/var/mobile/Documents/cut.mp3"), 20000));
    auto cut = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/var/mobile/Documents/cut.mp3"));

    struct Case {
        const char* name;
        std::shared_ptr<av::URLAsset> source;
        TimeRange range;
        float givenLength;
        std::optional<double> writtenLength; // none: the export fails
    };
    const Case cases[] = {
        { "whole stretch", whole, stretch(0.5, 1.0), 12345.0f, 1000.0 },
        { "ends within a tenth of a second", whole, stretch(1.0, 1.05), 1050.0f, 1000.0 },
        { "ends half a second early", whole, stretch(1.0, 1.5), 1500.0f, std::nullopt },
        { "cut short", cut, stretch(0.0, 13.875), 13875.0f, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(host("/tmp/length.m4a"));
        auto session = m4aSession(c.source, "/tmp/length.m4a", c.range);
        ASSERT_TRUE(session);
        session->setMetadata({ item(av::AVMetadataKeySpaceID3, av::AVMetadataID3MetadataKeyLength, c.givenLength) });
        const auto outcome = run(session);
        if (!c.writtenLength) {
            EXPECT_EQ(outcome.status, AssetExportSessionStatus::Failed);
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, av::MediaErrorExportFailed) << outcome.error->description();
            EXPECT_FALSE(fs::exists(host("/tmp/length.m4a")));
            continue;
        }
        ASSERT_EQ(outcome.status, AssetExportSessionStatus::Completed);
        auto exported = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/tmp/length.m4a"));
        const auto lengths = av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(
            exported->metadata(), std::string(av::AVMetadataID3MetadataKeyLength), av::AVMetadataKeySpaceID3);
        ASSERT_EQ(lengths.size(), 1u);
        EXPECT_EQ(lengths[0]->numberValue().value_or(ns::Value()).asDouble(), *c.writtenLength);
        EXPECT_NEAR(exported->duration().seconds() * 1000.0, *c.writtenLength, 0.5);
    }
}

// The amplitude of one frequency in a window of channel 0 (a single-bin Fourier transform).
double amplitudeAt(const fixtures::DecodedAudio& audio, double frequency, double start, double length)
{
    const auto samples = audio.channel(0);
    const auto first = static_cast<std::size_t>(start * audio.sampleRate);
    const auto count = static_cast<std::size_t>(length * audio.sampleRate);
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
        const double phase = 2.0 * M_PI * frequency * static_cast<double>(i) / audio.sampleRate;
        re += samples[first + i] * std::cos(phase);
        im += samples[first + i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(count);
}

TEST_F(AssetExportSessionTest, MixesEveryAudioTrackAtItsOwnVolume)
{
    // Two tracks: a quiet tone at 440 Hz and a loud one at 1000 Hz.
    const fs::path path = host("/var/mobile/Documents/two.mov");
    ASSERT_EQ(fixtures::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "aevalsrc=0.2*sin(2*PI*440*t):s=44100:d=4", "-f", "lavfi", "-i", "aevalsrc=0.6*sin(2*PI*1000*t):s=44100:d=4",
                  "-map", "0:a", "-map", "1:a", "-c:a", "pcm_s16le", path.string() }),
        0);
    auto asset = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath("/var/mobile/Documents/two.mov"));
    const auto tracks = asset->tracksWithMediaType(av::AVMediaTypeAudio);
    ASSERT_EQ(tracks.size(), 2u);

    // The quiet track only up to 2 s of the source, the loud one only from then on.
    auto quiet = av::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(tracks[0]);
    quiet->setVolumeAtTime(0.0f, nanoseconds(2.0));
    auto loud = av::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(tracks[1]);
    loud->setVolumeAtTime(0.0f, Time::zero());
    loud->setVolumeAtTime(1.0f, nanoseconds(2.0));
    auto mix = av::MutableAudioMix::audioMix();
    mix->setInputParameters({ loud, quiet });

    auto session = m4aSession(asset, "/tmp/mixed.m4a", stretch(1.0, 2.0));
    ASSERT_TRUE(session);
    session->setAudioMix(mix);
    ASSERT_EQ(run(session).status, AssetExportSessionStatus::Completed);
    auto plain = m4aSession(asset, "/tmp/plain.m4a", stretch(1.0, 2.0));
    ASSERT_EQ(run(plain).status, AssetExportSessionStatus::Completed);

    const auto mixed = decode("/tmp/mixed.m4a");
    const auto unmixed = decode("/tmp/plain.m4a");
    const struct {
        const fixtures::DecodedAudio& audio;
        double start; // output seconds
        double quiet; // amplitude at 440 Hz
        double loud; // amplitude at 1000 Hz
    } windows[] = {
        { mixed, 0.2, 0.2, 0.0 },
        { mixed, 1.2, 0.0, 0.6 },
        { unmixed, 0.2, 0.2, 0.6 }, // without a mix both play throughout
        { unmixed, 1.2, 0.2, 0.6 },
    };
    // The encoder may lose up to about 1 dB on loud pure tones: 15 % is allowed.
    for (const auto& w : windows) {
        EXPECT_NEAR(amplitudeAt(w.audio, 440.0, w.start, 0.5), w.quiet, 0.15 * w.quiet + 0.005) << &w.audio << " at " << w.start;
        EXPECT_NEAR(amplitudeAt(w.audio, 1000.0, w.start, 0.5), w.loud, 0.15 * w.loud + 0.005) << &w.audio << " at " << w.start;
    }
}

TEST_F(AssetExportSessionTest, MonoAndOtherRatesBecomeStereoAt44100)
{
    // Silence, then noise from 2 s on, at 48 kHz in one channel.
    ToneSpec spec;
    spec.format = AudioFormat::WAV;
    spec.duration = 4.0;
    spec.sampleRate = 48000;
    spec.channels = 1;
    spec.waveform = Waveform::SilenceThenNoise;
    spec.level = 0.5;
    auto asset = tone("/var/mobile/Documents/step.wav", spec);
    auto session = m4aSession(asset, "/tmp/step.m4a", stretch(1.5, 1.0));
    ASSERT_TRUE(session);
    ASSERT_EQ(run(session).status, AssetExportSessionStatus::Completed);

    const auto output = decode("/tmp/step.m4a");
    ASSERT_EQ(output.channels, 2);
    ASSERT_EQ(output.sampleRate, kRate);
    const double level = decode("/var/mobile/Documents/step.wav").rms(2.1, 0.3);
    // The step: where the 64 samples around a sample hold half the noise's energy. The encoder's
    // noise spreads over the short window ahead of it, with peaks but far less energy.
    const auto left = output.channel(0);
    std::size_t onset = 32;
    while (onset + 32 < left.size()) {
        double energy = 0.0;
        for (std::size_t i = onset - 32; i < onset + 32; ++i)
            energy += left[i] * left[i];
        if (energy / 64 > 0.5 * level * level)
            break;
        ++onset;
    }
    EXPECT_NEAR(static_cast<double>(onset), 0.5 * kRate, 0.001 * kRate); // within a millisecond
    // Both sides at the source's level (not 3 dB down), but for the encoder's cut of the highest
    // frequencies of the white noise.
    EXPECT_NEAR(output.rms(0.6, 0.3, 0) / level, 0.95, 0.08);
    EXPECT_NEAR(output.rms(0.6, 0.3, 1) / level, 0.95, 0.08);
}

TEST_F(AssetExportSessionTest, CompletionRunsOnTheWorkerAfterTheStatusIsSet)
{
    ToneSpec spec;
    spec.duration = 2.0;
    auto asset = tone("/var/mobile/Documents/short.mp3", spec);
    auto session = m4aSession(asset, "/tmp/short.m4a", stretch(0.0, 1.0));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->status(), AssetExportSessionStatus::Unknown);
    const auto outcome = run(session);
    EXPECT_EQ(outcome.status, AssetExportSessionStatus::Completed);
    EXPECT_NE(outcome.thread, std::this_thread::get_id());
    EXPECT_FLOAT_EQ(outcome.progress, 1.0f);
    EXPECT_TRUE(fs::exists(host("/tmp/short.m4a")));

    // A session exports once.
    ns::LogCapture logs;
    bool calledAgain = false;
    session->exportAsynchronouslyWithCompletionHandler([&] { calledAgain = true; });
    EXPECT_TRUE(logs.contains("exports once"));
    EXPECT_FALSE(calledAgain);
}

TEST_F(AssetExportSessionTest, NoSessionForAnUnknownPresetOrAnAssetWithoutAudio)
{
    ToneSpec spec;
    auto audio = tone("/var/mobile/Documents/tone.mp3", spec);
    EXPECT_FALSE(AssetExportSession::exportSessionWithAssetPresetName(audio, "AVAssetExportPresetNonsense"));
    EXPECT_EQ(AssetExportSession::exportPresetsCompatibleWithAsset(audio).size(), 5u);

    ASSERT_TRUE(fixtures::makeTextFile(host("/var/mobile/Documents/notes.mp3"), "not audio at all"));
    ASSERT_EQ(fixtures::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=32x32:d=1",
                  "-c:v", "mpeg4", host("/var/mobile/Documents/silent.mp4").string() }),
        0);
    for (const std::string path : { "/var/mobile/Documents/notes.mp3", "/var/mobile/Documents/silent.mp4", "/var/mobile/Documents/none.mp3" }) {
        auto asset = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(path));
        EXPECT_FALSE(AssetExportSession::exportSessionWithAssetPresetName(asset, av::AVAssetExportPresetAppleM4A)) << path;
        EXPECT_TRUE(AssetExportSession::exportPresetsCompatibleWithAsset(asset).empty()) << path;
    }
    EXPECT_FALSE(AssetExportSession::exportSessionWithAssetPresetName(nullptr, av::AVAssetExportPresetAppleM4A));
}

TEST_F(AssetExportSessionTest, FailsWithAnErrorAndLeavesExistingFilesAlone)
{
    ToneSpec spec;
    spec.duration = 2.0;
    auto asset = tone("/var/mobile/Documents/tone.mp3", spec);
    ASSERT_TRUE(fixtures::makeTextFile(host("/tmp/taken.m4a"), "already here"));

    struct Case {
        const char* name;
        std::function<void(AssetExportSession&)> configure;
        long code;
    };
    const Case cases[] = {
        { "output exists", [](AssetExportSession& s) { s.setOutputURL(ns::URL::fileURLWithPath("/tmp/taken.m4a")); },
            av::MediaErrorFileAlreadyExists },
        { "no output URL", [](AssetExportSession& s) { s.setOutputURL(std::nullopt); }, av::MediaErrorExportFailed },
        { "file type of another preset",
            [](AssetExportSession& s) { s.setOutputFileType(std::string(av::AVFileTypeQuickTimeMovie)); }, av::MediaErrorExportFailed },
        { "no file type", [](AssetExportSession& s) { s.setOutputFileType(std::nullopt); }, av::MediaErrorExportFailed },
        { "range past the end", [](AssetExportSession& s) { s.setTimeRange(stretch(5.0, 1.0)); }, av::MediaErrorExportFailed },
        { "invalid range", [](AssetExportSession& s) { s.setTimeRange(TimeRange::invalid()); }, av::MediaErrorExportFailed },
    };
    for (const auto& c : cases) {
        auto session = m4aSession(asset, "/tmp/fresh.m4a", stretch(0.5, 1.0));
        ASSERT_TRUE(session);
        c.configure(*session);
        const auto outcome = run(session);
        EXPECT_EQ(outcome.status, AssetExportSessionStatus::Failed) << c.name;
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->domain, av::kMediaErrorDomain) << c.name;
        EXPECT_EQ(outcome.error->code, c.code) << c.name << ": " << outcome.error->description();
        EXPECT_FALSE(fs::exists(host("/tmp/fresh.m4a"))) << c.name;
    }
    EXPECT_EQ(fixtures::readFile(host("/tmp/taken.m4a")), ns::Bytes({ 'a', 'l', 'r', 'e', 'a', 'd', 'y', ' ', 'h', 'e', 'r', 'e' }));
}

TEST_F(AssetExportSessionTest, FailsWhenTheSourceIsGoneOrDamaged)
{
    ToneSpec spec;
    spec.duration = 2.0;
    auto gone = tone("/var/mobile/Documents/gone.mp3", spec);
    auto goneSession = m4aSession(gone, "/tmp/gone.m4a", stretch(0.0, 1.0));
    ASSERT_TRUE(goneSession);
    fs::remove(host("/var/mobile/Documents/gone.mp3"));

    const auto goneOutcome = run(goneSession);
    EXPECT_EQ(goneOutcome.status, AssetExportSessionStatus::Failed);
    ASSERT_TRUE(goneOutcome.error);
    EXPECT_EQ(goneOutcome.error->code, av::MediaErrorFileFormatNotRecognized);
    EXPECT_FALSE(fs::exists(host("/tmp/gone.m4a")));

    // The file now holds something else than the audio the asset found.
    auto replaced = tone("/var/mobile/Documents/replaced.mp3", spec);
    auto replacedSession = m4aSession(replaced, "/tmp/replaced.m4a", stretch(0.0, 1.0));
    ASSERT_TRUE(replacedSession);
    ASSERT_TRUE(fixtures::makeRandomFile(host("/var/mobile/Documents/replaced.mp3"), 4096));
    const auto replacedOutcome = run(replacedSession);
    EXPECT_EQ(replacedOutcome.status, AssetExportSessionStatus::Failed);
    EXPECT_TRUE(replacedOutcome.error);
    EXPECT_FALSE(fs::exists(host("/tmp/replaced.m4a")));
}

TEST_F(AssetExportSessionTest, CancelStopsTheExportAndRemovesTheFile)
{
    ToneSpec spec;
    spec.duration = 240.0;
    spec.waveform = Waveform::Noise;
    auto asset = tone("/var/mobile/Documents/long.mp3", spec);

    // Cancelled before it starts.
    auto early = m4aSession(asset, "/tmp/early.m4a", stretch(0.0, 240.0));
    early->cancelExport();
    EXPECT_EQ(run(early).status, AssetExportSessionStatus::Cancelled);
    EXPECT_FALSE(fs::exists(host("/tmp/early.m4a")));

    // Cancelled once it has made progress.
    auto session = m4aSession(asset, "/tmp/long.m4a", stretch(0.0, 240.0));
    std::promise<Outcome> promise;
    auto future = promise.get_future();
    session->exportAsynchronouslyWithCompletionHandler(
        [&promise, raw = session.get()] { promise.set_value({ raw->status(), raw->error(), std::this_thread::get_id(), raw->progress() }); });
    while (session->progress() == 0.0f && future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) { }
    session->cancelExport();
    ASSERT_EQ(future.wait_for(std::chrono::minutes(3)), std::future_status::ready);
    const auto outcome = future.get();
    EXPECT_EQ(outcome.status, AssetExportSessionStatus::Cancelled);
    EXPECT_FALSE(outcome.error);
    EXPECT_LT(outcome.progress, 1.0f);
    EXPECT_FALSE(fs::exists(host("/tmp/long.m4a")));
}

TEST_F(AssetExportSessionTest, PresetsOfferTheirFileTypes)
{
    ToneSpec spec;
    spec.duration = 3.0;
    auto mp3 = tone("/var/mobile/Documents/tone.mp3", spec);
    spec.format = AudioFormat::M4A;
    auto m4a = tone("/var/mobile/Documents/tone.m4a", spec);
    const std::vector<std::string> movies { std::string(av::AVFileTypeQuickTimeMovie), std::string(av::AVFileTypeMPEG4) };
    const std::vector<std::string> all { std::string(av::AVFileTypeAppleM4A), std::string(av::AVFileTypeQuickTimeMovie),
        std::string(av::AVFileTypeMPEG4) };

    EXPECT_EQ(AssetExportSession::exportSessionWithAssetPresetName(mp3, av::AVAssetExportPresetAppleM4A)->supportedFileTypes(),
        std::vector<std::string> { std::string(av::AVFileTypeAppleM4A) });
    EXPECT_EQ(AssetExportSession::exportSessionWithAssetPresetName(mp3, av::AVAssetExportPresetMediumQuality)->supportedFileTypes(), movies);
    // A copy of MP3 audio fits a movie, not an M4A file; AAC fits all three.
    EXPECT_EQ(AssetExportSession::exportSessionWithAssetPresetName(mp3, av::AVAssetExportPresetPassthrough)->supportedFileTypes(), movies);
    EXPECT_EQ(AssetExportSession::exportSessionWithAssetPresetName(m4a, av::AVAssetExportPresetPassthrough)->supportedFileTypes(), all);
}

struct PresetCase {
    std::string_view preset;
    std::string_view fileType;
    int channels;
};

class PresetExport : public AssetExportSessionTest, public ::testing::WithParamInterface<PresetCase> { };

TEST_P(PresetExport, WritesTheStretchInTheChosenContainer)
{
    const auto c = GetParam();
    ToneSpec spec;
    spec.format = AudioFormat::M4A;
    spec.duration = 4.0;
    spec.level = 0.5;
    auto asset = tone("/var/mobile/Documents/tone.m4a", spec);
    auto session = AssetExportSession::exportSessionWithAssetPresetName(asset, c.preset);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->presetName(), c.preset);
    session->setOutputFileType(std::string(c.fileType));
    session->setOutputURL(ns::URL::fileURLWithPath("/tmp/out.mov"));
    session->setTimeRange(stretch(1.0, 2.0));
    session->setShouldOptimizeForNetworkUse(true);
    const auto outcome = run(session);
    ASSERT_EQ(outcome.status, AssetExportSessionStatus::Completed) << (outcome.error ? outcome.error->description() : "");

    const auto output = decode("/tmp/out.mov");
    EXPECT_EQ(output.channels, c.channels);
    EXPECT_NEAR(output.duration(), 2.0, 0.05); // a copy keeps whole packets
    if (c.channels == 2)
        EXPECT_NEAR(output.rms(0.5, 1.0, 0), 0.5 / std::sqrt(2.0), 0.03);
    else
        EXPECT_GT(output.rms(0.5, 1.0, 0), 0.3);
    // Optimised for the network: the movie box ahead of the media data.
    const auto boxes = av::mp4::readTopLevelBoxes(host("/tmp/out.mov"));
    ASSERT_TRUE(boxes);
    std::vector<std::string> order;
    for (const auto& box : boxes->boxes) {
        if (box.type == "moov" || box.type == "mdat")
            order.push_back(box.type);
    }
    EXPECT_EQ(order, (std::vector<std::string> { "moov", "mdat" }));
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetExport,
    ::testing::Values(PresetCase { av::AVAssetExportPresetMediumQuality, av::AVFileTypeQuickTimeMovie, 2 },
        PresetCase { av::AVAssetExportPresetLowQuality, av::AVFileTypeMPEG4, 1 },
        PresetCase { av::AVAssetExportPresetHighestQuality, av::AVFileTypeQuickTimeMovie, 2 },
        PresetCase { av::AVAssetExportPresetPassthrough, av::AVFileTypeAppleM4A, 2 }),
    [](const ::testing::TestParamInfo<PresetCase>& info) {
        return std::string(info.param.preset.substr(std::string_view("AVAssetExportPreset").size()));
    });

}
