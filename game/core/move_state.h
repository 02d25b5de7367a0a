#pragma once
// The move controller's state: the lifted hoops, the posts of the move under way and the moves
// made so far. `StartLevel` resets it; only the move controller, undo and completion change it.
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/math.h"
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
  // A tap on a post that could not give up its hoop only because a hoop was rising from it or
  // flying to it: carried out once that flight lands. One at most; any new tap replaces it, and
  // a restart, an undo, the level's end or another page drops it.
  PostRef heldTap;
  // A tap that came so close to that landing that it belongs after the held one: carried out
  // right after it.
  PostRef nextTap;
  // Where the latest touch went down, in screen pixels: a drag of the lifted hoop starts there.
  glm::vec2 pressPoint{0};
  // The latest touch has had a frame of its own after it went down with a hoop lifted.
  bool touchDragged = false;
};

}  // namespace game
