#pragma once
// The move controller's state: the lifted hoops, the posts of the move under way and the moves
// made so far. `StartLevel` resets it; only the move controller, undo and completion change it.
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "game/core/hoop.h"
#include "game/core/post.h"

namespace game {

struct MoveState {
  PostRef activePost;
  PostRef receivingPost;
  std::deque<HoopRef> activeHoops;
  bool interactable = true;
  // Set once the board is solved at rest; the level's buttons and the board then wait for the
  // ending page.
  bool completed = false;
  // Finished moves of this level as post indices (from, to), the latest last; undo takes them back.
  std::vector<std::pair<int, int>> moveHistory;
  // The board a reset replaced, while no move has been made since: undo brings it back.
  struct BeforeReset {
    std::vector<std::vector<BallColor>> posts;  // each post's resting hoops, bottom first
    std::vector<std::pair<int, int>> moveHistory;
    int moves = 0;
    int level = 0;
  };
  std::optional<BeforeReset> beforeReset;
  bool ghostFading = false;
};

}  // namespace game
