// The solver's limits: its memory budget holds whatever the board, its deadline is read on the
// clock it is given, inside the long steps too, and a search cut short never claims a proof.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>

#include "game/rules/packed_board.h"
#include "game/rules/solver.h"

namespace rp::rules {
namespace {

using Clock = std::chrono::steady_clock;

// Twelve colours of four on `posts` posts, all but `empty` of them dealt full from a shuffle.
Board Tangle(int posts, int empty, unsigned seed, int capacity = 4) {
  std::mt19937 rng(seed);
  std::vector<int8_t> hoops;
  const int colours = posts - empty;
  for (int c = 0; c < colours && c < 12; ++c) hoops.insert(hoops.end(), size_t(capacity), int8_t(c));
  std::shuffle(hoops.begin(), hoops.end(), rng);
  Board b{std::vector<int>(size_t(posts), capacity), std::vector<std::vector<int8_t>>(size_t(posts))};
  for (size_t k = 0; k < hoops.size(); ++k) b.posts[k / size_t(capacity)].push_back(hoops[k]);
  return b;
}

// Some solution, when one is given, replays to solved.
void ExpectReplays(Board b, const std::vector<Move>& moves, const std::string& where) {
  if (moves.empty()) return;
  for (Move m : moves) {
    ASSERT_TRUE(b.CanMove(m)) << where;
    b.Apply(m);
  }
  EXPECT_TRUE(b.IsSolved()) << where;
}

TEST(SolverLimits, TheSearchKeepsWithinItsMemoryBudgetAndNeverClaimsAProofItDidNotMake) {
  struct Case {
    const char* what;
    Board board;
    size_t bytes;
    uint64_t positions;
    Solution::Limit limit;  // what cuts it short; None when the budget is enough for a proof
  };
  const Case cases[] = {
      // Not even the smallest table fits: refused at once, and said so.
      {"a budget smaller than any table", Tangle(14, 2, 1), 2 << 10, 0, Solution::Limit::Memory},
      {"a small board in a small budget", Board{{4, 4, 4, 4}, {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}, {}}}, 64 << 10, 0,
       Solution::Limit::None},
      // A table of a few thousand positions, and a quick search that must fit beside it.
      {"seventeen posts cut short", Tangle(17, 5, 3), 256 << 10, 40, Solution::Limit::Positions},
      {"seventeen posts proven", Tangle(17, 5, 3), 512 << 10, 5000, Solution::Limit::None},
  };
  for (const Case& c : cases) {
    Solution s = SolveBoard(c.board, {600.0, c.bytes, c.positions});
    EXPECT_LE(s.peakBytes, c.bytes) << c.what;
    EXPECT_EQ(s.limit, c.limit) << c.what;
    if (c.limit == Solution::Limit::None) {
      EXPECT_EQ(s.status, Solution::Status::Proven) << c.what;
    } else {
      EXPECT_EQ(s.status, Solution::Status::Unproven) << c.what;
      EXPECT_GE(int(s.moves.size()), s.moves.empty() ? 0 : s.bound) << c.what;
    }
    ExpectReplays(c.board, s.moves, c.what);
  }
  EXPECT_EQ(std::string(LimitName(Solution::Limit::Memory)), "out of memory budget");
}

// A clock that moves on a millisecond each time it is read: the deadline then falls after a
// known number of readings, whatever the machine's speed.
std::atomic<int> readings{0};
Clock::time_point Ticking() { return Clock::time_point(std::chrono::milliseconds(++readings)); }

TEST(SolverLimits, TheSearchEndsAtItsDeadlineQuickSearchIncluded) {
  for (double seconds : {0.05, 0.4}) {
    for (bool quick : {true, false}) {
      readings = 0;
      SolveLimits limits{seconds, size_t(64) << 20, 0};
      limits.now = Ticking;
      limits.quickSearch = quick;
      Board b = Tangle(15, 3, 4);
      Solution s = SolveBoard(b, limits);
      const std::string where = std::to_string(seconds) + (quick ? " s with the quick search" : " s");
      EXPECT_EQ(s.status, Solution::Status::Unproven) << where;
      EXPECT_EQ(s.limit, Solution::Limit::Time) << where;
      // Read a millisecond at a time, the search ends within a few readings of its deadline.
      EXPECT_LE(readings.load(), int(seconds * 1000) + 4) << where;
      EXPECT_GE(readings.load(), int(seconds * 1000)) << where;
      ExpectReplays(b, s.moves, where);
    }
  }
}

// A clock that only counts its readings and never reaches the deadline.
std::atomic<int> counted{0};
Clock::time_point Counting() {
  ++counted;
  return Clock::time_point();
}
// One that passes the deadline from its third reading on.
Clock::time_point SoonLate() { return ++counted >= 3 ? Clock::time_point::max() : Clock::time_point(); }

TEST(SolverLimits, ALongWeighingOfTheWaitsReadsTheClockAsItGoesAndStopsAtIt) {
  // Twelve colours on thirteen posts of six: the longest weighings there are.
  Board b = Tangle(13, 1, 7, 6);
  packed::Shape s = packed::MakeShape(b);
  uint64_t w[kMaxPosts] = {};
  packed::PackPosts(s, b, w);
  ASSERT_TRUE(packed::WaitsWeighedExactly(s));
  counted = 0;
  packed::Interrupt never{Clock::time_point(std::chrono::hours(1)), nullptr, Counting};
  int full = packed::WaitsExactly(s, w, &never);
  // Many readings in one weighing: the clock is read inside it, not only between positions.
  EXPECT_GE(counted.load(), 20);
  counted = 0;
  packed::Interrupt late{Clock::time_point(std::chrono::hours(1)), nullptr, SoonLate};
  int cut = packed::WaitsExactly(s, w, &late);
  EXPECT_LE(counted.load(), 4);
  EXPECT_LE(cut, full);
}

}  // namespace
}  // namespace rp::rules
