#include "tools/levelkit/solver.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace rp::levelkit {
namespace {

// A plain breadth-first search with no shortcuts, as the reference for the shortest length.
int BruteForce(const Board& start) {
  std::map<std::vector<std::vector<int8_t>>, int> dist{{start.posts, 0}};
  std::deque<Board> queue{start};
  while (!queue.empty()) {
    Board b = queue.front();
    queue.pop_front();
    int d = dist[b.posts];
    if (b.IsSolved()) return d;
    for (int x = 0; x < b.PostCount(); ++x)
      for (int y = 0; y < b.PostCount(); ++y)
        if (b.CanMove({x, y})) {
          Board n = b;
          n.Apply({x, y});
          if (dist.emplace(n.posts, d + 1).second) queue.push_back(n);
        }
  }
  return -1;
}

Board RandomBoard(std::mt19937& rng) {
  int colours = 2 + int(rng() % 2), capacity = 2 + int(rng() % 2), spares = colours == 3 && capacity == 3 ? 1 : 1 + int(rng() % 2);
  std::vector<int8_t> hoops;
  for (int c = 0; c < colours; ++c)
    for (int k = 0; k < capacity; ++k) hoops.push_back(int8_t(c));
  std::shuffle(hoops.begin(), hoops.end(), rng);
  Board b;
  for (int p = 0; p < colours + spares; ++p) b.capacity.push_back(capacity + (p == 0 && rng() % 3 == 0 ? 1 : 0));
  b.posts.resize(b.capacity.size());
  // Deal the hoops onto random posts with room, so spare room lands anywhere.
  for (int8_t h : hoops) {
    int p;
    do p = int(rng() % b.posts.size());
    while (int(b.posts[size_t(p)].size()) >= b.capacity[size_t(p)]);
    b.posts[size_t(p)].push_back(h);
  }
  return b;
}

TEST(Solver, FindsTheShortestSolutionAsBruteForceDoes) {
  std::mt19937 rng(11);
  int solvedCount = 0;
  for (int i = 0; i < 80; ++i) {
    Board b = RandomBoard(rng);
    int expected = BruteForce(b);
    SolveOutcome got = SolveBoard(b);
    if (expected < 0) {
      EXPECT_EQ(got.status, SolveOutcome::Status::Unsolvable) << "board " << i;
      continue;
    }
    ASSERT_EQ(got.status, SolveOutcome::Status::Solved) << "board " << i;
    EXPECT_EQ(int(got.moves.size()), expected) << "board " << i;
    EXPECT_LE(LowerBound(b), expected) << "board " << i;
    // The moves are in the board's own post order and really solve it.
    Board replay = b;
    for (Move m : got.moves) {
      ASSERT_TRUE(replay.CanMove(m)) << "board " << i;
      replay.Apply(m);
    }
    EXPECT_TRUE(replay.IsSolved()) << "board " << i;
    ++solvedCount;
  }
  // Most samples must be solvable, or the comparison above proves little.
  EXPECT_GT(solvedCount, 60);
}

TEST(Solver, ProvesBoardsUnsolvable) {
  const Board cases[] = {
      {{2, 2}, {{0, 1}, {1, 0}}},           // no room for any move
      {{2, 2, 2}, {{0, 0}, {0}, {}}},       // three hoops of a colour cannot fill posts of two
      {{2, 3}, {{0, 1}, {0}}},              // a lone hoop fills no post
  };
  for (const Board& b : cases) {
    ASSERT_EQ(BruteForce(b), -1);
    EXPECT_EQ(SolveBoard(b).status, SolveOutcome::Status::Unsolvable);
  }
}

TEST(Solver, GreedySearchSolvesButMayTakeLonger) {
  std::mt19937 rng(5);
  for (int i = 0; i < 40; ++i) {
    Board b = RandomBoard(rng);
    SolveOutcome exact = SolveBoard(b), quick = SolveBoard(b, {100000, 4.0});
    ASSERT_EQ(exact.status, quick.status);
    if (exact.status == SolveOutcome::Status::Solved) {
      EXPECT_GE(quick.moves.size(), exact.moves.size());
    }
  }
}

TEST(Solver, LevelApiAndBudget) {
  nrbf::Level level{{{0, 3, 0, 3}, {3, 0, 3, 0}, {-1, -1, -1, -1}}, {{-2.f, 0.f}, {0.f, 0.f}, {2.f, 0.f}}};
  auto moves = Solve(level);
  ASSERT_TRUE(moves.has_value());
  EXPECT_EQ(moves->size(), 10u);
  // A budget too small to finish gives no answer rather than a wrong one.
  EXPECT_FALSE(Solve(level, {5, 1.0}).has_value());
  EXPECT_EQ(SolveBoard(Board{{4, 4, 4}, {{0, 3, 0, 3}, {3, 0, 3, 0}, {}}}, {5, 1.0}).status, SolveOutcome::Status::OverBudget);
  // Not a board: a hoop floats above an empty slot.
  EXPECT_FALSE(Solve({{{0, -1}}, {{0.f, 0.f}}}).has_value());
  // Already solved: nothing to do.
  auto none = Solve({{{1, 1}, {-1, -1}}, {{0.f, 0.f}, {2.f, 0.f}}});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace rp::levelkit
