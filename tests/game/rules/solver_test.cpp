#include "game/rules/solver.h"

#include <gtest/gtest.h>

#include "game/rules/packed_board.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

namespace rp::rules {
namespace {

std::string KeyOf(const Board& b) {
  std::string k;
  for (const auto& p : b.posts) {
    for (int8_t c : p) k += char('a' + c);
    k += '|';
  }
  return k;
}

// A plain breadth-first search over the rules' own moves, with no bound, no pruning and no
// merging of equal posts: the reference for the shortest length (-1: no solution).
int BreadthFirst(const Board& start) {
  if (start.IsSolved()) return 0;
  std::unordered_map<std::string, int> dist{{KeyOf(start), 0}};
  std::deque<Board> queue{start};
  while (!queue.empty()) {
    Board b = std::move(queue.front());
    queue.pop_front();
    int d = dist[KeyOf(b)];
    for (int x = 0; x < b.PostCount(); ++x)
      for (int y = 0; y < b.PostCount(); ++y)
        if (b.CanMove({x, y})) {
          Board n = b;
          n.Apply({x, y});
          if (n.IsSolved()) return d + 1;
          if (dist.emplace(KeyOf(n), d + 1).second) queue.push_back(std::move(n));
        }
  }
  return -1;
}

// 3 to 7 posts of capacity 1 to 6: some filled with a colour and scrambled by random moves, so
// most boards can be solved; a third of the smaller ones dealt at random, so some cannot.
Board RandomBoard(std::mt19937& rng) {
  Board b;
  int posts = 3 + int(rng() % 5);
  int slots = 0;
  for (int p = 0; p < posts; ++p) {
    b.capacity.push_back(1 + int(rng() % 6));
    slots += b.capacity.back();
  }
  b.posts.resize(size_t(posts));
  // Hoops stay few enough for the reference search, and leave at least one free slot.
  int hoops = 0, limit = std::min(posts >= 6 ? 6 : 8, slots - 1);
  for (int p = 0; p < posts; ++p) {
    if (rng() % 3 == 0 || hoops + b.capacity[size_t(p)] > limit) continue;
    int8_t colour = int8_t(rng() % 4);
    b.posts[size_t(p)].assign(size_t(b.capacity[size_t(p)]), colour);
    hoops += b.capacity[size_t(p)];
  }
  if (rng() % 3 == 0 && posts <= 5) {
    std::vector<int8_t> all;
    for (auto& p : b.posts) {
      all.insert(all.end(), p.begin(), p.end());
      p.clear();
    }
    // Colours drawn afresh, so their counts often fit no set of posts.
    for (int8_t& c : all) c = int8_t(rng() % 3);
    for (int8_t c : all) {
      int p;
      do p = int(rng() % size_t(posts));
      while (int(b.posts[size_t(p)].size()) >= b.capacity[size_t(p)]);
      b.posts[size_t(p)].push_back(c);
    }
    return b;
  }
  for (int k = 0, moves = 4 + int(rng() % 30); k < moves; ++k) {
    Move m{int(rng() % size_t(posts)), int(rng() % size_t(posts))};
    if (b.CanMove(m)) b.Apply(m);
  }
  return b;
}

// The packed form the bound works on.
packed::Shape ShapeAndWords(const Board& b, uint64_t (&w)[kMaxPosts]) {
  packed::Shape s = packed::MakeShape(b);
  std::fill(std::begin(w), std::end(w), 0);
  packed::PackPosts(s, b, w);
  return s;
}

// The bound as a pass weighs it where it could cut just past `left` moves: the waits between
// posts tried choice by choice, the colours that keep nothing placed on every post they could
// take. Above `left` it would rule out a solution of that length.
int BoundAtCut(const Board& b, int left) {
  uint64_t w[kMaxPosts];
  packed::Shape s = ShapeAndWords(b, w);
  int base = packed::BaseBound(s, w);
  return base > left ? base : base + packed::Blocked(s, w, left - base + 1);
}

// Both forms of the bound at every position of a shortest solution stay within the moves left.
void ExpectAdmissibleAlong(Board b, const std::vector<Move>& shortest, const std::string& where) {
  for (size_t k = 0; k <= shortest.size(); ++k) {
    int left = int(shortest.size() - k);
    EXPECT_LE(LowerBound(b), left) << where << " after " << k << " moves";
    EXPECT_LE(BoundAtCut(b, left), left) << where << " after " << k << " moves";
    if (k < shortest.size()) b.Apply(shortest[k]);
  }
}

void ExpectReplaysToSolved(Board b, const std::vector<Move>& moves, const std::string& where) {
  for (Move m : moves) {
    ASSERT_TRUE(b.CanMove(m)) << where << ": " << m.from << " -> " << m.to;
    b.Apply(m);
  }
  EXPECT_TRUE(b.IsSolved()) << where;
}

TEST(Solver, ProvesTheSameShortestLengthAsBreadthFirstSearch) {
  std::mt19937 rng(20261223);
  int solvable = 0, unsolvable = 0;
  std::array<int, 7> capacitySeen{};
  for (int i = 0; i < 600; ++i) {
    Board b = RandomBoard(rng);
    for (int c : b.capacity) ++capacitySeen[size_t(c)];
    std::string where = "board " + std::to_string(i) + " " + KeyOf(b);
    int expected = BreadthFirst(b);
    Solution got = SolveBoard(b);
    if (expected < 0) {
      EXPECT_EQ(got.status, Solution::Status::Unsolvable) << where;
      ++unsolvable;
      continue;
    }
    ++solvable;
    ASSERT_EQ(got.status, Solution::Status::Proven) << where;
    EXPECT_EQ(int(got.moves.size()), expected) << where;
    EXPECT_EQ(got.bound, expected) << where;
    ExpectAdmissibleAlong(b, got.moves, where);
    ExpectReplaysToSolved(b, got.moves, where);
  }
  // Both kinds of board, and every capacity, must be well represented, or the comparison proves little.
  EXPECT_GT(solvable, 300);
  EXPECT_GT(unsolvable, 20);
  for (int c = 1; c <= 6; ++c) EXPECT_GT(capacitySeen[size_t(c)], 100) << "capacity " << c;
}

// Posts of one capacity, nearly full, every colour filling one post and dealt at random: boards
// where posts wait on one another, so hoops must step aside. With `empty`, that many posts are
// left out of the deal: colours that keep nothing then outnumber the empty posts they could take.
Board DenseBoard(std::mt19937& rng, int empty = 0) {
  // {5, 3, 4} leaves one slot in five posts: colours that keep nothing and have no empty post.
  static const int shapes[][3] = {{4, 3, 3}, {5, 2, 4}, {5, 3, 3}, {4, 2, 3}, {6, 2, 4}, {5, 3, 4}};
  static const int withEmpty[][3] = {{5, 2, 4}, {6, 2, 4}, {4, 3, 3}, {4, 2, 3}};
  const int* shape = empty ? withEmpty[rng() % std::size(withEmpty)] : shapes[rng() % std::size(shapes)];
  int posts = shape[0], capacity = shape[1], colours = shape[2];
  // Every hoop must find a slot: the empty posts are what the colours leave over.
  int dealt = std::max(posts - empty, colours);
  std::vector<int8_t> hoops;
  for (int c = 0; c < colours; ++c) hoops.insert(hoops.end(), size_t(capacity), int8_t(c));
  std::shuffle(hoops.begin(), hoops.end(), rng);
  Board b{std::vector<int>(size_t(posts), capacity), std::vector<std::vector<int8_t>>(size_t(posts))};
  for (int8_t c : hoops) {
    int p;
    do p = int(rng() % size_t(dealt));
    while (int(b.posts[size_t(p)].size()) >= capacity);
    b.posts[size_t(p)].push_back(c);
  }
  std::shuffle(b.posts.begin(), b.posts.end(), rng);
  return b;
}

TEST(Solver, TheBoundNeverOvershootsOnCrowdedBoards) {
  // Two posts each holding the other's hoop above their own: one of them steps aside.
  Board swap{{2, 2, 2}, {{0, 1}, {1, 0}, {}}};
  EXPECT_EQ(BreadthFirst(swap), 3);
  EXPECT_EQ(LowerBound(swap), 3);
  std::mt19937 rng(7);
  int raised = 0;
  for (int i = 0; i < 150; ++i) {
    Board b = DenseBoard(rng);
    std::string where = "dense board " + std::to_string(i) + " " + KeyOf(b);
    int expected = BreadthFirst(b);
    Solution got = SolveBoard(b);
    ASSERT_EQ(got.status, expected < 0 ? Solution::Status::Unsolvable : Solution::Status::Proven) << where;
    if (expected < 0) continue;
    EXPECT_EQ(int(got.moves.size()), expected) << where;
    // With the quick search's solution sought after the first pass, a longer one must not pass
    // for the shortest, and one of the right length ends the search as proven.
    SolveLimits early;
    early.quickSearchAfter = 0;
    Solution bounded = SolveBoard(b, early);
    ASSERT_EQ(bounded.status, Solution::Status::Proven) << where;
    EXPECT_EQ(int(bounded.moves.size()), expected) << where;
    ExpectReplaysToSolved(b, bounded.moves, where + " with the upper bound");
    // Admissible at every position of a shortest solution, and zero exactly on solved boards.
    ExpectAdmissibleAlong(b, got.moves, where);
    Board at = b;
    for (size_t k = 0; k <= got.moves.size(); ++k) {
      EXPECT_EQ(LowerBound(at) == 0, at.IsSolved()) << where << " after " << k << " moves";
      if (k < got.moves.size()) at.Apply(got.moves[k]);
    }
    raised += LowerBound(b) == expected;
    ExpectReplaysToSolved(b, got.moves, where);
  }
  // Weighing every choice of where the colours end and the lightest cut of the waits makes the
  // bound exact at the start of nearly all of them (143 of 150; greedy packing of the cycles
  // alone managed 124), and a weaker bound would prove the pack's largest levels only in hours.
  EXPECT_GE(raised, 140);
}

TEST(Solver, AWeighingOfTheWaitsCutShortStillAnswersALowerBound) {
  std::mt19937 rng(5);
  std::atomic<bool> stop{true};
  packed::Interrupt raised{std::chrono::steady_clock::time_point::max(), &stop};
  packed::Interrupt late{std::chrono::steady_clock::time_point::min(), nullptr};
  int shorter = 0;
  for (int i = 0; i < 60; ++i) {
    Board b = DenseBoard(rng);
    uint64_t w[kMaxPosts];
    packed::Shape s = ShapeAndWords(b, w);
    ASSERT_TRUE(packed::WaitsWeighedExactly(s));
    int exact = packed::WaitsExactly(s, w);
    for (const packed::Interrupt* cut : {&raised, &late}) {
      int weighed = packed::WaitsExactly(s, w, cut);
      EXPECT_LE(weighed, exact) << KeyOf(b);
      shorter += weighed < exact;
      // With a cut, the answer reaches it only where the full weighing does.
      for (int at = 1; at <= exact + 1; ++at)
        if (packed::Waits(s, w, at, cut) >= at) {
          EXPECT_GE(exact, at) << KeyOf(b) << " cut at " << at;
        }
    }
  }
  // Some weighings are long enough to be cut short, or this shows nothing.
  EXPECT_GT(shorter, 0);
}

TEST(Solver, ColoursThatCanSplitOverSmallerPostsAreWeighedTheGreedyWay) {
  // Seven hoops of a colour fill posts of 4 and 3; five fill only a post of 5.
  struct Case {
    std::vector<int> capacity;
    std::vector<std::vector<int8_t>> posts;
    bool single;
  };
  for (const Case& c : {Case{{4, 3, 4}, {{0, 0, 0, 0}, {0, 0, 0}, {}}, false},
                        Case{{5, 4, 3}, {{0, 0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2}}, true},
                        Case{{2, 2, 4}, {{0, 0}, {0, 0}, {}}, false}}) {
    Board b{c.capacity, c.posts};
    EXPECT_EQ(packed::MakeShape(b).singlePostColours, c.single) << KeyOf(b);
  }
}

TEST(Solver, TheBoundNeverOvershootsWhereColoursThatKeepNothingOutnumberTheEmptyPosts) {
  // Colours 0 and 1 keep nothing and there is one empty post: one of them must take a post in
  // use, whose hoops wait on the posts that hold its own.
  Board contest{{2, 2, 2, 2, 2}, {{2, 1}, {2, 0}, {3, 0}, {3, 1}, {}}};
  ASSERT_EQ(BreadthFirst(contest), 7);
  EXPECT_EQ(BoundAtCut(contest, 6), 7);
  std::mt19937 rng(11);
  int solvable = 0;
  for (int i = 0; i < 120; ++i) {
    Board b = DenseBoard(rng, 1 + int(rng() % 2));
    std::string where = "board with empty posts " + std::to_string(i) + " " + KeyOf(b);
    int expected = BreadthFirst(b);
    Solution got = SolveBoard(b);
    ASSERT_EQ(got.status, expected < 0 ? Solution::Status::Unsolvable : Solution::Status::Proven) << where;
    if (expected < 0) continue;
    ++solvable;
    EXPECT_EQ(int(got.moves.size()), expected) << where;
    ExpectAdmissibleAlong(b, got.moves, where);
    ExpectReplaysToSolved(b, got.moves, where);
  }
  EXPECT_GT(solvable, 100);
}

TEST(Solver, ProvesBoardsUnsolvable) {
  const Board cases[] = {
      {{2, 2}, {{0, 1}, {1, 0}}},      // no room for any move
      {{2, 2, 2}, {{0, 0}, {0}, {}}},  // three hoops of a colour cannot fill posts of two
      {{2, 3}, {{0, 1}, {0}}},         // a lone hoop fills no post
      {{3, 3, 1}, {{0, 1, 0}, {1, 0, 1}, {}}},  // room enough to shuffle, never to sort
  };
  for (const Board& b : cases) {
    ASSERT_EQ(BreadthFirst(b), -1) << KeyOf(b);
    EXPECT_EQ(SolveBoard(b).status, Solution::Status::Unsolvable) << KeyOf(b);
  }
}

// Twelve colours on fourteen posts of four: the size of the pack's last levels.
Board Crowded() {
  return {std::vector<int>(14, 4),
          {{9, 9, 8}, {7, 7, 1, 11}, {}, {1, 2, 3, 0}, {4, 4}, {11, 8, 6, 4}, {7, 3, 4, 5}, {10, 5, 11, 2}, {8, 6, 6},
           {10, 5, 10, 5}, {3, 0, 10, 8}, {6, 11, 0, 9}, {1, 2, 7, 0}, {2, 9, 1, 3}}};
}

TEST(Solver, OutOfTimeItSaysUnprovenAndGivesTheBestItFound) {
  Board b = Crowded();
  Solution quick = SolveBoard(b, {1e-6, size_t(1) << 20, 0});
  ASSERT_EQ(quick.status, Solution::Status::Unproven);
  // The bound it reached is one: never above the shortest, never below the plain count.
  Solution full = SolveBoard(b);
  ASSERT_EQ(full.status, Solution::Status::Proven);
  EXPECT_LE(quick.bound, int(full.moves.size()));
  uint64_t w[kMaxPosts];
  EXPECT_GE(quick.bound, packed::BaseBound(ShapeAndWords(b, w), w));
  if (!quick.moves.empty()) {
    EXPECT_GE(int(quick.moves.size()), quick.bound);
    ExpectReplaysToSolved(b, quick.moves, "unproven");
  }
  // A position budget gives the same honest answer, and the same one on every machine: twenty
  // positions cannot even walk a line of its length.
  Solution counted = SolveBoard(b, {60, size_t(1) << 20, 20});
  EXPECT_EQ(counted.status, Solution::Status::Unproven);
  EXPECT_EQ(counted.bound, SolveBoard(b, {60, size_t(1) << 20, 20}).bound);
}

// A search made in pieces, stopped after every few positions and taken up again, answers what one
// Solve answers, counts the same positions and leaves the table as Solve would: the next search on
// the same solver answers alike too. Boards solvable and not, found, cut short by positions, and a
// walk over every reachable position among them.
TEST(Solver, ASearchInPiecesAnswersAsOneSolveDoes) {
  std::mt19937 rng(20270104);
  std::vector<Board> boards;
  for (int i = 0; i < 60; ++i) boards.push_back(RandomBoard(rng));
  for (int i = 0; i < 12; ++i) boards.push_back(DenseBoard(rng, i % 3 == 0 ? 1 : 0));
  boards.push_back(Crowded());
  int unsolvable = 0, cut = 0;
  for (size_t i = 0; i < boards.size(); ++i) {
    const Board& b = boards[i];
    SCOPED_TRACE("board " + std::to_string(i) + " " + KeyOf(b));
    SolveLimits limits;
    limits.quickSearch = false;
    limits.maxPositions = i >= 60 && i % 2 == 0 ? 10 : 0;
    Solver whole(limits), pieces(limits);
    for (int round = 0; round < 2; ++round) {
      Solution a = whole.Solve(b);
      pieces.Begin(b);
      std::optional<Solution> got;
      int calls = 0;
      for (uint64_t k = 0; !got; ++k) {
        SolvePause pause;
        pause.positions = 1 + k % 5;
        got = pieces.Continue(pause);
        ++calls;
      }
      EXPECT_EQ(got->status, a.status);
      EXPECT_EQ(got->moves, a.moves);
      EXPECT_EQ(got->bound, a.bound);
      EXPECT_EQ(got->positions, a.positions);
      EXPECT_EQ(got->limit, a.limit);
      EXPECT_EQ(got->peakBytes, a.peakBytes);
      if (a.positions > 10) {
        EXPECT_GT(calls, 1);
      }
      unsolvable += round == 0 && a.status == Solution::Status::Unsolvable;
      cut += round == 0 && a.limit == Solution::Limit::Positions;
    }
  }
  EXPECT_GT(unsolvable, 3);
  EXPECT_GT(cut, 1);
}

TEST(Solver, NextMoveFollowsAShortestSolution) {
  Board b{{4, 4, 4, 4}, {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}, {}}};
  Solver solver;
  Solution first = solver.Solve(b);
  ASSERT_EQ(first.status, Solution::Status::Proven);
  int left = int(first.moves.size());
  while (left > 0) {
    auto m = solver.NextMove(b);
    ASSERT_TRUE(m.has_value());
    ASSERT_TRUE(b.CanMove(*m));
    b.Apply(*m);
    --left;
    Solution now = solver.Solve(b);
    ASSERT_EQ(now.status, Solution::Status::Proven);
    EXPECT_EQ(int(now.moves.size()), left);
  }
  EXPECT_TRUE(b.IsSolved());
  EXPECT_FALSE(solver.NextMove(b).has_value());
}

TEST(Solver, LevelApi) {
  nrbf::Level level{{{0, 3, 0, 3}, {3, 0, 3, 0}, {-1, -1, -1, -1}}, {{-2.f, 0.f}, {0.f, 0.f}, {2.f, 0.f}}};
  auto moves = Solve(level);
  ASSERT_TRUE(moves.has_value());
  EXPECT_EQ(moves->size(), 10u);
  // Not a board: a hoop floats above an empty slot.
  EXPECT_FALSE(Solve({{{0, -1}}, {{0.f, 0.f}}}).has_value());
  // Already solved: nothing to do.
  auto none = Solve({{{1, 1}, {-1, -1}}, {{0.f, 0.f}, {2.f, 0.f}}});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace rp::rules
