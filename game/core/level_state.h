#pragma once
// What the level catalogue and level setup keep between level starts: how many levels are
// installed, which start this is, and the board's view.
#include "engine/core/handle.h"

namespace rp {
class Node;
class Camera;
}  // namespace rp

namespace game {

struct LevelState {
  int levelCount = 0;
  // Counts level starts, so tasks of a solved level can tell that it was left or restarted.
  int levelRun = 0;
  // Levels in a row moved past because they had nothing to sort.
  int levelsSkipped = 0;
  // The tutorial page comes up on level 1 until its button sends it away.
  bool tutorialDismissed = false;
  // When the ending page last came up (game time), so a tap aimed at the game page just before
  // does not replay the level.
  double endingShownAt = 0;
  rp::Handle<rp::Node> platform;
  rp::Handle<rp::Camera> camera;
};

}  // namespace game
