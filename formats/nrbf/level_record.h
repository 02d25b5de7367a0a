#pragma once
// The level record as a neutral struct. Code that only holds or converts levels includes this;
// reading and writing the files is level.h's.
#include <array>
#include <cstdint>
#include <vector>

namespace rp::nrbf {

// Hoop colours: -1 marks an empty slot, 0 to 11 index the scene's colour list.
inline constexpr int32_t kNullColor = -1;
inline constexpr int32_t kColorCount = 12;

struct Level {
  // One array per post, top slot first; Nulls fill the empty slots above the hoops; the array's
  // length is the post's capacity.
  std::vector<std::vector<int32_t>> vialContents;
  // The world position (x, y) of each post's base, in the order of vialContents.
  std::vector<std::array<float, 2>> vialPositions;

  bool operator==(const Level&) const = default;
};

}  // namespace rp::nrbf
