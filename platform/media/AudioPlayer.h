#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioPlayback.h"

namespace av {

class AudioOutput;
class AudioPlayer;

// Told on the main thread when a play has finished: at the end of the file (after its loops),
// or cut short because the file stopped decoding (successfully false). Not told on stop or pause.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) = 0;
};

// The platform's simple file player: one audio file, played through an output of the configured
// kind (AudioDevices), decoded on a worker thread. Times are in seconds. Main thread only.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // None, with an error in NSOSStatusErrorDomain carrying the audio file service's status,
    // when the file can't be opened as audio: missing, not audio, damaged, or without sound.
    static std::shared_ptr<AudioPlayer> initWithContentsOfURL(const ns::URL& url, ns::Error* error = nullptr);
    ~AudioPlayer();

    const ns::URL& url() const { return m_url; }

    std::weak_ptr<AudioPlayerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Opens the output and starts decoding ahead, so that play starts at once.
    bool prepareToPlay();
    bool play();
    // Stops where it is; play resumes from there.
    void pause();
    // Stops and lets go of the output and the decoding; the position stays.
    void stop();
    bool isPlaying() const;

    double duration() const { return m_duration; }
    double currentTime();
    void setCurrentTime(double seconds);

    // 0 to 1; the output's level.
    float volume() const { return m_volume; }
    void setVolume(float volume);

    // How many times the file plays again after the first: 0 by default, -1 without end.
    int numberOfLoops() const { return m_numberOfLoops; }
    void setNumberOfLoops(int loops) { m_numberOfLoops = loops; }

    // The device the player plays through while prepared (tests capture from a null output).
    std::shared_ptr<AudioOutput> audioOutput() const;

protected:
    AudioPlayer(ns::URL url, AudioPlayback::Source source, double duration);

private:
    void playedToEnd(bool successfully);

    ns::URL m_url;
    AudioPlayback::Source m_source;
    double m_duration;
    std::weak_ptr<AudioPlayerDelegate> m_delegate;
    std::shared_ptr<AudioPlayback> m_playback; // while prepared
    double m_position = 0.0; // while not prepared
    float m_volume = 1.0f;
    int m_numberOfLoops = 0;
    int m_loopsPlayed = 0;
};

}
