#pragma once
// The level record as a neutral struct, read from and written to the level files.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/nrbf/reader.h"
#include "engine/core/result.h"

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
// Keeps its working memory per thread between calls.
Result<Level> ReadLevel(std::span<const uint8_t> bytes);

// The working memory of a level read; one reused across reads saves their allocations.
struct LevelBuffers {
  Graph graph;
  ReadBuffers read;
  // Per class of the graph: the member indices the mapping needs (-1 missing, -2 not looked up).
  struct ClassShape {
    int8_t kind = -2;  // 0 other, 1 BallColor, 2 V2
    int first = -1, second = -1;
  };
  std::vector<ClassShape> shapes;
  std::vector<int32_t> path;
};

// The same read in memory the caller owns.
Result<Level> ReadLevel(std::span<const uint8_t> bytes, LevelBuffers& buffers);

// The general read, through the object graph, of any stream shape; ReadLevel gives the same
// answer and takes a direct path for the files the reference serializer writes.
Result<Level> ReadLevelThroughGraph(std::span<const uint8_t> bytes, LevelBuffers& buffers);

// Writes the stream the reference serializer writes for the same level (library "LevelData").
// vialContents and vialPositions must have the same length.
std::vector<uint8_t> WriteLevel(const Level& level);

}  // namespace rp::nrbf
