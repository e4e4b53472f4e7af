#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/media/AudioRecorderEncoder.h"

namespace av {

class AudioInput;
class AudioRecorder;

// The keys of a recorder's settings dictionary.
inline constexpr const char* AVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* AVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* AVEncoderAudioQualityKey = "AVEncoderAudioQualityKey";
inline constexpr const char* AVEncoderBitRateKey = "AVEncoderBitRateKey";

// The one format the recorder writes: MPEG-4 AAC ('aac ').
inline constexpr std::int64_t kAudioFormatMPEG4AAC = 0x61616320;

// Encoder qualities (AVEncoderAudioQualityKey).
enum AudioQuality : int {
    AudioQualityMin = 0,
    AudioQualityLow = 0x20,
    AudioQualityMedium = 0x40,
    AudioQualityHigh = 0x60,
    AudioQualityMax = 0x7f,
};

// Told, on the main thread, when a recording has finished: after stop(), or by itself at the
// limit of recordForDuration(). `successfully` is false when the file could not be written.
class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecording(AudioRecorder& recorder, bool successfully) = 0;
};

// Records the configured audio input (AudioDevices) into an MPEG-4 audio file: AAC-LC at the
// settings' rate and channel count (44.1 kHz stereo unless told otherwise), without metadata
// items, encoded on a worker thread. A recording survives the process dying mid-way (see
// AudioRecorderEncoder). Main thread only; the input's frames may arrive on a thread of its own.
//
// prepareToRecord() creates the file whether or not an input is available (the file then holds
// no audio); record() is what fails without an input.
//
// Meters (with metering enabled): updateMeters() measures the frames captured since the
// previous updateMeters(); a recorder that captured nothing since (paused, stopped, or no input)
// reads -160 dB, silence.
class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    // None, with an error, for a URL that is not a file URL of the device, a folder that does
    // not exist, or settings the recorder cannot honour: a format other than AAC, a sample rate
    // that AAC does not know, other than 1 or 2 channels, a quality outside 0 to 127, a bit rate
    // outside 8 to 320 kb/s per channel, or a value that is not a number.
    static std::shared_ptr<AudioRecorder> initWithURL(const ns::URL& url, const ns::Dictionary& settings, ns::Error* error);
    ~AudioRecorder();

    const ns::URL& url() const { return m_url; }
    const ns::Dictionary& settings() const { return m_settings; }

    std::weak_ptr<AudioRecorderDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) { m_delegate = std::move(delegate); }

    // Creates the file (replacing one that is there) ready for recording.
    bool prepareToRecord();
    // Starts or resumes recording, preparing first if needed. False without an audio input.
    bool record();
    // Records at most `seconds` (from the start of this recording), then stops by itself.
    bool recordForDuration(double seconds);
    // Stops taking audio; record() resumes into the same file.
    void pause();
    // Ends the recording and the file; the delegate hears of it.
    void stop();
    // Removes the file of a recorder that is not recording.
    bool deleteRecording();

    bool isRecording() const { return m_recording; }
    // Seconds recorded so far into this recording; 0 once stopped.
    double currentTime();

    bool isMeteringEnabled() const { return m_meteringEnabled; }
    void setMeteringEnabled(bool enabled) { m_meteringEnabled = enabled; }
    void updateMeters();
    // dBFS, -160 to 0: the root mean square and the peak of channel `channel` (0-based) over the
    // window of the last updateMeters(); -160 for a channel that does not exist or with metering off.
    float averagePowerForChannel(int channel) const;
    float peakPowerForChannel(int channel) const;

protected:
    AudioRecorder(ns::URL url, ns::Dictionary settings, std::filesystem::path hostFile, AudioRecorderEncoder::Settings format);

private:
    void captured(const float* interleaved, std::size_t frames);
    // Stops the input and ends the file; reports to the delegate when asked.
    void finishRecording(bool tellDelegate);
    void reachedLimit(std::uint64_t session);

    ns::URL m_url;
    ns::Dictionary m_settings;
    std::filesystem::path m_hostFile;
    AudioRecorderEncoder::Settings m_format;
    std::weak_ptr<AudioRecorderDelegate> m_delegate;
    AudioRecorderEncoder m_encoder;
    std::shared_ptr<AudioInput> m_input;
    bool m_recording = false;
    bool m_meteringEnabled = false;
    std::vector<float> m_averagePower; // per channel, from the last updateMeters
    std::vector<float> m_peakPower;

    // The input's side, which may run on a thread of its own.
    struct Capture {
        std::int64_t frames = 0; // taken into this recording
        std::int64_t limit = -1; // frames, or -1 for none
        bool limitReported = false;
        std::uint64_t session = 0; // which recording the input feeds
        std::vector<double> sumOfSquares; // per channel, since the last updateMeters
        std::vector<float> peak;
        std::int64_t meteredFrames = 0;
    };
    mutable std::mutex m_captureLock;
    Capture m_capture; // guarded by m_captureLock
};

}
