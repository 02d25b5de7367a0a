#pragma once
// The level record: one array of slots per post (top slot first, Null for an empty slot; the
// array's length is the post's capacity) and one base position per post.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace game {

enum class BallColor : int {
  Null = -1,
  Red = 0,
  Orange,
  Yellow,
  Blue,
  Cornflower,
  DarkGreen,
  Green,
  Pink,
  Magenta,
  Purple,
  LightGrey,
  DarkGrey,
};

// "Red", "Null", ...; a value outside the enumeration is written as its number.
std::string BallColorName(BallColor c);

struct V2 {
  float x = 0;
  float y = 0;
};

struct Data {
  std::vector<std::vector<BallColor>> vialContents;
  std::vector<std::shared_ptr<V2>> vialPositions;
};

}  // namespace game
