#pragma once
// The level record as a neutral struct, read from and written to the level files.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/nrbf/result.h"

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

// Reads a stream whose root is a "Data" object; any namespace or library name is accepted.
Result<Level> ReadLevel(std::span<const uint8_t> bytes);

// Writes the stream the reference serializer writes for the same level (library "LevelData").
// vialContents and vialPositions must have the same length.
std::vector<uint8_t> WriteLevel(const Level& level);

}  // namespace rp::nrbf
