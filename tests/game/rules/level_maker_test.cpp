// The levels the game makes for itself: the day's puzzle from the date, endless levels from their
// numbers, each with a par the solver proves, and the same level on every machine and release.
#include "game/rules/level_maker.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "game/rules/replay.h"

namespace rp::rules {
namespace {

// A made level is a real board whose par is its proven shortest and whose solution solves it.
void ExpectProven(const MadeLevel& m) {
  ASSERT_TRUE(m.made);
  Board b;
  std::string why;
  ASSERT_TRUE(BoardFromLevel(m.level, b, why)) << why;
  EXPECT_FALSE(b.IsSolved());
  EXPECT_EQ(int(m.solution.size()), m.par);
  EXPECT_TRUE(ReplaysToSolved(b, m.solution, why)) << why;
  Solution again = SolveBoard(b);
  EXPECT_EQ(again.status, Solution::Status::Proven);
  EXPECT_EQ(int(again.moves.size()), m.par);
  EXPECT_EQ(m.level.vialPositions.size(), m.level.vialContents.size());
}

TEST(LevelMaker, DatesCountDaysAndReadOnlyRealDates) {
  struct Case {
    Date date;
    int64_t day;
  } cases[] = {{{1970, 1, 1}, 0}, {{1969, 12, 31}, -1}, {{2000, 2, 29}, 11016}, {{2000, 3, 1}, 11017},
               {{2024, 2, 29}, 19782}, {{2027, 1, 4}, 20822}, {{2100, 3, 1}, 47541}};
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.date));
    EXPECT_EQ(DayNumber(c.date), c.day);
    EXPECT_EQ(DateOfDay(c.day), c.date);
    EXPECT_EQ(ParseDate(FormatDate(c.date)), c.date);
  }
  for (const char* bad : {"", "2023-02-29", "2100-02-29", "2024-13-01", "2024-00-10", "2024-04-31", "2024-4-01", "20240401", "abcd-ef-gh", "0000-01-01"})
    EXPECT_FALSE(ParseDate(bad).has_value()) << bad;
}

// The rule from a date to its puzzle is versioned: these boards are what every release that keeps
// its version makes for these dates, whatever the machine or its standard library.
TEST(LevelMaker, TheDaysPuzzleIsFixedByTheDateAndProven) {
  struct Case {
    const char* date;
    size_t posts;
    int par;
    std::vector<std::vector<int32_t>> contents;
  };
  const Case cases[] = {
#include "tests/support/daily_levels.inc"
  };
  std::set<std::vector<std::vector<int32_t>>> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    MadeLevel m = MakeDaily(*ParseDate(c.date));
    ExpectProven(m);
    EXPECT_GE(m.level.vialContents.size(), 6u);
    EXPECT_LE(m.level.vialContents.size(), 10u);
    EXPECT_EQ(m.level.vialContents.size(), c.posts);
    EXPECT_EQ(m.par, c.par);
    EXPECT_EQ(m.level.vialContents, c.contents);
    seen.insert(m.level.vialContents);
  }
  EXPECT_EQ(seen.size(), std::size(cases));
}

TEST(LevelMaker, EndlessLevelsAreReproducibleProvenAndHarderAsTheyGo) {
  std::vector<int> pars, colours;
  std::set<std::vector<std::vector<int32_t>>> seen;
  for (int n = 1; n <= 50; ++n) {
    SCOPED_TRACE(n);
    MadeLevel m = MakeEndless(n);
    ExpectProven(m);
    EXPECT_EQ(m.level, MakeEndless(n).level);
    seen.insert(m.level.vialContents);
    pars.push_back(m.par);
    colours.push_back(m.colours);
  }
  EXPECT_EQ(seen.size(), 50u);
  // A trend, not a staircase: each ten levels ask more than the ten before on average.
  auto mean = [](const std::vector<int>& v, int from) { return std::accumulate(v.begin() + from, v.begin() + from + 10, 0.0) / 10; };
  for (int decade = 1; decade < 5; ++decade) {
    SCOPED_TRACE(decade);
    EXPECT_GT(mean(pars, decade * 10), mean(pars, (decade - 1) * 10));
    EXPECT_GT(mean(colours, decade * 10), mean(colours, (decade - 1) * 10));
  }
}

// A seed whose proof needs more positions than the budget is passed over for the next one.
TEST(LevelMaker, ASeedBeyondTheProofBudgetIsSkipped) {
  MakeBudget tight;
  tight.proofPositions = 1;
  tight.slicePositions = 1;
  tight.seeds = 4;
  tight.maxSeeds = 6;
  MadeLevel none = MakeEndless(48, tight);
  EXPECT_FALSE(none.made);
  MadeLevel full = MakeEndless(48);
  MakeBudget sliced;
  sliced.slicePositions = 40;
  LevelMaker maker = EndlessMaker(48, sliced);
  int steps = 0;
  while (!maker.Step()) ++steps;
  EXPECT_GE(steps, 1);
  ExpectProven(maker.Result());
  EXPECT_EQ(maker.Result().level, full.level);
}

// A made level's contents and solution, folded into one number for the table below.
uint64_t Fingerprint(const MadeLevel& m) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](int32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ uint8_t(v >> (8 * i))) * 0x100000001b3ull;
  };
  for (const auto& post : m.level.vialContents) {
    mix(int32_t(post.size()));
    for (int32_t c : post) mix(c);
  }
  for (const Move& mv : m.solution) {
    mix(mv.from);
    mix(mv.to);
  }
  return h;
}

// What rule 1 makes for these endless numbers: par, the seed taken, the positions its proofs
// searched in all, and the fingerprint of the board and its solution. 60 and 192 pass seeds over
// at the proof's budget, twenty slices each. The page makes a slice in pieces a frame; the pieces
// are cut anywhere between two positions and must change nothing of this.
TEST(LevelMaker, EndlessLevelsAreTheRulesOwnWhereverTheSlicesPause) {
  struct Case {
    int number, par, seed;
    uint64_t positions, fingerprint;
  };
  const Case cases[] = {
      {1, 9, 0, 11u, 0xbba0cbb4a480a90dull},       {2, 8, 0, 9u, 0x3140497ea526e1e1ull},
      {3, 8, 0, 12u, 0xa871de5f187497f0ull},       {5, 9, 0, 16u, 0xee8821a00d2799e6ull},
      {8, 7, 0, 9u, 0x1d79b9bf059d1d1eull},        {12, 12, 0, 14u, 0x0157c53b64eb56d2ull},
      {17, 17, 0, 61u, 0xb4ec0caf7f39241cull},     {24, 17, 1, 33u, 0x3eef7e65b0305081ull},
      {25, 15, 0, 20u, 0xa79726af88812944ull},     {31, 22, 0, 49u, 0xffb9aeb01bb4d7d0ull},
      {40, 20, 0, 120u, 0x5bf7c094643cac32ull},    {48, 30, 0, 54u, 0xacf5ab6b5260df69ull},
      {50, 27, 0, 68u, 0xd7bf400993995b73ull},     {60, 31, 2, 100154u, 0x134be3c8742448e6ull},
      {77, 28, 0, 54u, 0x7d62f55087e1d932ull},     {100, 25, 0, 40u, 0xdf368e0ac166395aull},
      {150, 26, 0, 42u, 0xd9b62250908b69f9ull},    {192, 28, 1, 100206u, 0x3a3feef0d719b461ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    MadeLevel whole = MakeEndless(c.number);
    ASSERT_TRUE(whole.made);
    EXPECT_EQ(whole.par, c.par);
    EXPECT_EQ(whole.seedIndex, c.seed);
    EXPECT_EQ(whole.positions, c.positions);
    EXPECT_EQ(Fingerprint(whole), c.fingerprint);
    // Pieces of a few positions, of varied length, as a frame's share of the clock would cut them.
    LevelMaker maker = EndlessMaker(c.number);
    int pieces = 0;
    for (uint64_t k = 0;; ++k) {
      SolvePause pause;
      pause.positions = 1 + (k * 7919) % 97;
      ++pieces;
      if (maker.Step(pause)) break;
    }
    const MadeLevel& cut = maker.Result();
    EXPECT_EQ(cut.level, whole.level);
    EXPECT_EQ(cut.solution, whole.solution);
    EXPECT_EQ(cut.par, whole.par);
    EXPECT_EQ(cut.seedIndex, whole.seedIndex);
    EXPECT_EQ(cut.positions, whole.positions);
    EXPECT_GE(uint64_t(pieces), whole.positions / 97);
  }
}

// A search cut short without its quick search answers at once with nothing, and the next call on
// the same solver goes on to the proof.
TEST(LevelMaker, ASlicedProofGoesOnWhereTheLastSliceStopped) {
  Board mixed{{4, 4, 4, 4}, {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}, {}}};
  SolveLimits limits;
  // More than a pass's walk back to where the last slice stopped, fewer than the whole proof.
  limits.maxPositions = 100;
  limits.quickSearch = false;
  Solver solver(limits);
  Solution s;
  int slices = 0;
  for (; slices < 100; ++slices) {
    s = solver.Solve(mixed);
    if (s.status != Solution::Status::Unproven) break;
    EXPECT_TRUE(s.moves.empty());
  }
  EXPECT_GE(slices, 1);
  ASSERT_EQ(s.status, Solution::Status::Proven);
  EXPECT_EQ(s.moves.size(), SolveBoard(mixed).moves.size());
}

// A level given whole is proved rather than made: its par and solution once proven, "unsolvable"
// once no order of moves sorts it, and neither once the budget's positions run out. The level
// itself, positions included, is what comes back, however finely the slices pause.
TEST(LevelMaker, ALevelGivenWholeIsProvedSliceBySlice) {
  const nrbf::Level mixed{{{0, 3, 0, 3}, {3, 0, 3, 0}, {-1, -1, -1, -1}, {-1, -1, -1, -1}}, {{-2.5f, 0}, {-0.8f, 0}, {0.8f, 0}, {2.5f, 0}}};
  const nrbf::Level stuck{{{3, 0}, {3, 0}, {-1}}, {{-1.65f, 0}, {0, 0}, {1.65f, 0}}};
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused after every position" : "whole slices");
    auto run = [&](LevelMaker maker) {
      SolvePause pause;
      for (int steps = 0; steps < 1'000'000; ++steps) {
        pause.until = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        if (paused ? maker.Step(pause) : maker.Step()) return maker.Result();
      }
      ADD_FAILURE() << "never done";
      return MadeLevel{};
    };
    MadeLevel proved = run(LevelMaker::Prove(mixed));
    ExpectProven(proved);
    EXPECT_EQ(proved.level, mixed);
    EXPECT_EQ(proved.colours, 2);
    EXPECT_FALSE(proved.unsolvable);

    MadeLevel none = run(LevelMaker::Prove(stuck));
    EXPECT_FALSE(none.made);
    EXPECT_TRUE(none.unsolvable);
    EXPECT_EQ(none.level, stuck);
  }
  // Within a budget of a few positions: neither proven nor refuted.
  MakeBudget tiny;
  tiny.proofPositions = 10;
  tiny.slicePositions = 5;
  LevelMaker short_ = LevelMaker::Prove(mixed, tiny);
  while (!short_.Step()) {
  }
  EXPECT_FALSE(short_.Result().made);
  EXPECT_FALSE(short_.Result().unsolvable);
}

}  // namespace
}  // namespace rp::rules
