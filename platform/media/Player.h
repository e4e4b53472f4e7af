#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/Time.h"

namespace av {

enum class PlayerStatus : long {
    Unknown = 0,
    ReadyToPlay = 1,
    Failed = 2,
};

// Plays one player item at a time. Observable keys: "status" (a PlayerStatus, following the
// current item's: ready once it has loaded, failed when it cannot play), "rate" (a float, 0 when
// stopped; it drops to 0 by itself when the item plays to its end), "currentItem", and through it
// "currentItem.duration". Every change is announced on the main thread. Decoding runs on a
// worker thread of the item's; the main thread never waits for it. Main thread only.
class Player : public ns::Object {
public:
    static std::shared_ptr<Player> playerWithURL(const ns::URL& url);
    static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
    ~Player() override;

    const std::shared_ptr<PlayerItem>& currentItem() const { return m_currentItem; }
    // The new item (which may be none) takes over at the current rate.
    void replaceCurrentItemWithItem(std::shared_ptr<PlayerItem> item);

    PlayerStatus status() const { return m_status; }
    const std::optional<ns::Error>& error() const { return m_error; }

    // 0 when stopped; any other rate plays at normal speed (1). A player without an item, or
    // whose item has failed, stays at 0.
    float rate() const { return m_rate; }
    void setRate(float rate);
    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }

    // The current item's play position; zero without an item.
    Time currentTime() const;
    // Seeks the current item (see PlayerItem::seekToTime); without one, the completion hears false.
    void seekToTime(const Time& time, std::function<void(bool finished)> completion = {});

    std::any valueForKey(const std::string& key) const override;
    std::shared_ptr<ns::Object> objectValueForKey(const std::string& key) const override;

protected:
    Player() = default;

private:
    friend class PlayerItem;
    // The item's side.
    void itemStatusChanged(PlayerItem& item);
    void itemPlayedToEnd(PlayerItem& item);

    void updateStatus();

    std::shared_ptr<PlayerItem> m_currentItem;
    PlayerStatus m_status = PlayerStatus::Unknown;
    std::optional<ns::Error> m_error;
    float m_rate = 0.0f;
};

}
