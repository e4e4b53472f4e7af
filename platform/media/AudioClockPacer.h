#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ns {
class Timer;
}

namespace av {

// Runs a stand-in audio device in step with ns::Clock. While it runs, the frames that fall due
// as the clock moves (clock time since start times the sample rate, to the nearest frame) are
// handed to `process`: from a repeating timer on the main run loop every 10 ms of clock time,
// in every run-loop mode, and whenever the device is asked how far it has got (catchUp). Under a
// manual clock RunLoop::runFor steps through the timer's fire dates, so the device plays or
// records in the same order of events as a real one, and after runFor(3.4) exactly 3.4 s of
// frames have passed through it. Main thread only.
class AudioClockPacer {
public:
    using Process = std::function<void(std::size_t frames)>;

    AudioClockPacer(int sampleRate, Process process);
    ~AudioClockPacer();
    AudioClockPacer(const AudioClockPacer&) = delete;
    AudioClockPacer& operator=(const AudioClockPacer&) = delete;

    void start();
    // Processes what has fallen due, then stops.
    void stop();
    bool isRunning() const { return m_running; }

    // Processes the frames that have fallen due since the last time.
    void catchUp();

    static constexpr double kTickSeconds = 0.01;

private:
    int m_sampleRate;
    Process m_process;
    bool m_running = false;
    bool m_processing = false; // a catch-up is under way (the process step may ask again)
    double m_origin = 0.0; // clock time of the start
    std::int64_t m_framesSinceOrigin = 0;
    std::shared_ptr<ns::Timer> m_timer; // valid while running
};

}
