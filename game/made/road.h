#pragma once
// Which road the board comes from: the numbered levels (the stored level), an earlier numbered
// level replayed for its stars, the day's puzzle, the endless road, or a level shared by a link.
namespace game {

enum class Road { Numbered, Replay, Daily, Endless, Linked };

}  // namespace game
