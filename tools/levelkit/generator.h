#pragma once
// Makes levels by playing backwards from a solved board, shaped into a difficulty curve.
#include <array>
#include <cstdint>
#include <vector>

#include "formats/nrbf/level_record.h"
#include "game/rules/solver.h"

namespace rp::levelkit {

using rules::Board;
using rules::Move;

struct GeneratedLevel {
  nrbf::Level level;
  int colours = 0;
  // The shortest solution when `optimal`, otherwise the shortest known one (an upper bound).
  int moves = 0;
  bool optimal = false;
  // When `optimal`, a shortest solution in record-order post indices; otherwise empty.
  std::vector<Move> solution;
};

// Centred rows of at most five posts, 1.65 apart in x, rows 2.2 apart in y.
std::vector<std::array<float, 2>> PostPositions(int posts);

// Level `number` (from 1) of the curve: a two-colour tutorial first, then more colours and
// posts, up to twelve colours on fourteen posts. The same seed and number give the same level.
// The search is limited by positions, not time, so the pack does not depend on the machine.
GeneratedLevel GenerateLevel(int number, uint64_t seed, const rules::SolveLimits& limits = {60.0, size_t(32) << 20, 2'000'000});

}  // namespace rp::levelkit
