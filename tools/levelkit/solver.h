#pragma once
// Searches for the shortest way to solve a board, bounded by a budget of stored positions.
#include <cstddef>
#include <optional>
#include <vector>

#include "formats/nrbf/level.h"
#include "tools/levelkit/board.h"

namespace rp::levelkit {

struct SolveBudget {
  // Positions kept in memory (about 100 bytes each on a 14-post board).
  size_t maxStates = 1'000'000;
  // 1 finds a shortest solution; larger values find some solution much faster, without that promise.
  double greed = 1.0;
};

struct SolveOutcome {
  enum class Status { Solved, Unsolvable, OverBudget };
  Status status = Status::OverBudget;
  std::vector<Move> moves;
  size_t states = 0;
};

SolveOutcome SolveBoard(const Board& board, const SolveBudget& budget = {});

// The shortest solution of a level in record-order post indices; none when the level is not a
// board, has no solution, or needs more than the budget to prove the shortest.
std::optional<std::vector<Move>> Solve(const nrbf::Level& level, const SolveBudget& budget = {});

// A lower bound on the moves left: every hoop above a hoop of another colour must move, and so
// must all but the largest bottom run of a colour that fills exactly one post.
int LowerBound(const Board& board);

}  // namespace rp::levelkit
