/*
 * Runs ValidateLevel over a table of levels, two that must pass and the rest each with a planted
 * fault, and looks for the exact text of the reason expected for that fault.
 */
#include "tools/levelkit/validator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rp::levelkit {
namespace {

TEST(Validator, ReasonsForEveryFault) {
  // Shared by the position cases, so that only the post positions decide their outcome; the board
  // itself is solvable and not yet solved.
  const std::vector<std::vector<int32_t>> mixed = {{0, 3, 0, 3}, {3, 0, 3, 0}, {-1, -1, -1, -1}};
  const struct {
    const char* name;
    nrbf::Level level;
    const char* reason;  // nullptr: the level passes
  } cases[] = {
      {"good", {mixed, {{-1.65f, 0.55f}, {0.f, 0.55f}, {1.65f, 0.55f}}}, nullptr},
      {"stored floats at the box edge", {mixed, {{-3.5f, 2.9f}, {-1.65f, 2.9f}, {3.5f, -3.9f}}}, nullptr},
      {"off the board", {mixed, {{-3.6f, 0.f}, {0.f, 0.f}, {2.f, 0.f}}}, "post 0 at (-3.6, 0) is off the board"},
      {"below the board", {mixed, {{-2.f, 0.f}, {0.f, -4.f}, {2.f, 0.f}}}, "post 1 at (0, -4) is off the board"},
      {"not a number", {mixed, {{-2.f, 0.f}, {0.f, NAN}, {2.f, 0.f}}}, "post 1 at (0, nan) is off the board"},
      {"posts too close", {mixed, {{-1.f, 0.f}, {0.4f, 0.f}, {2.f, 0.f}}}, "posts at x -1 and 0.4 on row y 0 are closer than 1.5"},
      {"rows too close", {mixed, {{-2.f, 0.f}, {0.f, 2.f}, {2.f, 0.f}}}, "rows at y 0 and 2 are closer than 2.1"},
      {"already solved", {{{1, 1}, {-1, -1}}, {{-1.f, 0.f}, {1.f, 0.f}}}, "already solved"},
      {"unsolvable", {{{0, 1}, {1, 0}}, {{-1.f, 0.f}, {1.f, 0.f}}}, "no solution exists"},
      {"floating hoop", {{{2, -1}, {-1, -1}}, {{-1.f, 0.f}, {1.f, 0.f}}}, "post 0 has a hoop above an empty slot"},
      {"no posts", {}, "no posts"},
  };
  for (const auto& c : cases) {
    auto reasons = ValidateLevel(c.level);
    if (!c.reason) {
      EXPECT_TRUE(reasons.empty()) << c.name << ": " << (reasons.empty() ? "" : reasons[0]);
      continue;
    }
    // Other reasons may stand beside the expected one, so the whole list is searched, but the text
    // must match exactly.
    bool found = false;
    for (const auto& r : reasons) found |= r == c.reason;
    // An empty list means the faulty level passed; testing for it also keeps reasons[0] from being
    // read then.
    EXPECT_TRUE(found) << c.name << ": " << (reasons.empty() ? "(passed)" : reasons[0]);
  }
}

}  // namespace
}  // namespace rp::levelkit
