#pragma once
// Makes levels by playing backwards from a solved board, shaped into a difficulty curve.
#include <array>
#include <cstdint>
#include <vector>

#include "formats/nrbf/level.h"
#include "tools/levelkit/solver.h"

namespace rp::levelkit {

struct GeneratedLevel {
  nrbf::Level level;
  int colours = 0;
  // The shortest solution when `optimal`, otherwise the shortest known one (an upper bound).
  int moves = 0;
  bool optimal = false;
};

// Centred rows of at most five posts, 1.65 apart in x, rows 2.2 apart in y.
std::vector<std::array<float, 2>> PostPositions(int posts);

// Level `number` (from 1) of the curve: a two-colour tutorial first, then more colours and
// posts, up to twelve colours on fourteen posts. The same seed and number give the same level.
GeneratedLevel GenerateLevel(int number, uint64_t seed, const SolveBudget& budget = {300'000, 1.0});

}  // namespace rp::levelkit
