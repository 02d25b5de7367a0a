#pragma once
// Reading and writing the level files: the record (level_record.h) from and to a stream.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/nrbf/level_record.h"
#include "formats/nrbf/reader.h"
#include "engine/core/result.h"

namespace rp::nrbf {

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
