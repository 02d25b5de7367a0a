#pragma once
// Makes levels by playing backwards from a solved board, shaped into a difficulty curve.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/nrbf/level_record.h"
#include "game/rules/solver.h"

namespace rp::rules {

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

// A Fisher-Yates shuffle drawn as `rng() % n`: the same order from every standard library (the
// library's own shuffle is free to differ), so the page makes the levels the player makes.
template <typename T>
void Shuffle(std::vector<T>& items, std::mt19937_64& rng) {
  for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[size_t(rng() % i)]);
}

// A solved board, one full post a colour (random colours of the palette) and the spare posts
// empty, in a random order.
Board SolvedBoard(const std::vector<int>& colourCapacity, const std::vector<int>& spareCapacity, std::mt19937_64& rng);

// Random moves, never straight back; every move can be undone, so the result stays solvable.
// Returns the moves made (fewer when the board has none).
int Scramble(Board& b, int moves, std::mt19937_64& rng);

// Level `number` (from 1) of the curve: a two-colour tutorial first, then more colours and
// posts, up to twelve colours on fourteen posts. The same seed and number give the same level.
// The search is limited by positions, not time, so the pack does not depend on the machine.
GeneratedLevel GenerateLevel(int number, uint64_t seed, const SolveLimits& limits = {60.0, size_t(32) << 20, 2'000'000});

}  // namespace rp::rules
