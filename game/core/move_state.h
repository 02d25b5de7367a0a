#pragma once
// The move controller's state: the lifted hoops and the posts of the move under way. `StartLevel`
// resets it; only the move controller, undo and completion change it.
#include <deque>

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
