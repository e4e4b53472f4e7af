#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "platform/media/AudioExporter.h"
#include "platform/media/MutableAudioMixInputParameters.h"
#include "support/AudioComparison.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kStart = 0.5;
constexpr double kStretch = 5.0; // 216 frames: as many segments as threads, up to four
constexpr double kFadeIn = 0.8;
constexpr double kFadeOut = 0.9;

av::Time seconds(double value) { return av::Time::make(static_cast<std::int64_t>(value * 1e9), 1000000000); }

// Fades on the stretch as the editor lays them, in the source's timeline.
std::shared_ptr<const av::AudioMixInputParameters> fades()
{
    auto parameters = av::MutableAudioMixInputParameters::audioMixInputParameters();
    parameters->setVolumeAtTime(0.0f, av::Time::make(0, 1));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(0.0f, 1.0f,
        av::TimeRange::fromTimeToTime(seconds(kStart), seconds(kStart + kFadeIn)));
    parameters->setVolumeRampFromStartVolumeToEndVolumeTimeRange(1.0f, 0.0f,
        av::TimeRange::fromTimeToTime(seconds(kStart + kStretch - kFadeOut), seconds(kStart + kStretch)));
    return parameters;
}

class AudioExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::WAV;
        spec.waveform = fixtures::Waveform::Music;
        spec.duration = 6.0;
        ASSERT_TRUE(fixtures::makeTone(m_source, spec));
    }

    struct Exported {
        fixtures::DecodedAudio audio;
        std::vector<std::int64_t> seams;
    };

    // The faded stretch exported with `threads` encoders, decoded.
    Exported exportStretch(int threads)
    {
        av::AudioExportRequest request;
        request.audio.source = m_source;
        request.audio.tracks = { { 0, fades() } };
        request.audio.startSeconds = kStart;
        request.audio.durationSeconds = kStretch;
        request.output = m_folder.path() / fmt::format("out-{}.m4a", threads);
        request.threads = threads;
        std::atomic<bool> cancelled = false;
        const auto result = av::AudioExporter::run(request, cancelled);
        EXPECT_EQ(result.outcome, av::AudioExporter::Outcome::Completed) << (result.error ? result.error->description() : "");
        EXPECT_EQ(fixtures::declaredFrames(request.output, kRate), std::llround(kStretch * kRate)) << threads << " threads";
        return { fixtures::decodeAudioFile(request.output).value_or(fixtures::DecodedAudio {}), result.seams };
    }

    // The stretch of the source faded in double precision: what the export stands for.
    fixtures::DecodedAudio exactStretch() const
    {
        const auto source = fixtures::decodeAudioFile(m_source).value_or(fixtures::DecodedAudio {});
        auto stretch = fixtures::framesOf(source, std::llround(kStart * kRate), std::llround(kStretch * kRate));
        fixtures::applyFades(stretch, kFadeIn, kFadeOut);
        return stretch;
    }

    fixtures::TemporaryFolder m_folder;
    fs::path m_source = m_folder.path() / "music.wav";
};

TEST_F(AudioExporterTest, EncodesAtTheQualityOfOneEncoderWhateverTheThreads)
{
    const auto exact = exactStretch();
    const auto single = exportStretch(1);
    EXPECT_TRUE(single.seams.empty());
    const auto singleMatch = fixtures::align(exact, single.audio, 64);
    EXPECT_EQ(singleMatch.offset, 0);
    // The encoder's fast coder reaches 26.6 dB here, its two-loop coder 31.7 dB.
    EXPECT_GT(singleMatch.snr, 30.0);
    const auto singleFrames = fixtures::windowedSnr(exact, single.audio, 0, 1024);

    for (const auto& [threads, seams] : { std::pair { 2, 1u }, std::pair { 4, 3u } }) {
        SCOPED_TRACE(fmt::format("{} threads", threads));
        const auto parallel = exportStretch(threads);
        const auto match = fixtures::align(exact, parallel.audio, 64);
        EXPECT_EQ(match.offset, 0);
        EXPECT_NEAR(match.snr, singleMatch.snr, 0.3);
        // Frame by frame around each seam: an encoder joined cold, or at a frame whose overlap
        // does not cancel, shows as a dip of 7 dB or more; the frames of two encodings otherwise
        // differ by a dB or two.
        ASSERT_EQ(parallel.seams.size(), seams);
        const auto frames = fixtures::windowedSnr(exact, parallel.audio, 0, 1024);
        ASSERT_EQ(frames.size(), singleFrames.size());
        for (const auto seam : parallel.seams) {
            const auto last = std::min(static_cast<std::size_t>(seam + 4), frames.size());
            for (auto frame = static_cast<std::size_t>(seam - 4); frame < last; ++frame)
                EXPECT_GT(frames[frame], singleFrames[frame] - 3.0) << "in frame " << frame << " by the seam at " << seam;
        }
    }
}

// A stretch without an end runs to the source's end, which the encoders learn only when the
// samples stop coming: the last segment is the one being filled then.
TEST(AudioExporter, AStretchWithoutAnEndRunsToTheSourcesEnd)
{
    fixtures::TemporaryFolder folder;
    fixtures::ToneSpec spec;
    spec.format = fixtures::AudioFormat::WAV;
    spec.waveform = fixtures::Waveform::Music;
    spec.duration = 14.0; // segments of 256 frames without a length to share out: three
    ASSERT_TRUE(fixtures::makeTone(folder.path() / "music.wav", spec));
    av::AudioExportRequest request;
    request.audio.source = folder.path() / "music.wav";
    request.audio.startSeconds = kStart;
    request.output = folder.path() / "out.m4a";
    request.threads = 4;
    const std::atomic<bool> cancelled = false;
    const auto result = av::AudioExporter::run(request, cancelled);
    ASSERT_EQ(result.outcome, av::AudioExporter::Outcome::Completed) << (result.error ? result.error->description() : "");
    EXPECT_EQ(result.seams.size(), 2u);
    EXPECT_EQ(fixtures::declaredFrames(request.output, kRate), std::llround((spec.duration - kStart) * kRate));

    const auto source = fixtures::decodeAudioFile(request.audio.source);
    const auto exported = fixtures::decodeAudioFile(request.output);
    ASSERT_TRUE(source && exported);
    const auto exact = fixtures::framesOf(*source, std::llround(kStart * kRate), static_cast<std::int64_t>(source->frameCount()));
    const auto match = fixtures::align(exact, *exported, 64);
    EXPECT_EQ(match.offset, 0);
    EXPECT_GT(match.snr, 30.0);
}
}
