#include "game/score/stars.h"

namespace game {

// With a par of 7, up to 7 moves earn three stars, 10 earn two (20 <= 21) and 11 earn one (22 >
// 21).
int StarsFor(int moves, int par) {
  if (moves <= par) return 3;
  // moves <= par * 1.5, in whole numbers.
  if (2 * moves <= 3 * par) return 2;
  return 1;
}

}  // namespace game
