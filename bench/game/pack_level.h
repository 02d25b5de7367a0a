#pragma once
// The source tree the game's benchmarks read (RINGPEG_SOURCE_DIR, else the tree they were built
// from), and a pack level as the rules library's board.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/nrbf/level.h"
#include "game/rules/board.h"

namespace bench {

inline std::filesystem::path Root() {
  const char* s = std::getenv("RINGPEG_SOURCE_DIR");
  return s ? std::filesystem::path(s) : std::filesystem::path(RINGPEG_SOURCE_DIR_DEFAULT);
}

// Empty when the level cannot be read: the benchmark then measures an empty board, visibly.
inline rp::rules::Board PackBoard(int n) {
  std::ifstream in(Root() / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes"), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rp::rules::Board board;
  std::string why;
  auto level = rp::nrbf::ReadLevel(bytes);
  if (level) rp::rules::BoardFromLevel(level.value(), board, why);
  return board;
}

}  // namespace bench
