/*
 * Folds growing time into a triangle wave by wrapping it to one period and mirroring the second
 * half.
 */
#include "game/components/ping_pong.h"

#include <cmath>

namespace game {

float PingPong(float t, float speed, float max) {
  float x = t * speed;
  float period = 2 * max;
  // Flooring keeps m from going negative: with max 2, x = -1 gives 3, where std::fmod would give
  // -1.
  float m = x - period * std::floor(x / period);  // floored remainder
  return max - std::abs(m - max);
}

}  // namespace game
