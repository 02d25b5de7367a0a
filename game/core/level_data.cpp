/*
 * Looks up colour names in a fixed table.
 */
#include "game/core/level_data.h"

#include <array>

namespace game {

std::string BallColorName(BallColor c) {
  static const std::array<const char*, 13> names = {"Null", "Red", "Orange", "Yellow", "Blue", "Cornflower", "DarkGreen",
                                                    "Green", "Pink", "Magenta", "Purple", "LightGrey", "DarkGrey"};
  int v = static_cast<int>(c);
  if (v < -1 || v > 11) return std::to_string(v);
  // The table starts at Null, which is -1, hence the shift: Blue is 3 and sits at names[4].
  return names[v + 1];
}

}  // namespace game
