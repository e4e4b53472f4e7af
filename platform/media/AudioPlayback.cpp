#include "platform/media/AudioPlayback.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/media/AudioDevices.h"

namespace av {

namespace {

constexpr std::size_t kBufferFrames = 16384; // about 0.37 s ahead of the device
constexpr int kDecodeFrames = 2048;
// How long a patient device waits for the decoder before it lets a gap through: only a decoder
// that has stopped making progress takes this long.
constexpr double kPatienceSeconds = 10.0;

}

struct AudioPlayback::Shared {
    explicit Shared(AudioDeviceFormat f)
        : format(f)
        , buffer(f.samples(kBufferFrames))
    {
    }

    // Device thread: takes up to `frames` frames from the buffer.
    std::size_t render(float* out, std::size_t frames, bool patient)
    {
        std::unique_lock guard(lock);
        const double deadline = ns::Clock::realNow() + kPatienceSeconds;
        std::size_t delivered = 0;
        for (;;) {
            delivered += take(out + format.samples(delivered), frames - delivered);
            if (delivered == frames || finished || !patient)
                break;
            if (ns::Clock::realNow() >= deadline) {
                ns::log("Audio playback: the decoder is not keeping up; playing a gap");
                break;
            }
            changed.wait_for(guard, std::chrono::milliseconds(50));
        }
        // A patient device also learns at once whether the frames it took were the last ones,
        // so that the end is reported at the clock's moment of the last frame.
        while (patient && count == 0 && !finished && ns::Clock::realNow() < deadline)
            changed.wait_for(guard, std::chrono::milliseconds(50));
        if (finished && count == 0 && !drainReported) {
            drainReported = true;
            notifyDrained(generation, !failed);
        }
        guard.unlock();
        const float gain = volume.load();
        if (gain != 1.0f) {
            for (std::size_t i = 0, n = format.samples(delivered); i < n; ++i)
                out[i] *= gain;
        }
        return delivered;
    }

    // Under the lock.
    std::size_t take(float* out, std::size_t frames)
    {
        const std::size_t n = std::min(frames, count);
        const std::size_t capacity = buffer.size() / format.channels;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = format.samples((readFrame + i) % capacity);
            std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), format.channels, out + format.samples(i));
        }
        readFrame = (readFrame + n) % capacity;
        count -= n;
        if (n > 0)
            changed.notify_all();
        return n;
    }

    // Worker thread: adds interleaved frames, waiting for room. False when cancelled.
    bool put(const float* in, std::size_t frames, std::uint64_t forGeneration)
    {
        const std::size_t capacity = buffer.size() / format.channels;
        std::size_t done = 0;
        std::unique_lock guard(lock);
        while (done < frames) {
            changed.wait(guard, [&] { return generation != forGeneration || count < capacity; });
            if (generation != forGeneration)
                return false;
            const std::size_t n = std::min(frames - done, capacity - count);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t at = format.samples((readFrame + count + i) % capacity);
                std::copy_n(in + format.samples(done + i), format.channels, buffer.begin() + static_cast<std::ptrdiff_t>(at));
            }
            count += n;
            done += n;
            changed.notify_all();
        }
        return true;
    }

    // Worker thread: the stretch is complete, or cut short by a decoding failure.
    void finish(std::uint64_t forGeneration, bool ok)
    {
        std::lock_guard guard(lock);
        if (generation != forGeneration)
            return;
        finished = true;
        failed = !ok;
        changed.notify_all();
    }

    // Main thread, with the device stopped: empties the buffer for a new stretch and returns its
    // generation. A worker of an earlier generation gives up at once.
    std::uint64_t reset()
    {
        std::lock_guard guard(lock);
        ++generation;
        readFrame = 0;
        count = 0;
        finished = false;
        failed = false;
        drainReported = false;
        changed.notify_all();
        return generation;
    }

    const AudioDeviceFormat format;
    std::atomic<float> volume { 1.0f };
    // Set once, before the device starts: tells the main thread that a stretch played out.
    std::function<void(std::uint64_t generation, bool successfully)> notifyDrained;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<float> buffer; // guarded by lock: a ring of kBufferFrames frames
    std::size_t readFrame = 0; // guarded by lock
    std::size_t count = 0; // guarded by lock: frames in the ring
    bool finished = false; // guarded by lock: the worker has put the stretch's last frame
    bool failed = false; // guarded by lock: ... because decoding failed
    bool drainReported = false; // guarded by lock
    std::uint64_t generation = 0; // guarded by lock
};

std::shared_ptr<AudioPlayback> AudioPlayback::create(Source source, EndCallback onEnd)
{
    std::shared_ptr<AudioPlayback> playback(new AudioPlayback(std::move(source), std::move(onEnd)));
    std::weak_ptr<AudioPlayback> weak = playback;
    playback->m_shared->notifyDrained = [weak](std::uint64_t generation, bool successfully) {
        ns::dispatchAsyncMain([weak, generation, successfully] {
            if (auto self = weak.lock())
                self->drained(generation, successfully);
        });
    };
    auto shared = playback->m_shared;
    playback->m_output = AudioDevices::openOutput(shared->format,
        [shared](float* out, std::size_t frames, bool patient) { return shared->render(out, frames, patient); });
    playback->restartAt(0);
    return playback;
}

AudioPlayback::AudioPlayback(Source source, EndCallback onEnd)
    : m_source(std::move(source))
    , m_onEnd(std::move(onEnd))
    , m_shared(std::make_shared<Shared>(AudioDeviceFormat {}))
{
}

AudioPlayback::~AudioPlayback()
{
    if (m_output)
        m_output->stop();
    stopWorker();
}

void AudioPlayback::play()
{
    if (m_playing)
        return;
    m_playing = true;
    {
        // A stretch that played out before a pause reports its end again.
        std::lock_guard guard(m_shared->lock);
        if (m_shared->finished && m_shared->count == 0)
            m_shared->drainReported = false;
    }
    m_output->start();
}

void AudioPlayback::pause()
{
    if (!m_playing)
        return;
    m_output->stop();
    m_playing = false;
}

int AudioPlayback::sampleRate() const
{
    return m_shared->format.sampleRate;
}

std::int64_t AudioPlayback::currentFrame()
{
    return m_anchorFrame + (m_output->framesConsumed() - m_anchorConsumed);
}

double AudioPlayback::currentSeconds()
{
    return m_shared->format.seconds(currentFrame());
}

void AudioPlayback::seek(double seconds)
{
    const double frame = std::isfinite(seconds) ? std::max(0.0, seconds) * m_shared->format.sampleRate : 0.0;
    restartAt(std::llround(frame));
}

void AudioPlayback::setTracks(std::vector<AudioDecoderTrack> tracks)
{
    m_source.tracks = std::move(tracks);
    restartAt(currentFrame());
}

void AudioPlayback::setVolume(float volume)
{
    m_shared->volume.store(std::clamp(volume, 0.0f, 1.0f));
}

float AudioPlayback::volume() const
{
    return m_shared->volume.load();
}

void AudioPlayback::stopWorker()
{
    m_shared->reset(); // a new generation: the worker gives up
    if (m_worker.joinable())
        m_worker.join();
}

void AudioPlayback::restartAt(std::int64_t frame)
{
    const bool wasPlaying = m_playing;
    if (wasPlaying)
        m_output->stop();
    stopWorker();
    const std::uint64_t generation = m_shared->reset();
    m_anchorFrame = frame;
    m_anchorConsumed = m_output->framesConsumed();

    AudioDecoderRequest request;
    request.source = m_source.file;
    request.tracks = m_source.tracks;
    request.startSeconds = m_shared->format.seconds(frame);
    if (m_source.durationSeconds > 0.0) // else unknown: to the end of what decodes
        request.durationSeconds = std::max(0.0, m_source.durationSeconds - request.startSeconds);
    request.sampleRate = m_shared->format.sampleRate;
    request.channels = m_shared->format.channels;
    m_worker = std::thread([shared = m_shared, request = std::move(request), generation]() mutable {
        AudioDecoder decoder(std::move(request));
        if (auto error = decoder.open()) {
            ns::logf("Audio playback: {}", error->localizedDescription());
            shared->finish(generation, false);
            return;
        }
        const auto& format = shared->format;
        std::vector<std::vector<float>> planes(format.channels, std::vector<float>(kDecodeFrames));
        std::vector<float*> pointers;
        for (auto& plane : planes)
            pointers.push_back(plane.data());
        std::vector<float> interleaved(format.samples(kDecodeFrames));
        bool ok = true;
        for (;;) {
            int frames = 0;
            if (auto error = decoder.read(pointers.data(), kDecodeFrames, frames)) {
                ns::logf("Audio playback: {}", error->localizedDescription());
                ok = false;
                break;
            }
            if (frames == 0)
                break;
            for (int n = 0; n < frames; ++n) {
                for (int c = 0; c < format.channels; ++c)
                    interleaved[static_cast<std::size_t>(n * format.channels + c)] = planes[c][n];
            }
            if (!shared->put(interleaved.data(), static_cast<std::size_t>(frames), generation))
                return;
        }
        shared->finish(generation, ok);
    });
    if (wasPlaying)
        m_output->start();
}

void AudioPlayback::drained(std::uint64_t generation, bool successfully)
{
    {
        std::lock_guard guard(m_shared->lock);
        if (generation != m_shared->generation)
            return; // a stretch that a seek has replaced
    }
    if (!m_playing)
        return;
    m_output->stop();
    m_playing = false;
    if (m_onEnd) {
        auto keepAlive = shared_from_this();
        m_onEnd(successfully);
    }
}

}
