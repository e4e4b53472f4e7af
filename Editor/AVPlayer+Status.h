#pragma once

namespace av {
class Player;
}

// What the editor reads of its player.
namespace AVPlayerStatus {

// The player's rate is not 0.
bool isPlaying(const av::Player& player);

// The current item's duration in seconds: its value divided by its timescale, without a look at
// the time's flags, so an indefinite duration (0 / 0) is not a number. 0 without a current item.
double duration(const av::Player& player);

// The play position in seconds.
double currentPlaybackTime(const av::Player& player);

}
