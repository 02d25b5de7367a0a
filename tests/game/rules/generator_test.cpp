#include "game/rules/generator.h"

#include <gtest/gtest.h>

#include <set>


namespace rp::rules {
namespace {

TEST(Generator, LevelOneIsATwoColourTutorial) {
  GeneratedLevel g = GenerateLevel(1, 1);
  ASSERT_EQ(g.level.vialContents.size(), 3u);
  std::set<int32_t> colours;
  for (const auto& vial : g.level.vialContents) {
    EXPECT_EQ(vial.size(), 4u);
    for (int32_t c : vial)
      if (c != nrbf::kNullColor) colours.insert(c);
  }
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_TRUE(g.optimal);
  EXPECT_GE(g.moves, 2);
  EXPECT_LE(g.moves, 8);
  EXPECT_EQ(rules::Solve(g.level)->size(), size_t(g.moves));
}

TEST(Generator, LevelsAcrossTheCurvePassValidationAndAreRepeatable) {
  // A small budget keeps this quick (each position weighs its waits at length); late levels then
  // carry an upper bound.
  const rules::SolveLimits budget{60.0, size_t(8) << 20, 3000};
  for (int number : {2, 13, 26, 40, 95}) {
    SCOPED_TRACE(number);
    GeneratedLevel g = GenerateLevel(number, 3, budget);
    EXPECT_EQ(g.level, GenerateLevel(number, 3, budget).level);
    EXPECT_NE(g.level, GenerateLevel(number, 4, budget).level);
    EXPECT_LE(g.level.vialContents.size(), 14u);
    EXPECT_LE(g.colours, 12);
    for (const auto& vial : g.level.vialContents) {
      EXPECT_GE(vial.size(), 3u);
      EXPECT_LE(vial.size(), 5u);
    }
    // A shortest length must be what the solver finds; an upper bound at least what it needs.
    Board b;
    std::string why;
    ASSERT_TRUE(rules::BoardFromLevel(g.level, b, why));
    if (g.optimal) {
      EXPECT_EQ(rules::SolveBoard(b).moves.size(), size_t(g.moves));
    } else {
      EXPECT_GE(g.moves, rules::LowerBound(b));
    }
  }
}

TEST(Generator, PositionsAreCentredRowsOfAtMostFive) {
  auto three = PostPositions(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_FLOAT_EQ(three[0][0], -1.65f);
  EXPECT_FLOAT_EQ(three[2][0], 1.65f);
  auto fourteen = PostPositions(14);
  ASSERT_EQ(fourteen.size(), 14u);
  EXPECT_FLOAT_EQ(fourteen[0][0], -3.3f);
  EXPECT_FLOAT_EQ(fourteen[0][1], 2.75f);
  EXPECT_FLOAT_EQ(fourteen[13][1], -1.65f);
  float sum = 0;
  for (auto& p : fourteen) sum += p[0];
  EXPECT_NEAR(sum, 0.f, 1e-4f);
}

}  // namespace
}  // namespace rp::rules
