#include "platform/media/AudioClockPacer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace av {

namespace {

// A long catch-up (a clock moved by minutes) is processed in pieces of this many frames.
constexpr std::int64_t kLargestPiece = 8192;

}

AudioClockPacer::AudioClockPacer(int sampleRate, Process process)
    : m_sampleRate(sampleRate)
    , m_process(std::move(process))
{
}

AudioClockPacer::~AudioClockPacer()
{
    if (m_timer)
        m_timer->invalidate();
}

void AudioClockPacer::start()
{
    if (m_running)
        return;
    m_running = true;
    m_origin = ns::Clock::now();
    m_framesSinceOrigin = 0;
    // The timer's action reaches the pacer, which invalidates the timer before it goes.
    m_timer = ns::Timer::timerWithTimeInterval(
        kTickSeconds, nullptr, [this](ns::Timer&) { catchUp(); }, {}, true);
    ns::RunLoop::main().addTimerForMode(m_timer, ns::RunLoopMode::Common);
}

void AudioClockPacer::stop()
{
    if (!m_running)
        return;
    catchUp();
    m_running = false;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void AudioClockPacer::catchUp()
{
    if (!m_running || m_processing)
        return;
    const double now = ns::Clock::now();
    if (now < m_origin) {
        // The clock was replaced by one that reads earlier: count from here.
        m_origin = now;
        m_framesSinceOrigin = 0;
    }
    const std::int64_t due = std::llround((now - m_origin) * m_sampleRate) - m_framesSinceOrigin;
    if (due <= 0)
        return;
    m_processing = true;
    for (std::int64_t left = due; left > 0;) {
        const std::int64_t piece = std::min(left, kLargestPiece);
        m_process(static_cast<std::size_t>(piece));
        left -= piece;
    }
    m_framesSinceOrigin += due;
    m_processing = false;
}

}
