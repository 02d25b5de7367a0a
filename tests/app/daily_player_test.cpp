// The day's puzzle in the player, as a process: `--date D --daily --autoplay` plays the puzzle of
// that date through real taps, and the board it shows is the one the rule makes for the date (the
// dates and boards the level tool's and the rules' tests check too), solved in its proven par.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

using rp::testing::Quote;

// "R O . ." for each post bottom first, as the autoplay prints a board.
std::string BoardLine(const std::vector<std::vector<int32_t>>& contents) {
  std::string line;
  for (size_t i = 0; i < contents.size(); ++i) {
    if (i) line += " | ";
    std::vector<char> slots;
    for (auto it = contents[i].rbegin(); it != contents[i].rend(); ++it) slots.push_back(*it < 0 ? '.' : "ROYBCDGPMULK"[*it]);
    // Empty slots sit on top of the hoops whatever the record's order.
    std::stable_partition(slots.begin(), slots.end(), [](char c) { return c != '.'; });
    for (size_t s = 0; s < slots.size(); ++s) line += (s ? " " : "") + std::string(1, slots[s]);
  }
  return line;
}

TEST(DailyPlayer, PlaysTheDaysPuzzleOfTheDateGiven) {
  struct Case {
    const char* date;
    size_t posts;
    int par;
    std::vector<std::vector<int32_t>> contents;
  };
  const Case cases[] = {
#include "tests/support/daily_levels.inc"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    rp::testing::TempDir data;
    auto r = rp::testing::RunCommand(Quote(rp::testing::PlayerPath()) + " --headless --autoplay --daily --date " + c.date +
                                     " --data-dir " + Quote(data.Path().string()));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("level 1: " + BoardLine(c.contents) + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("level 1: solved in " + std::to_string(c.par) + " moves"), std::string::npos) << r.output;
  }
  auto bad = rp::testing::RunCommand(Quote(rp::testing::PlayerPath()) + " --headless --daily --date 2027-02-30");
  EXPECT_EQ(bad.status, 2) << bad.output;
}

}  // namespace
}  // namespace app
