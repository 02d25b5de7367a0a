#pragma once
// Which road the board comes from: the numbered levels (the stored level), an earlier numbered
// level replayed for its stars, the day's puzzle, or the endless road.
namespace game {

enum class Road { Numbered, Replay, Daily, Endless };

}  // namespace game
