#pragma once
// Easing curves and the one function that evaluates them.
namespace game {

enum class Motion : int {
  LINEAR = 0,
  SIN = 1,
  DECELERATE = 2,
  COS = 3,
  ACCELERATE = 4,
  QUAD = 5,
  CUBE = 6,
  SMOOTH = 7,
  SMOOTHER = 8,
  DAMP = 9,
  CUBE_UP = 10,
  CUBE_DOWN = 11,
};

namespace Tools {
// Eased value of a linear progress; not clamped, so values past 1 extrapolate. Note that
// ACCELERATE is the sine curve (fast start) and DECELERATE 1 - cos (slow start), as the game's
// motion was tuned with them.
float Juice(float perc, Motion flavor);
}  // namespace Tools

}  // namespace game
