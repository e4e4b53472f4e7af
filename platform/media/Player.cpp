/*
 * Keeps a player's observable status, error, rate and current item in step with its one item, and
 * announces each change through changeValueForKey. Replacing the item detaches the old one and
 * takes the new one from any other player. It then recomputes the status and either forces the
 * rate to 0 or passes the play state on to the item. The item reports back through
 * itemStatusChanged and itemPlayedToEnd, which act only for the current item.
 */
#include "platform/media/Player.h"

#include "platform/foundation/Dispatch.h"

namespace av {

std::shared_ptr<Player> Player::playerWithURL(const ns::URL& url)
{
    return playerWithPlayerItem(PlayerItem::playerItemWithURL(url));
}

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item)
{
    // Built with new because the constructor is protected. The player must be owned by a
    // shared_ptr before replaceCurrentItemWithItem calls shared_from_this.
    std::shared_ptr<Player> player(new Player());
    player->replaceCurrentItemWithItem(std::move(item));
    return player;
}

Player::~Player()
{
    if (m_currentItem)
        m_currentItem->detachFromPlayer();
}

void Player::replaceCurrentItemWithItem(std::shared_ptr<PlayerItem> item)
{
    if (item == m_currentItem)
        return;
    // Keeps the player alive while observers run during the changes below; it is also the
    // reference that the item is attached to.
    auto keepAlive = shared_from_this();
    if (m_currentItem)
        m_currentItem->detachFromPlayer();
    if (item) {
        // An item plays in one player at a time.
        if (auto other = item->m_player.lock(); other && other.get() != this)
            other->replaceCurrentItemWithItem(nullptr);
        item->attachToPlayer(std::static_pointer_cast<Player>(keepAlive));
    }
    changeValueForKey("currentItem", m_currentItem, std::move(item));
    updateStatus();
    // A failed item or no item never plays, so the rate drops to 0 instead of being handed to the
    // item.
    if (!m_currentItem || m_currentItem->status() == PlayerItemStatus::Failed) {
        if (m_rate != 0.0f)
            changeValueForKey("rate", m_rate, 0.0f);
        return;
    }
    m_currentItem->setPlaying(m_rate != 0.0f);
}

void Player::setRate(float rate)
{
    const bool playable = m_currentItem && m_currentItem->status() != PlayerItemStatus::Failed;
    // Any nonzero rate becomes 1: setRate(0.5) stores 1.0, while setRate(2.0) on a failed item
    // stores 0.
    const float effective = rate != 0.0f && playable ? 1.0f : 0.0f;
    // The play state reaches the item even when m_rate does not change.
    if (m_currentItem)
        m_currentItem->setPlaying(effective != 0.0f);
    if (effective != m_rate)
        changeValueForKey("rate", m_rate, effective);
}

Time Player::currentTime() const
{
    return m_currentItem ? m_currentItem->currentTime() : Time::zero();
}

void Player::seekToTime(const Time& time, std::function<void(bool finished)> completion)
{
    if (m_currentItem)
        m_currentItem->seekToTime(time, std::move(completion));
    else if (completion)
        ns::dispatchAsyncMain([completion = std::move(completion)] { completion(false); });
}

void Player::itemStatusChanged(PlayerItem& item)
{
    if (&item != m_currentItem.get())
        return;
    auto keepAlive = shared_from_this();
    updateStatus();
    if (item.status() == PlayerItemStatus::Failed && m_rate != 0.0f)
        changeValueForKey("rate", m_rate, 0.0f);
}

void Player::itemPlayedToEnd(PlayerItem& item)
{
    if (&item != m_currentItem.get() || m_rate == 0.0f)
        return;
    auto keepAlive = shared_from_this();
    changeValueForKey("rate", m_rate, 0.0f);
}

void Player::updateStatus()
{
    // With no item, the status keeps its last value and m_error is left as it was.
    PlayerStatus status = m_status;
    if (m_currentItem) {
        switch (m_currentItem->status()) {
        case PlayerItemStatus::Unknown:
            status = PlayerStatus::Unknown;
            break;
        case PlayerItemStatus::ReadyToPlay:
            status = PlayerStatus::ReadyToPlay;
            break;
        case PlayerItemStatus::Failed:
            status = PlayerStatus::Failed;
            break;
        }
        m_error = m_currentItem->error();
    }
    if (status != m_status)
        changeValueForKey("status", m_status, status);
}

std::any Player::valueForKey(const std::string& key) const
{
    if (key == "status")
        return m_status;
    if (key == "rate")
        return m_rate;
    if (key == "currentItem")
        return m_currentItem;
    if (key == "error")
        return m_error;
    return ns::Object::valueForKey(key);
}

std::shared_ptr<ns::Object> Player::objectValueForKey(const std::string& key) const
{
    if (key == "currentItem")
        return m_currentItem;
    return ns::Object::objectValueForKey(key);
}

}
