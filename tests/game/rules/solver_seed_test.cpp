// A solution found elsewhere, as the pack's record gives it: replayed under the rules before it is
// trusted, then seeded into the solver, which answers along it without searching. And the
// solver's stop flag, which ends a search at once without a guess.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "game/rules/replay.h"
#include "game/rules/solver.h"

namespace rp::rules {
namespace {

// Eleven moves: far more positions than a budget of five lets the solver prove.
Board Mixed() { return {{4, 4, 4, 4}, {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}, {}}}; }

// Fourteen posts that wait on one another: no quick proof.
Board Crowded() {
  return {std::vector<int>(14, 4),
          {{9, 9, 8}, {7, 7, 1, 11}, {}, {1, 2, 3, 0}, {4, 4}, {11, 8, 6, 4}, {7, 3, 4, 5}, {10, 5, 11, 2}, {8, 6, 6},
           {10, 5, 10, 5}, {3, 0, 10, 8}, {6, 11, 0, 9}, {1, 2, 7, 0}, {2, 9, 1, 3}}};
}

// The board after its first legal move that is not the line's first.
Board OffTheLine(Board b, const std::vector<Move>& line) {
  for (int from = 0; from < b.PostCount(); ++from)
    for (int to = 0; to < b.PostCount(); ++to)
      if (b.CanMove({from, to}) && Move{from, to} != line.front()) {
        b.Apply({from, to});
        return b;
      }
  ADD_FAILURE() << "no other move";
  return b;
}

constexpr SolveLimits kFivePositions{60, size_t(1) << 20, 5};

TEST(Replay, NamesTheFirstFault) {
  const Board b{{2, 2, 2}, {{0, 1}, {1, 0}, {}}};
  struct Case {
    std::vector<Move> moves;
    bool solves;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{
           {{{1, 2}, {0, 1}, {2, 0}}, true, ""},
           {{{1, 2}, {0, 1}}, false, "the 2 moves leave the board unsolved"},
           {{}, false, "the 0 moves leave the board unsolved"},
           {{{1, 2}, {0, 3}}, false, "move 2 (post 0 to 3): the board has posts 0 to 2"},
           {{{-1, 2}}, false, "move 1 (post -1 to 2): the board has posts 0 to 2"},
           {{{0, 0}}, false, "move 1 (post 0 to 0): a hoop cannot move onto its own post"},
           {{{2, 0}}, false, "move 1 (post 2 to 0): post 2 is empty"},
           {{{0, 1}}, false, "move 1 (post 0 to 1): post 1 is full"},
       }) {
    std::string why;
    EXPECT_EQ(ReplaysToSolved(b, c.moves, why), c.solves) << c.reason;
    if (!c.solves) {
      EXPECT_EQ(why, c.reason);
    }
  }
  std::string why;
  EXPECT_TRUE(ReplaysToSolved({{2, 2}, {{1, 1}, {}}}, {}, why)) << "solved as it stands";
}

TEST(SolverSeed, TheStartAndEveryPositionAlongTheLineAnswerAtOnce) {
  Board b = Mixed();
  Solution proof = SolveBoard(b);
  ASSERT_EQ(proof.status, Solution::Status::Proven);
  Solver solver(kFivePositions);
  // Five positions prove nothing here: without the line the solver says so.
  ASSERT_EQ(solver.Solve(b).status, Solution::Status::Unproven);
  ASSERT_TRUE(solver.Seed(b, proof.moves));
  for (size_t k = 0; k < proof.moves.size(); ++k) {
    SCOPED_TRACE("move " + std::to_string(k));
    Solution s = solver.Solve(b);
    ASSERT_EQ(s.status, Solution::Status::Proven);
    EXPECT_EQ(s.positions, 0u);
    EXPECT_EQ(s.moves, std::vector<Move>(proof.moves.begin() + std::ptrdiff_t(k), proof.moves.end()));
    b.Apply(proof.moves[k]);
  }
  EXPECT_TRUE(b.IsSolved());
  // Off the line the budget decides: unproven, never a guess.
  Board off = OffTheLine(Mixed(), proof.moves);
  EXPECT_EQ(solver.Solve(off).status, Solution::Status::Unproven);
}

TEST(SolverSeed, AProofOffTheLineDoesNotReplaceIt) {
  Board b = Mixed();
  Solution proof = SolveBoard(b);
  ASSERT_EQ(proof.status, Solution::Status::Proven);
  Solver solver;
  ASSERT_TRUE(solver.Seed(b, proof.moves));
  Board off = OffTheLine(b, proof.moves);
  ASSERT_EQ(solver.Solve(off).status, Solution::Status::Proven);
  Solution again = solver.Solve(b);
  EXPECT_EQ(again.positions, 0u);
  EXPECT_EQ(again.moves, proof.moves);
}

TEST(SolverSeed, ALineThatDoesNotSolveTheBoardIsRefused) {
  Board b = Mixed();
  std::vector<Move> line = SolveBoard(b).moves;
  ASSERT_FALSE(line.empty());
  std::vector<Move> shortened(line.begin(), line.end() - 1);
  std::vector<Move> illegal = line;
  illegal[0] = {3, 0};  // post 3 is empty
  Board other = b;
  other.capacity[3] = 5;
  struct Case {
    const char* what;
    Board board;
    std::vector<Move> moves;
  };
  for (const Case& c : {Case{"one move short", b, shortened}, Case{"an illegal move", b, illegal}, Case{"no moves", b, {}},
                        Case{"another board", other, line}, Case{"a board already solved", {{2, 2}, {{1, 1}, {}}}, {}}}) {
    SCOPED_TRACE(c.what);
    Solver solver(kFivePositions);
    EXPECT_FALSE(solver.Seed(c.board, c.moves));
    // Nothing was learned from it.
    if (!c.board.IsSolved()) {
      EXPECT_EQ(solver.Solve(c.board).status, Solution::Status::Unproven);
    }
  }
}

TEST(SolverStop, ARaisedFlagEndsTheSearchWithoutAGuess) {
  std::atomic<bool> stop{true};
  SolveLimits limits;
  limits.seconds = 3600;
  limits.stop = &stop;
  Solution s = SolveBoard(Crowded(), limits);
  EXPECT_EQ(s.status, Solution::Status::Unproven);
  EXPECT_TRUE(s.moves.empty());
  EXPECT_LE(s.positions, 4096u);
  // Lowered, the same solver searches again.
  stop = false;
  limits.maxPositions = 200'000;
  Solver solver(limits);
  EXPECT_EQ(solver.Solve(Mixed()).status, Solution::Status::Proven);
}

TEST(SolverStop, AFlagRaisedFromAnotherThreadEndsARunningSearch) {
  std::atomic<bool> stop{false};
  SolveLimits limits;
  limits.seconds = 3600;
  limits.stop = &stop;
  auto running = std::async(std::launch::async, [&] { return SolveBoard(Crowded(), limits); });
  // Long enough to be well inside the search (or past it, on a machine that proves it first).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  // A watchdog, not a measurement: without the flag this search runs for its hour.
  ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Solution s = running.get();
  if (s.status != Solution::Status::Proven) {
    EXPECT_EQ(s.status, Solution::Status::Unproven);
    EXPECT_TRUE(s.moves.empty());
  }
}

}  // namespace
}  // namespace rp::rules
