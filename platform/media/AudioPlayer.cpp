#include "platform/media/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/media/AudioDevices.h"
#include "platform/media/AudioFile.h"
#include "platform/media/URLAsset.h"

namespace av {

namespace {

std::string describeStatus(OSStatus status)
{
    switch (status) {
    case kAudioFileFileNotFoundError:
        return "The file doesn\u2019t exist.";
    case kAudioFileUnsupportedFileTypeError:
        return "The file isn\u2019t in an audio format.";
    case kAudioFileUnsupportedDataFormatError:
        return "The file holds no audio that can be played.";
    case kAudioFileInvalidFileError:
        return "The file is damaged.";
    case kAudioFilePermissionsError:
        return "The file can\u2019t be read.";
    default:
        return fmt::format("The operation couldn\u2019t be completed. (OSStatus error {}.)", status);
    }
}

}

std::shared_ptr<AudioPlayer> AudioPlayer::initWithContentsOfURL(const ns::URL& url, ns::Error* error)
{
    auto fail = [error](OSStatus status) -> std::shared_ptr<AudioPlayer> {
        if (error)
            *error = ns::Error::make(kOSStatusErrorDomain, status, describeStatus(status));
        return nullptr;
    };
    const auto opened = AudioFile::openURL(url, kAudioFileReadPermission);
    if (opened.status != kAudioFileNoError)
        return fail(opened.status);

    auto asset = URLAsset::URLAssetWithURL(url);
    AudioPlayback::Source source;
    for (const auto& track : asset->tracksWithMediaType(AVMediaTypeAudio))
        source.tracks.push_back({ track->streamIndex(), nullptr });
    const auto file = asset->hostPath();
    if (source.tracks.empty() || !file)
        return fail(kAudioFileUnsupportedDataFormatError);
    source.file = *file;
    const double duration = asset->duration().seconds();
    source.durationSeconds = duration;
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(url, std::move(source), duration));
}

AudioPlayer::AudioPlayer(ns::URL url, AudioPlayback::Source source, double duration)
    : m_url(std::move(url))
    , m_source(std::move(source))
    , m_duration(duration)
{
}

AudioPlayer::~AudioPlayer() = default;

bool AudioPlayer::prepareToPlay()
{
    if (m_playback)
        return true;
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    m_playback = AudioPlayback::create(m_source, [weak](bool successfully) {
        if (auto self = weak.lock())
            self->playedToEnd(successfully);
    });
    m_playback->setVolume(m_volume);
    m_playback->seek(m_position);
    return true;
}

bool AudioPlayer::play()
{
    if (!prepareToPlay())
        return false;
    m_playback->play();
    return true;
}

void AudioPlayer::pause()
{
    if (m_playback)
        m_playback->pause();
}

void AudioPlayer::stop()
{
    if (!m_playback)
        return;
    m_position = m_playback->currentSeconds();
    m_playback.reset();
    m_loopsPlayed = 0;
}

bool AudioPlayer::isPlaying() const
{
    return m_playback && m_playback->isPlaying();
}

double AudioPlayer::currentTime()
{
    return m_playback ? m_playback->currentSeconds() : m_position;
}

void AudioPlayer::setCurrentTime(double seconds)
{
    const double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, m_duration) : 0.0;
    if (m_playback)
        m_playback->seek(target);
    else
        m_position = target;
}

void AudioPlayer::setVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_playback)
        m_playback->setVolume(m_volume);
}

std::shared_ptr<AudioOutput> AudioPlayer::audioOutput() const
{
    return m_playback ? m_playback->output() : nullptr;
}

void AudioPlayer::playedToEnd(bool successfully)
{
    if (successfully && (m_numberOfLoops < 0 || m_loopsPlayed < m_numberOfLoops)) {
        ++m_loopsPlayed;
        m_playback->seek(0.0);
        m_playback->play();
        return;
    }
    // A finished player is back at the start, ready to play again.
    m_loopsPlayed = 0;
    m_playback->seek(0.0);
    if (auto delegate = m_delegate.lock())
        delegate->audioPlayerDidFinishPlaying(*this, successfully);
}

}
