#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/media/AudioDecoder.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using fixtures::AudioFormat;
using fixtures::ToneSpec;
using fixtures::Waveform;

// Every frame a decoder delivers, one vector per channel.
std::vector<std::vector<float>> decodeAll(av::AudioDecoderRequest request)
{
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(request.channels));
    av::AudioDecoder decoder(std::move(request));
    if (auto error = decoder.open()) {
        ADD_FAILURE() << error->description();
        return channels;
    }
    constexpr int kChunk = 4096;
    std::vector<std::vector<float>> chunk(channels.size(), std::vector<float>(kChunk));
    std::vector<float*> planes;
    for (auto& plane : chunk)
        planes.push_back(plane.data());
    for (;;) {
        int frames = 0;
        if (auto error = decoder.read(planes.data(), kChunk, frames)) {
            ADD_FAILURE() << error->description();
            break;
        }
        if (frames == 0)
            break;
        for (std::size_t c = 0; c < channels.size(); ++c)
            channels[c].insert(channels[c].end(), chunk[c].begin(), chunk[c].begin() + frames);
    }
    return channels;
}

double peakOf(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (const float s : samples)
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

class AudioDecoderTest : public ::testing::Test {
protected:
    fs::path tone(const std::string& name, const ToneSpec& spec)
    {
        const fs::path path = m_root / (name + fixtures::extensionOf(spec.format));
        EXPECT_TRUE(fixtures::makeTone(path, spec));
        return path;
    }

    fixtures::TemporaryFolder m_folder;
    const fs::path m_root = m_folder.path();
};

struct SeekCase {
    std::string name;
    AudioFormat format;
    int sampleRate;
    int channels;
    int bitRate;
    int pictures; // tags ahead of the audio move its first frame
    double start;
};

class DecoderSeek : public AudioDecoderTest, public ::testing::WithParamInterface<SeekCase> { };

// Noise: any stretch is unlike any other, so a stretch decoded after a seek must be, sample for
// sample, the same stretch of the whole file decoded from its beginning. Deep into a long file a
// seek that lands one frame off, or counts its timestamp from the wrong frame, shows at once.
TEST_P(DecoderSeek, DeliversTheSamplesOfTheWholeDecodeFromTheStart)
{
    const auto c = GetParam();
    ToneSpec spec;
    spec.format = c.format;
    spec.duration = 60.0;
    spec.sampleRate = c.sampleRate;
    spec.channels = c.channels;
    spec.waveform = Waveform::Noise;
    spec.level = 0.4;
    spec.bitRate = c.bitRate;
    spec.pictures = c.pictures;
    const fs::path source = tone(c.name, spec);

    // At the source's own rate and channels, so that nothing is resampled.
    av::AudioDecoderRequest whole { source, {}, 0.0, std::numeric_limits<double>::infinity(), c.sampleRate, c.channels };
    const auto reference = decodeAll(whole);
    av::AudioDecoderRequest stretch = whole;
    stretch.startSeconds = c.start;
    stretch.durationSeconds = 2.0;
    const auto decoded = decodeAll(stretch);

    const auto first = static_cast<std::size_t>(std::llround(c.start * c.sampleRate));
    const auto length = static_cast<std::size_t>(std::llround(2.0 * c.sampleRate));
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(c.channels));
    for (std::size_t channel = 0; channel < decoded.size(); ++channel) {
        ASSERT_EQ(decoded[channel].size(), length);
        ASSERT_GE(reference[channel].size(), first + length);
        double worst = 0.0;
        for (std::size_t n = 0; n < length; ++n)
            worst = std::max(worst, static_cast<double>(std::fabs(decoded[channel][n] - reference[channel][first + n])));
        EXPECT_LT(worst, 1e-4) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, DecoderSeek,
    ::testing::Values(SeekCase { "mp3_cbr_tagged", AudioFormat::MP3CBR, 44100, 2, 128000, 1, 47.3 },
        SeekCase { "mp3_cbr_48k_mono", AudioFormat::MP3CBR, 48000, 1, 192000, 0, 51.77 },
        SeekCase { "mp3_cbr_mpeg2", AudioFormat::MP3CBR, 22050, 1, 32000, 0, 33.3 }, // 576 samples a frame
        SeekCase { "mp3_vbr_without_header", AudioFormat::MP3VBRNoXing, 44100, 2, 0, 0, 41.1 },
        SeekCase { "wav", AudioFormat::WAV, 44100, 2, 0, 0, 29.99 }),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return info.param.name; });

// Two channels mixed down to one: the average of the sides, never past full scale.
TEST_F(AudioDecoderTest, StereoToMonoIsTheAverageOfTheSidesAndNeverClips)
{
    const struct {
        std::string name;
        double left;
        double right;
        double mono; // expected peak
    } cases[] = {
        { "equal", 0.5, 0.5, 0.5 }, // as loud as the source
        { "near_full_scale", 0.99, 0.99, 0.99 },
        { "one_side", 0.8, 0.0, 0.4 },
        { "unequal", 0.6, 0.2, 0.4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToneSpec spec;
        spec.format = AudioFormat::WAV;
        spec.duration = 1.0;
        spec.channelLevels = { c.left, c.right };
        const fs::path source = tone("downmix_" + c.name, spec);
        const auto mono = decodeAll({ source, {}, 0.0, std::numeric_limits<double>::infinity(), 44100, 1 });
        ASSERT_EQ(mono.size(), 1u);
        EXPECT_NEAR(peakOf(mono[0]), c.mono, 0.005);
        // Both sides as they are when nothing is mixed.
        const auto stereo = decodeAll({ source, {}, 0.0, std::numeric_limits<double>::infinity(), 44100, 2 });
        ASSERT_EQ(stereo.size(), 2u);
        EXPECT_NEAR(peakOf(stereo[0]), c.left, 0.005);
        EXPECT_NEAR(peakOf(stereo[1]), c.right, 0.005);
    }
}

}
