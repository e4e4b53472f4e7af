#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Time.h"

namespace av {

class AudioOutput;
class AudioPlayback;
class Player;
class URLAsset;

enum class PlayerItemStatus : long {
    Unknown = 0,
    ReadyToPlay = 1,
    Failed = 2,
};

// Posted on the main thread, with the item as object, when an item has played to its end.
inline constexpr const char* AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

// One piece of media as a player plays it: its asset, its status, its duration, its play position
// and its audio mix. Observable keys "status" (a PlayerItemStatus) and "duration" (a Time, value
// 0 and timescale 0, indefinite, until known), announced on the main thread.
//
// The item loads when it is first given to a player: the asset's tracks and duration on a worker
// thread, handed over with dispatchAsyncMain. Media that is missing or cannot be played leaves
// the item failed, with an error, and its duration indefinite. Once ready it plays through an
// audio output of the configured kind (AudioDevices). Main thread only.
class PlayerItem : public ns::Object {
public:
    static std::shared_ptr<PlayerItem> playerItemWithURL(const ns::URL& url);
    static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<URLAsset> asset);
    ~PlayerItem() override;

    const std::shared_ptr<URLAsset>& asset() const { return m_asset; }
    PlayerItemStatus status() const { return m_status; }
    const std::optional<ns::Error>& error() const { return m_error; }
    const Time& duration() const { return m_duration; }

    // The play position, in frames at the output's rate (44.1 kHz).
    Time currentTime() const;
    // Moves the play position, to the exact frame (every tolerance is met exactly). A seek
    // before the item is ready applies once it is. The completion, when given, runs on the main
    // thread afterwards with true.
    void seekToTime(const Time& time, std::function<void(bool finished)> completion = {});

    // How the item's audio tracks are mixed: volume ramps per track over the item's own
    // timeline, applied while it plays. The item keeps a copy; none plays every track at full
    // volume. May be set or cleared at any time; heard from the current position on.
    const std::shared_ptr<AudioMix>& audioMix() const { return m_audioMix; }
    void setAudioMix(const std::shared_ptr<AudioMix>& audioMix);

    // The device the item plays through, once ready (tests capture from a null output).
    std::shared_ptr<AudioOutput> audioOutput() const;

    std::any valueForKey(const std::string& key) const override;

protected:
    explicit PlayerItem(std::shared_ptr<URLAsset> asset);

private:
    friend class Player;

    // Player's side. The player that plays the item (one at a time) starts its loading.
    void attachToPlayer(const std::shared_ptr<Player>& player);
    void detachFromPlayer();
    void setPlaying(bool playing);

    struct Loaded;
    // Worker thread: the asset's audio tracks and duration, once loaded, and whether its audio
    // decodes.
    static Loaded inspect(const URLAsset& asset);
    void startLoading();
    void finishLoading(const Loaded& loaded);
    void playedToEnd(bool successfully);
    std::vector<AudioDecoderTrack> decoderTracks() const;

    const std::shared_ptr<URLAsset> m_asset;
    PlayerItemStatus m_status = PlayerItemStatus::Unknown;
    std::optional<ns::Error> m_error;
    Time m_duration = Time::indefinite();
    std::shared_ptr<AudioMix> m_audioMix;
    std::vector<std::pair<std::int32_t, int>> m_audioTracks; // track ID, stream index; once ready
    std::weak_ptr<Player> m_player;
    bool m_loadingStarted = false;
    bool m_playing = false; // what the player asks for
    Time m_pendingSeek = Time::zero(); // the position until the playback exists
    std::shared_ptr<AudioPlayback> m_playback; // once ready
};

}
