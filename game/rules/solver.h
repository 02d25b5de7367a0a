#pragma once
// Proves the shortest solution of a board: iterative deepening on an admissible lower bound, with
// a bounded table of canonical positions that remembers what each search learned.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "formats/nrbf/level_record.h"
#include "game/rules/board.h"

namespace rp::rules {

struct SolveLimits {
  // Wall-clock time for the whole search, the quick search for some solution included: past it
  // the answer is "unproven", never a guess, with the best solution found by then.
  double seconds = 10.0;
  // Everything the search holds at once (its table, the quick search, the walk over every
  // position) stays within this, whatever the board; half and more of it is the table.
  size_t memoryBytes = size_t(64) << 20;
  // Positions searched, where a result must not depend on the machine's speed; 0 for no limit.
  uint64_t maxPositions = 0;
  // When given, checked as often as the clock: once it reads true the search ends at once,
  // unproven and with no solution, skipping the quick search (a game closing, a level left).
  const std::atomic<bool>* stop = nullptr;
  // Positions searched after which the quick search's solution is sought as an upper bound, so
  // that a pass that would only find a solution of that length need not run.
  uint64_t quickSearchAfter = 2'000'000;
  // When false, a search cut short by its limits answers at once, unproven and with no solution,
  // and no quick search runs at all: the caller asks the same solver again to go on from what its
  // table learned (a level made a slice a frame).
  bool quickSearch = true;
  // The clock the deadline is read on; the steady clock when none is given (a test's own clock).
  std::chrono::steady_clock::time_point (*now)() = nullptr;
};

// Where a search made in pieces (Solver::Begin and Continue) stops for now: after `positions`
// more positions, or once the steady clock passes `until`, whichever comes first. A piece always
// searches at least one position, so every piece makes headway.
struct SolvePause {
  uint64_t positions = UINT64_MAX;
  std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
};

struct Solution {
  enum class Status { Proven, Unproven, Unsolvable };
  Status status = Status::Unproven;
  // Proven: a shortest solution. Unproven: the best one found, possibly none.
  std::vector<Move> moves;
  // No solution has fewer moves than this (the length itself when proven).
  int bound = 0;
  uint64_t positions = 0;
  // The most memory the search held at once: the table, and the quick search's or the walk's
  // positions beside it.
  size_t peakBytes = 0;
  // What cut an unproven search short.
  enum class Limit { None, Time, Memory, Positions, Stopped };
  Limit limit = Limit::None;
};

// The words the level tool prints for what cut a search short: "out of time", "out of memory
// budget", "out of positions", "stopped"; empty for none.
const char* LimitName(Solution::Limit limit);

// A lower bound on the moves left: every hoop that cannot stay where it is moves at least once,
// a hoop of a colour above a break on the post that colour fills moves twice, and so do the
// hoops on the lightest set of waits between posts whose removal leaves no cycle, at the
// cheapest choice of where each colour ends.
int LowerBound(const Board& board);

class Solver {
 public:
  explicit Solver(SolveLimits limits = {});
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // What one search learns about positions stays in the table, so asking again about positions of
  // the same level (a hint after every move) is quick.
  Solution Solve(const Board& board);
  // The same search in pieces, so that a frame of the page can hold one: Begin sets out on the
  // search Solve(board) would make, and each Continue goes on where the last piece stopped until
  // the pause, giving the answer once the search is over. Where it pauses changes nothing of what
  // is searched, counted, learned or answered: the answer and the table are Solve's own. A Begin
  // drops a search still under way. The quick search and the first weighing of the waits are not
  // cut into pieces: a search in pieces is meant for limits without the quick search.
  void Begin(const Board& board);
  std::optional<Solution> Continue(const SolvePause& pause = {});
  // The first move of a shortest solution from this position; none when the board is solved,
  // has no solution, or the shortest is not proven within the limits.
  std::optional<Move> NextMove(const Board& board);
  // A shortest solution of `board` proven elsewhere (the level tool, the pack's record), in
  // record-order post indices: from then on `board` and every position along the solution answer
  // at once with the rest of it, whatever is searched in between. The caller vouches that it is
  // shortest; false, and nothing learned, when it does not replay to solved from `board`.
  bool Seed(const Board& board, const std::vector<Move>& shortest);

  // The search's state and a search under way, defined in solver.cpp only.
  struct Impl;
  struct Run;

 private:
  SolveLimits limits_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Run> run_;
};

Solution SolveBoard(const Board& board, const SolveLimits& limits = {});

// The proven shortest solution of a level in record-order post indices; none when the level is
// not a board, has no solution, or the shortest is not proven within the limits.
std::optional<std::vector<Move>> Solve(const nrbf::Level& level, const SolveLimits& limits = {});

}  // namespace rp::rules
