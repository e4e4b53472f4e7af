#include "platform/media/AudioRecorder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioInput.h"

namespace av {

namespace {

constexpr float kSilence = -160.0f;
constexpr std::array<int, 12> kAACSampleRates { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000 };
constexpr std::int64_t kLowestBitRatePerChannel = 8000;
constexpr std::int64_t kHighestBitRatePerChannel = 320000;

ns::Error formatError(std::string description)
{
    return ns::Error::make(kOSStatusErrorDomain, kAudioFileUnsupportedDataFormatError, std::move(description));
}

// A number setting, or an error naming the key when it holds something else.
std::optional<double> numberSetting(const ns::Dictionary& settings, const char* key, std::optional<ns::Error>& error)
{
    auto it = settings.find(key);
    if (it == settings.end() || it->second.isNull())
        return std::nullopt;
    if (!it->second.isNumber()) {
        error = formatError(fmt::format("The recorder setting {} is not a number.", key));
        return std::nullopt;
    }
    return it->second.asDouble();
}

// The encoder's bit rate for a quality, in stereo: scaled by the channel count.
std::int64_t bitRateForQuality(int quality, int channels)
{
    const std::int64_t stereo = quality < AudioQualityLow ? 64000
        : quality < AudioQualityMedium                    ? 96000
        : quality < AudioQualityHigh                      ? 128000
        : quality < AudioQualityMax                       ? 160000
                                                          : 192000;
    return stereo * channels / 2;
}

std::optional<ns::Error> parseSettings(const ns::Dictionary& settings, AudioRecorderEncoder::Settings& format)
{
    std::optional<ns::Error> error;
    const auto formatID = numberSetting(settings, AVFormatIDKey, error);
    const auto sampleRate = numberSetting(settings, AVSampleRateKey, error);
    const auto channels = numberSetting(settings, AVNumberOfChannelsKey, error);
    const auto quality = numberSetting(settings, AVEncoderAudioQualityKey, error);
    const auto bitRate = numberSetting(settings, AVEncoderBitRateKey, error);
    if (error)
        return error;

    if (formatID && static_cast<std::int64_t>(*formatID) != kAudioFormatMPEG4AAC)
        return formatError(fmt::format("The recorder writes MPEG-4 AAC only, not format {:#x}.", static_cast<std::int64_t>(*formatID)));
    if (sampleRate) {
        const auto rate = std::find(kAACSampleRates.begin(), kAACSampleRates.end(), static_cast<int>(*sampleRate));
        if (rate == kAACSampleRates.end() || *rate != *sampleRate)
            return formatError(fmt::format("AAC cannot be recorded at {} Hz.", *sampleRate));
        format.sampleRate = *rate;
    }
    if (channels) {
        if (*channels != 1.0 && *channels != 2.0)
            return formatError(fmt::format("AAC cannot be recorded in {} channels.", *channels));
        format.channels = static_cast<int>(*channels);
    }
    if (quality && (*quality < static_cast<double>(AudioQualityMin) || *quality > static_cast<double>(AudioQualityMax)))
        return formatError(fmt::format("{} is not an encoder quality.", *quality));
    format.bitRate = bitRateForQuality(quality ? static_cast<int>(*quality) : AudioQualityHigh, format.channels);
    if (bitRate) {
        const auto rate = static_cast<std::int64_t>(*bitRate);
        if (rate < kLowestBitRatePerChannel * format.channels || rate > kHighestBitRatePerChannel * format.channels)
            return formatError(fmt::format("AAC cannot be recorded at {} bits per second.", rate));
        format.bitRate = rate;
    }
    return std::nullopt;
}

float decibels(double level)
{
    if (!(level > 0.0))
        return kSilence;
    return std::clamp(static_cast<float>(20.0 * std::log10(level)), kSilence, 0.0f);
}

}

std::shared_ptr<AudioRecorder> AudioRecorder::initWithURL(const ns::URL& url, const ns::Dictionary& settings, ns::Error* error)
{
    auto fail = [error](ns::Error failure) -> std::shared_ptr<AudioRecorder> {
        ns::logf("Audio recorder: {}", failure.localizedDescription());
        if (error)
            *error = std::move(failure);
        return nullptr;
    };
    AudioRecorderEncoder::Settings format;
    if (auto failure = parseSettings(settings, format))
        return fail(*failure);
    const std::string devicePath = url.path();
    const auto hostFile = url.isFileURL() ? ns::DeviceRoot::hostPath(devicePath) : std::nullopt;
    if (!hostFile || url.lastPathComponent().empty() || devicePath == "/")
        return fail(ns::Error::make(kOSStatusErrorDomain, kAudioFileFileNotFoundError, fmt::format("{} is not a file of the device.", url.absoluteString())));
    std::error_code ec;
    if (!std::filesystem::is_directory(hostFile->parent_path(), ec)) {
        const auto folder = devicePath.substr(0, devicePath.find_last_of('/'));
        return fail(ns::Error::make(kOSStatusErrorDomain, kAudioFileFileNotFoundError, fmt::format("The folder \u201c{}\u201d doesn\u2019t exist.", folder.empty() ? "/" : folder)));
    }
    return std::shared_ptr<AudioRecorder>(new AudioRecorder(url, settings, *hostFile, format));
}

AudioRecorder::AudioRecorder(ns::URL url, ns::Dictionary settings, std::filesystem::path hostFile, AudioRecorderEncoder::Settings format)
    : m_url(std::move(url))
    , m_settings(std::move(settings))
    , m_hostFile(std::move(hostFile))
    , m_format(format)
    , m_averagePower(format.channels, kSilence)
    , m_peakPower(format.channels, kSilence)
{
    m_capture.sumOfSquares.assign(format.channels, 0.0);
    m_capture.peak.assign(format.channels, 0.0f);
}

AudioRecorder::~AudioRecorder()
{
    finishRecording(false);
}

bool AudioRecorder::prepareToRecord()
{
    if (m_encoder.isOpen())
        return true;
    if (auto error = m_encoder.open(m_hostFile, m_format)) {
        ns::logf("Audio recorder: {}", error->localizedDescription());
        return false;
    }
    std::lock_guard guard(m_captureLock);
    m_capture.frames = 0;
    m_capture.limit = -1;
    m_capture.limitReported = false;
    return true;
}

bool AudioRecorder::record()
{
    if (m_recording)
        return true;
    if (!prepareToRecord())
        return false;
    if (!m_input) {
        ns::Error error;
        m_input = AudioDevices::openInput(
            { m_format.sampleRate, m_format.channels },
            [this](const float* interleaved, std::size_t frames) { captured(interleaved, frames); }, &error);
        if (!m_input) {
            ns::logf("Audio recorder: {}", error.localizedDescription());
            return false;
        }
    }
    m_input->start();
    m_recording = true;
    return true;
}

bool AudioRecorder::recordForDuration(double seconds)
{
    if (!(seconds > 0.0) || !record())
        return false;
    std::lock_guard guard(m_captureLock);
    m_capture.limit = std::llround(seconds * m_format.sampleRate);
    return true;
}

void AudioRecorder::pause()
{
    if (!m_recording)
        return;
    m_input->stop();
    m_recording = false;
}

void AudioRecorder::stop()
{
    finishRecording(true);
}

void AudioRecorder::finishRecording(bool tellDelegate)
{
    if (!m_encoder.isOpen())
        return;
    if (m_input) {
        m_input->stop();
        m_input.reset();
    }
    m_recording = false;
    {
        std::lock_guard guard(m_captureLock);
        ++m_capture.session;
        m_capture.frames = 0;
        m_capture.limit = -1;
    }
    const bool successfully = !m_encoder.finish();
    if (!tellDelegate)
        return;
    // The recorder stays alive until its delegate has heard.
    ns::dispatchAsyncMain([self = shared_from_this(), successfully] {
        if (auto delegate = self->m_delegate.lock())
            delegate->audioRecorderDidFinishRecording(*self, successfully);
    });
}

bool AudioRecorder::deleteRecording()
{
    if (m_recording)
        return false;
    finishRecording(false);
    std::error_code ec;
    return std::filesystem::remove(m_hostFile, ec) && !ec;
}

double AudioRecorder::currentTime()
{
    if (m_input)
        m_input->framesCaptured(); // an input in step with the clock catches up first
    std::lock_guard guard(m_captureLock);
    return static_cast<double>(m_capture.frames) / m_format.sampleRate;
}

void AudioRecorder::captured(const float* interleaved, std::size_t frames)
{
    std::size_t taken = frames;
    bool limitReached = false;
    std::uint64_t session = 0;
    {
        std::lock_guard guard(m_captureLock);
        Capture& capture = m_capture;
        if (capture.limit >= 0)
            taken = static_cast<std::size_t>(std::clamp<std::int64_t>(capture.limit - capture.frames, 0, static_cast<std::int64_t>(frames)));
        capture.frames += static_cast<std::int64_t>(taken);
        const std::size_t channels = capture.sumOfSquares.size();
        for (std::size_t n = 0; n < taken; ++n) {
            for (std::size_t c = 0; c < channels; ++c) {
                const float sample = interleaved[n * channels + c];
                capture.sumOfSquares[c] += static_cast<double>(sample) * sample;
                capture.peak[c] = std::max(capture.peak[c], std::fabs(sample));
            }
        }
        capture.meteredFrames += static_cast<std::int64_t>(taken);
        if (capture.limit >= 0 && capture.frames >= capture.limit && !capture.limitReported) {
            capture.limitReported = true;
            limitReached = true;
            session = capture.session;
        }
    }
    if (taken > 0)
        m_encoder.append(interleaved, taken);
    if (limitReached) {
        ns::dispatchAsyncMain([weak = weak_from_this(), session] {
            if (auto self = weak.lock())
                self->reachedLimit(session);
        });
    }
}

void AudioRecorder::reachedLimit(std::uint64_t session)
{
    {
        std::lock_guard guard(m_captureLock);
        if (session != m_capture.session)
            return; // that recording has been stopped already
    }
    finishRecording(true);
}

void AudioRecorder::updateMeters()
{
    if (m_input)
        m_input->framesCaptured(); // an input in step with the clock catches up first
    std::lock_guard guard(m_captureLock);
    Capture& capture = m_capture;
    for (std::size_t c = 0; c < capture.sumOfSquares.size(); ++c) {
        const bool measured = m_meteringEnabled && capture.meteredFrames > 0;
        m_averagePower[c] = measured ? decibels(std::sqrt(capture.sumOfSquares[c] / static_cast<double>(capture.meteredFrames))) : kSilence;
        m_peakPower[c] = measured ? decibels(capture.peak[c]) : kSilence;
        capture.sumOfSquares[c] = 0.0;
        capture.peak[c] = 0.0f;
    }
    capture.meteredFrames = 0;
}

float AudioRecorder::averagePowerForChannel(int channel) const
{
    if (channel < 0 || static_cast<std::size_t>(channel) >= m_averagePower.size())
        return kSilence;
    return m_averagePower[channel];
}

float AudioRecorder::peakPowerForChannel(int channel) const
{
    if (channel < 0 || static_cast<std::size_t>(channel) >= m_peakPower.size())
        return kSilence;
    return m_peakPower[channel];
}

}
