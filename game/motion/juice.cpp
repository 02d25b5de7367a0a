/*
 * Turns linear progress into eased progress with one closed formula per curve; it keeps no state,
 * so any progress can be evaluated in any order.
 */
#include <cmath>

#include "game/motion/motion.h"

namespace game::Tools {

float Juice(float perc, Motion flavor) {
  const float pi = 3.1415927f;
  float a = (perc * pi) * 0.5f;
  switch (flavor) {
    case Motion::LINEAR: return perc;
    case Motion::SIN:
    case Motion::ACCELERATE: return std::sin(a);
    case Motion::DECELERATE:
    case Motion::COS: return 1.0f - std::cos(a);
    case Motion::QUAD: return perc * perc;
    case Motion::CUBE:
    case Motion::CUBE_DOWN: return (perc * perc) * perc;
    case Motion::SMOOTH: return (perc * perc) * (perc * -2.0f + 3.0f);
    case Motion::SMOOTHER: return ((perc * perc) * perc) * ((perc * 6.0f - 15.0f) * perc + 10.0f);
    case Motion::DAMP: return (0.6f / (perc - 4.2f)) * std::sin(perc * 6.2831855f / 0.4f);
    // Moving the cube's flat point to the end makes the curve settle: at 0.5, q is -0.5 and the
    // result 0.875.
    case Motion::CUBE_UP: {
      float q = perc - 1.0f;
      return q * (q * q) + 1.0f;
    }
  }
  return perc;
}

}  // namespace game::Tools
