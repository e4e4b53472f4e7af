/*
 * Takes a player item from loading to playback. Attaching the item to a player starts one
 * asynchronous load: a worker inspects the asset into a Loaded record, and the record is handed to
 * the main thread. There, finishLoading either fails the item or builds an AudioPlayback, applies
 * any seek or play request made earlier, and announces duration and then status. Until the
 * playback exists, m_pendingSeek and m_playing hold what callers asked for; after that, calls go
 * straight to the playback. Worker and playback callbacks reach the item only through weak
 * references, so an item released in the meantime simply drops them.
 */
#include "platform/media/PlayerItem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioPlayback.h"
#include "platform/media/MediaError.h"
#include "platform/media/Player.h"
#include "platform/media/URLAsset.h"

namespace av {

// What the loading worker found out about the asset.
struct PlayerItem::Loaded {
    // Set when loading fails; finishLoading then reads no other field.
    std::optional<ns::Error> error;
    Time duration = Time::indefinite();
    std::filesystem::path file;
    std::vector<std::pair<std::int32_t, int>> audioTracks; // track ID, stream index
};

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithURL(const ns::URL& url)
{
    return playerItemWithAsset(URLAsset::URLAssetWithURL(url));
}

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<URLAsset> asset)
{
    // A null asset gives a null item, since startLoading dereferences the asset.
    if (!asset)
        return nullptr;
    // Built with new because the constructor is protected and make_shared cannot reach it.
    return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

PlayerItem::PlayerItem(std::shared_ptr<URLAsset> asset)
    : m_asset(std::move(asset))
{
}

PlayerItem::~PlayerItem() = default;

void PlayerItem::attachToPlayer(const std::shared_ptr<Player>& player)
{
    m_player = player;
    // Loading starts only once; an item moved to another player keeps the first load and its
    // result.
    if (!m_loadingStarted)
        startLoading();
}

void PlayerItem::detachFromPlayer()
{
    // Pauses before dropping the player, so the playback stops when the item leaves it.
    setPlaying(false);
    m_player.reset();
}

void PlayerItem::setPlaying(bool playing)
{
    // Recorded even without a playback, so finishLoading can start playing once the item is ready.
    m_playing = playing;
    if (!m_playback)
        return;
    if (playing)
        m_playback->play();
    else
        m_playback->pause();
}

void PlayerItem::startLoading()
{
    m_loadingStarted = true;
    // The loading callbacks hold only this weak reference; if the item is released before loading
    // ends, the result is discarded.
    std::weak_ptr<ns::Object> weak = weak_from_this();
    auto asset = m_asset;
    asset->loadValuesAsynchronouslyForKeys({ "tracks", "duration", "playable" }, [weak, asset] {
        // inspect runs on the loading worker, and its result then crosses to the main thread.
        auto loaded = std::make_shared<Loaded>(inspect(*asset));
        ns::dispatchAsyncMain([weak, loaded] {
            if (auto self = std::static_pointer_cast<PlayerItem>(weak.lock()))
                self->finishLoading(*loaded);
        });
    });
}

void PlayerItem::finishLoading(const Loaded& loaded)
{
    // Only the first result counts: once Failed or ReadyToPlay, the status never changes again.
    if (m_status != PlayerItemStatus::Unknown)
        return;
    auto keepAlive = shared_from_this(); // observers may drop their last reference
    if (loaded.error) {
        m_error = loaded.error;
        changeValueForKey("status", m_status, PlayerItemStatus::Failed);
    } else {
        m_audioTracks = loaded.audioTracks;
        std::weak_ptr<ns::Object> weak = weak_from_this();
        // The playback gets the file, the decoder tracks under the current mix and the duration in
        // seconds; its end callback holds only a weak reference.
        m_playback = AudioPlayback::create({ loaded.file, decoderTracks(), loaded.duration.seconds() }, [weak](bool successfully) {
            if (auto self = std::static_pointer_cast<PlayerItem>(weak.lock()))
                self->playedToEnd(successfully);
        });
        // Applies a seek made while loading, clamped to a numeric duration: a pending 90 s on a 60
        // s item starts at 60 s. With an indefinite duration, the pending value is used as is.
        m_playback->seek(loaded.duration.isNumeric() ? std::min(m_pendingSeek, loaded.duration).seconds() : m_pendingSeek.seconds());
        // Duration is announced before status, so observers of ReadyToPlay already see it.
        changeValueForKey("duration", m_duration, loaded.duration);
        changeValueForKey("status", m_status, PlayerItemStatus::ReadyToPlay);
        if (m_playing)
            m_playback->play();
    }
    // The player is told in both outcomes, failed or ready.
    if (auto player = m_player.lock())
        player->itemStatusChanged(*this);
}

std::vector<AudioDecoderTrack> PlayerItem::decoderTracks() const
{
    std::vector<AudioDecoderTrack> tracks;
    // Each track pairs its stream index with the mix's parameters for its track ID; without a mix
    // the parameters are null.
    for (const auto& [trackID, streamIndex] : m_audioTracks)
        tracks.push_back({ streamIndex, m_audioMix ? m_audioMix->inputParametersForTrackID(trackID) : nullptr });
    return tracks;
}

void PlayerItem::playedToEnd(bool)
{
    // The player or notification observers may drop their last reference while this runs.
    auto keepAlive = shared_from_this();
    m_playing = false;
    if (auto player = m_player.lock())
        player->itemPlayedToEnd(*this);
    ns::NotificationCenter::defaultCenter().postNotificationName(AVPlayerItemDidPlayToEndTimeNotification,
        std::static_pointer_cast<PlayerItem>(keepAlive));
}

Time PlayerItem::currentTime() const
{
    // Before the playback exists, the position is the pending seek, so a seek made while loading
    // is reported at once.
    if (!m_playback)
        return m_pendingSeek;
    // Frames over the sample rate: 88200 frames at 44100 give 2 s.
    return Time::make(m_playback->currentFrame(), m_playback->sampleRate());
}

void PlayerItem::seekToTime(const Time& time, std::function<void(bool finished)> completion)
{
    // Invalid, indefinite and infinite targets move nothing, but the completion still runs.
    if (time.isNumeric()) {
        // Clamped to zero and to a known duration: -5 s gives 0, and 70 s on a 60 s item gives 60
        // s.
        Time target = std::max(time, Time::zero());
        if (m_duration.isNumeric())
            target = std::min(target, m_duration);
        if (m_playback)
            m_playback->seek(target.seconds());
        else
            m_pendingSeek = target;
    }
    // Always dispatched, with true, so the completion never runs inside seekToTime.
    if (completion)
        ns::dispatchAsyncMain([completion = std::move(completion)] { completion(true); });
}

void PlayerItem::setAudioMix(const std::shared_ptr<AudioMix>& audioMix)
{
    // A copy, so later edits to the caller's mix do not reach the item.
    m_audioMix = audioMix ? audioMix->copy() : nullptr;
    // Rebuilding the decoder tracks lets a running playback hear the new mix.
    if (m_playback)
        m_playback->setTracks(decoderTracks());
}

std::shared_ptr<AudioOutput> PlayerItem::audioOutput() const
{
    return m_playback ? m_playback->output() : nullptr;
}

std::any PlayerItem::valueForKey(const std::string& key) const
{
    if (key == "status")
        return m_status;
    if (key == "duration")
        return m_duration;
    if (key == "error")
        return m_error;
    if (key == "asset")
        return m_asset;
    if (key == "audioMix")
        return m_audioMix;
    return ns::Object::valueForKey(key);
}

PlayerItem::Loaded PlayerItem::inspect(const URLAsset& asset)
{
    PlayerItem::Loaded loaded;
    ns::Error error;
    // Any tracks status other than Loaded fails the item with the asset's error.
    if (asset.statusOfValueForKey("tracks", &error) != KeyValueStatus::Loaded) {
        loaded.error = error;
        return loaded;
    }
    AudioDecoderRequest request;
    // Each audio track is kept twice: the ID with its stream for later mixes, and its stream for
    // the trial decoder.
    for (const auto& track : asset.tracksWithMediaType(AVMediaTypeAudio)) {
        loaded.audioTracks.emplace_back(track->trackID(), track->streamIndex());
        request.tracks.push_back({ track->streamIndex(), nullptr });
    }
    const auto file = asset.hostPath();
    // No audio track and no local file path both give the same error.
    if (request.tracks.empty() || !file) {
        loaded.error = mediaError(MediaErrorOperationNotSupportedForAsset, "The media has no audio track.");
        return loaded;
    }
    request.source = *file;
    // Opening a decoder once proves the audio decodes; the decoder is discarded on return.
    AudioDecoder decoder(std::move(request));
    if (auto failure = decoder.open()) {
        loaded.error = failure;
        return loaded;
    }
    loaded.file = *file;
    // Read only on success, so a failed item's duration stays indefinite.
    loaded.duration = asset.duration();
    return loaded;
}

}
