/*
 * Records a file-backed microphone into an AAC .m4a through AudioRecorder and checks the file with
 * FFmpeg, with the fixture's decoder and with the read-side classes. The main-loop fixture moves
 * the clock by the amount given to runFor, so recorded lengths are exact. The input is a WAV of a
 * 440 Hz tone, and the recorder writes /var/mobile/Documents/MyAudioMemo.m4a under root(). The
 * tests cover recording, pause, timed recording, metering, rejected settings and paths, a missing
 * input hardware device, reading a file that is still being written, replacement and deletion, and
 * releasing the recorder while it records.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/URL.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/URLAsset.h"
#include "support/AudioFixtures.h"
#include "support/MainLoopFixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/media/FFmpeg.h"

namespace {

// One AAC frame of 1024 samples at 44100 Hz, about 23.2 ms, used as the tolerance on decoded
// length.
constexpr double kAACFrame = 1024.0 / 44100.0;

// Counts finish callbacks and keeps the last success flag and the recorder that reported.
struct RecordingDelegate : av::AudioRecorderDelegate {
    int finished = 0;
    bool successfully = false;
    av::AudioRecorder* recorder = nullptr;
    void audioRecorderDidFinishRecording(av::AudioRecorder& r, bool ok) override
    {
        ++finished;
        successfully = ok;
        recorder = &r;
    }
};

ns::Dictionary standardSettings()
{
    return {
        { av::AVFormatIDKey, ns::Value(av::kAudioFormatMPEG4AAC) },
        { av::AVSampleRateKey, ns::Value(44100.0f) },
        { av::AVNumberOfChannelsKey, ns::Value(2) },
    };
}

class AudioRecorderTest : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        std::filesystem::create_directories(root() / "var/mobile/Documents");
        // A peak of 0.5 gives the 0.3536 RMS checked throughout.
        useMicrophone(0.5);
    }

    // A file input playing a 440 Hz tone at the given peak level.
    void useMicrophone(double level)
    {
        fixtures::ToneSpec spec;
        spec.format = fixtures::AudioFormat::WAV;
        spec.duration = 1.0;
        spec.level = level;
        // The level in the file name gives each level its own WAV file when useMicrophone is
        // called again.
        const auto file = root() / fmt::format("mic-{}.wav", level);
        ASSERT_TRUE(fixtures::makeTone(file, spec));
        av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::File, file });
    }

    std::shared_ptr<av::AudioRecorder> makeRecorder(ns::Dictionary settings = standardSettings())
    {
        ns::Error error;
        auto recorder = av::AudioRecorder::initWithURL(url(), settings, &error);
        EXPECT_TRUE(recorder) << error.description();
        if (recorder)
            recorder->setDelegate(delegate);
        return recorder;
    }

    ns::URL url() const { return ns::URL::fileURLWithPath("/var/mobile/Documents/MyAudioMemo.m4a"); }
    std::filesystem::path hostFile() const { return root() / "var/mobile/Documents/MyAudioMemo.m4a"; }

    // The duration the container gives, in seconds.
    double containerDuration()
    {
        auto input = av::ffmpeg::openInput(hostFile().string());
        // Returns −1 when the file will not open or holds anything other than exactly one stream.
        if (!input || input->nb_streams != 1)
            return -1;
        const AVStream* stream = input->streams[0];
        EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_AAC);
        // An empty recording has no audio to carry a profile, so the profile is checked only when
        // the stream has a duration.
        if (stream->duration > 0) { // the profile shows in the audio itself
            EXPECT_EQ(stream->codecpar->profile, FF_PROFILE_AAC_LOW);
        }
        // No metadata items: the container's only entries are those of its file-type box.
        const AVDictionaryEntry* entry = nullptr;
        while ((entry = av_dict_get(input->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
            const std::string key = entry->key;
            EXPECT_TRUE(key == "major_brand" || key == "minor_version" || key == "compatible_brands") << key;
        }
        // Converts the stream's duration from its time base into seconds.
        return stream->duration * av_q2d(stream->time_base);
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(AudioRecorderTest, RecordsTheInputIntoAnAACFileOfTheRecordedLength)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->prepareToRecord());
    // prepareToRecord creates the file before any audio arrives.
    EXPECT_TRUE(std::filesystem::exists(hostFile()));
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(recorder->isRecording());
    runFor(2.0);
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 2.0);
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    // stop() resets currentTime to 0, unlike the player's stop, which keeps its position.
    EXPECT_EQ(recorder->currentTime(), 0.0);
    EXPECT_EQ(delegate->finished, 0); // told on a later pass of the main loop
    // runFor(0.0) runs one more pass of the main loop, which delivers the delegate callback.
    runFor(0.0);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_TRUE(delegate->successfully);
    EXPECT_EQ(delegate->recorder, recorder.get());

    EXPECT_NEAR(containerDuration(), 2.0, 1e-6);
    const auto decoded = fixtures::decodeAudioFile(hostFile());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sampleRate, 44100);
    EXPECT_EQ(decoded->channels, 2);
    // The decoded length may fall up to one frame short of, or run up to two frames past, the 2 s
    // recorded, since AAC works in 1024-sample frames.
    EXPECT_GE(decoded->duration(), 2.0 - kAACFrame);
    EXPECT_LE(decoded->duration(), 2.0 + 2 * kAACFrame);
    // The tone throughout: an RMS of 0.5 / sqrt(2) in every stretch, on both channels.
    for (double start : { 0.1, 0.9, 1.8 }) {
        EXPECT_NEAR(decoded->rms(start, 0.1, 0), 0.3536, 0.02) << start;
        EXPECT_NEAR(decoded->rms(start, 0.1, 1), 0.3536, 0.02) << start;
    }
}

TEST_F(AudioRecorderTest, TheRecordingReadsBackAsAToneFileWithoutMetadata)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->record());
    runFor(1.5);
    recorder->stop();

    auto asset = av::URLAsset::URLAssetWithURL(url());
    // The asset, the audio file and the player all read back the same 1.5 s, the audio file within
    // 0.03 s.
    EXPECT_DOUBLE_EQ(asset->duration().seconds(), 1.5);
    EXPECT_EQ(asset->tracksWithMediaType(av::AVMediaTypeAudio).size(), 1u);
    EXPECT_TRUE(asset->commonMetadata().empty());
    EXPECT_TRUE(asset->metadata().empty());

    const auto file = av::AudioFile::openURL(url(), av::kAudioFileReadPermission);
    ASSERT_EQ(file.status, av::kAudioFileNoError);
    EXPECT_NEAR(file.file->estimatedDuration().seconds, 1.5, 0.03);

    auto player = av::AudioPlayer::initWithContentsOfURL(url());
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 1.5);
}

TEST_F(AudioRecorderTest, PauseLeavesOutWhatTheInputGaveMeanwhile)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->record());
    runFor(1.0);
    recorder->pause();
    EXPECT_FALSE(recorder->isRecording());
    // The 5 s that pass while paused must not reach the file, so the result is 1.0 + 0.5 = 1.5 s.
    runFor(5.0);
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 1.0);
    ASSERT_TRUE(recorder->record());
    runFor(0.5);
    recorder->stop();
    EXPECT_NEAR(containerDuration(), 1.5, 1e-6);
}

TEST_F(AudioRecorderTest, RecordForDurationStopsByItselfAtTheLimit)
{
    auto recorder = makeRecorder();
    // The limit of 1.25 s falls inside the second runFor, so at 1.0 s the recorder is still going
    // and by 2.0 s it has stopped and told its delegate.
    ASSERT_TRUE(recorder->recordForDuration(1.25));
    runFor(1.0);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(delegate->finished, 0);
    runFor(1.0);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_TRUE(delegate->successfully);
    // A stop after the recorder stopped by itself must not produce a second callback.
    recorder->stop(); // already stopped: nothing more
    runFor(0.0);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_NEAR(containerDuration(), 1.25, 1e-6);
}

TEST_F(AudioRecorderTest, MetersFollowTheInputLevel)
{
    const struct {
        double level;
        // The peak is 20 log10(level), so 0.5 gives −6.02 dBFS and 0.5 / √2 gives −9.03.
        float average; // dBFS of a sine's RMS: 20 log10(level / sqrt 2)
        float peak;
    } cases[] = {
        { 0.5, -9.03f, -6.02f },
        { 0.05, -29.03f, -26.02f },
        { 0.9, -3.92f, -0.92f },
    };
    for (const auto& c : cases) {
        // Each level gets a new input and a new recorder, so meters from one case cannot carry
        // over.
        useMicrophone(c.level);
        auto recorder = makeRecorder();
        recorder->setMeteringEnabled(true);
        recorder->updateMeters();
        // −160 dB is the floor reported when nothing has been captured.
        EXPECT_EQ(recorder->averagePowerForChannel(0), -160.0f); // nothing captured yet
        ASSERT_TRUE(recorder->record());
        for (int tick = 0; tick < 4; ++tick) {
            runFor(0.05);
            recorder->updateMeters();
            for (int channel : { 0, 1 }) {
                EXPECT_NEAR(recorder->averagePowerForChannel(channel), c.average, 0.3) << c.level << " tick " << tick;
                EXPECT_NEAR(recorder->peakPowerForChannel(channel), c.peak, 0.3) << c.level << " tick " << tick;
            }
        }
        // A stereo recording has no channel 2, so it reads the floor.
        EXPECT_EQ(recorder->averagePowerForChannel(2), -160.0f);
        recorder->stop();
        recorder->updateMeters(); // a stopped recorder hears silence
        EXPECT_EQ(recorder->averagePowerForChannel(0), -160.0f);
        EXPECT_EQ(recorder->peakPowerForChannel(0), -160.0f);
    }
}

TEST_F(AudioRecorderTest, MetersStaySilentWithMeteringOff)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->record());
    runFor(0.1);
    recorder->updateMeters();
    EXPECT_EQ(recorder->averagePowerForChannel(0), -160.0f);
    EXPECT_EQ(recorder->peakPowerForChannel(1), -160.0f);
}

TEST_F(AudioRecorderTest, RejectsSettingsItCannotHonour)
{
    const struct {
        const char* key;
        ns::Value value;
    } cases[] = {
        { av::AVFormatIDKey, ns::Value(0x6c70636d) }, // 'lpcm'
        { av::AVFormatIDKey, ns::Value("aac ") },
        { av::AVSampleRateKey, ns::Value(12345.0) },
        { av::AVSampleRateKey, ns::Value(44100.5) },
        { av::AVNumberOfChannelsKey, ns::Value(3) },
        { av::AVNumberOfChannelsKey, ns::Value(0) },
        { av::AVEncoderAudioQualityKey, ns::Value(200) },
        { av::AVEncoderBitRateKey, ns::Value(1000) },
        { av::AVEncoderBitRateKey, ns::Value(5000000) },
    };
    for (const auto& c : cases) {
        auto settings = standardSettings();
        settings[c.key] = c.value;
        ns::Error error;
        EXPECT_FALSE(av::AudioRecorder::initWithURL(url(), settings, &error)) << c.key << " " << ns::describe(c.value);
        // Every rejected setting gives the same error code, whichever key caused it.
        EXPECT_EQ(error.code, 0x666d743f) << c.key;
        EXPECT_FALSE(error.localizedDescription().empty());
    }
    // A rejected recorder leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(hostFile()));

    // What it can honour: other AAC rates, mono, a quality, a bit rate, keys it does not know.
    auto settings = standardSettings();
    settings[av::AVSampleRateKey] = ns::Value(22050.0);
    settings[av::AVNumberOfChannelsKey] = ns::Value(1);
    settings[av::AVEncoderAudioQualityKey] = ns::Value(av::AudioQualityMax);
    settings[av::AVEncoderBitRateKey] = ns::Value(64000);
    // A key the recorder does not handle is accepted and ignored.
    settings["AVLinearPCMBitDepthKey"] = ns::Value(16);
    auto recorder = makeRecorder(settings);
    ASSERT_TRUE(recorder && recorder->record());
    runFor(0.5);
    recorder->stop();
    const auto decoded = fixtures::decodeAudioFile(hostFile());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sampleRate, 22050);
    EXPECT_EQ(decoded->channels, 1);
    EXPECT_NEAR(containerDuration(), 0.5, 1e-6);
}

TEST_F(AudioRecorderTest, RejectsAPlaceItCannotWrite)
{
    // A folder that does not exist, a non-file URL and the root itself are all refused with the
    // same code.
    for (const char* text : { "file:///var/mobile/Nowhere/memo.m4a", "http://example.com/memo.m4a", "file:///" }) {
        auto target = ns::URL::URLWithString(text);
        ASSERT_TRUE(target);
        ns::Error error;
        EXPECT_FALSE(av::AudioRecorder::initWithURL(*target, standardSettings(), &error)) << text;
        EXPECT_EQ(error.code, -43) << text;
    }
    ns::Error error;
    av::AudioRecorder::initWithURL(*ns::URL::URLWithString("file:///var/mobile/Nowhere/memo.m4a"), standardSettings(), &error);
    // The message names the missing folder in curly quotes.
    EXPECT_EQ(error.localizedDescription(), "The folder \u201c/var/mobile/Nowhere\u201d doesn\u2019t exist.");
}

TEST_F(AudioRecorderTest, WithoutAnInputPrepareMakesTheFileButRecordFails)
{
    av::AudioDevices::configure({ av::AudioDevices::Output::Null, av::AudioDevices::Input::None, {} });
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->prepareToRecord());
    EXPECT_TRUE(std::filesystem::exists(hostFile()));
    // With no input, record() fails and logs the reason, yet the prepared file remains.
    EXPECT_FALSE(recorder->record());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(logs().contains("Audio input hardware not available."));
    recorder->stop();
    // stop() still tells the delegate, so every prepared recorder reports a finish.
    runFor(0.0);
    EXPECT_EQ(delegate->finished, 1);
    // An empty recording is still a well-formed file, with an audio track that holds nothing.
    EXPECT_NEAR(containerDuration(), 0.0, 1e-6);
    const auto decoded = fixtures::decodeAudioFile(hostFile());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->frameCount(), 0u);
}

TEST_F(AudioRecorderTest, ARecordingInProgressIsReadableFromTheFile)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->record());
    runFor(3.0);
    // The file as a process that died now would leave it: the fragments written so far play.
    double readable = 0;
    // runUntil polls until at least 2 s decodes from the unfinished file, which shows that
    // fragments written so far are readable before stop().
    ASSERT_TRUE(runUntil([&] {
        const auto decoded = fixtures::decodeAudioFile(hostFile());
        readable = decoded ? decoded->duration() : 0.0;
        return readable >= 2.0;
    })) << "readable: "
        << readable << " s";
    const auto decoded = fixtures::decodeAudioFile(hostFile());
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(decoded->rms(0.5, 1.0), 0.3536, 0.02);
    recorder->stop();
    EXPECT_NEAR(containerDuration(), 3.0, 1e-6);
}

TEST_F(AudioRecorderTest, ANewRecordingReplacesTheFileAndDeleteRemovesIt)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->record());
    runFor(2.0);
    recorder->stop();
    // Recording again after stop() starts over, so the file ends up holding only the new 0.5 s.
    ASSERT_TRUE(recorder->record());
    runFor(0.5);
    // deleteRecording refuses while recording and succeeds once the recorder has stopped.
    EXPECT_FALSE(recorder->deleteRecording()); // not while recording
    recorder->stop();
    EXPECT_NEAR(containerDuration(), 0.5, 1e-6);
    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(hostFile()));
}

TEST_F(AudioRecorderTest, ARecorderReleasedMidRecordingLeavesAFinishedFile)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->record());
    runFor(1.0);
    // Dropping the last reference mid-recording finishes the file with the 1.0 s recorded, without
    // telling the delegate.
    recorder.reset();
    runFor(0.0);
    EXPECT_EQ(delegate->finished, 0);
    EXPECT_NEAR(containerDuration(), 1.0, 1e-6);
}

}
