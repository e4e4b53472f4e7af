/*
 * Reads the player's playing state, item duration and play position, turning each media time into
 * seconds by dividing its value by its timescale.
 */
#include "Editor/AVPlayer+Status.h"

#include "platform/media/Player.h"

namespace AVPlayerStatus {

namespace {

double secondsOf(const av::Time& time)
{
    // A value of 3000 at timescale 600 gives 5.0 seconds.
    return static_cast<double>(time.value) / static_cast<double>(time.timescale);
}

}

bool isPlaying(const av::Player& player)
{
    return player.rate() != 0.0f;
}

double duration(const av::Player& player)
{
    const auto& item = player.currentItem();
    return item ? secondsOf(item->duration()) : 0.0;
}

double currentPlaybackTime(const av::Player& player)
{
    return secondsOf(player.currentTime());
}

}
