// Progress on the levels the game makes, kept in a real settings file: stars by date and by
// endless level, the count of days in a row, and the endless road's place. The dates are given
// here, as the player's local dates, not read from the clock.
#include "game/made/made_progress.h"

#include <gtest/gtest.h>

#include "game/progress/keys.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

using rp::rules::Date;
using rp::rules::DateOfDay;
using rp::rules::DayNumber;

class MadeProgressTest : public ::testing::Test {
 protected:
  rp::testing::TempDir dir;
  rp::SettingsStore store = rp::SettingsStore::Open(dir.Path());
  MadeProgress progress{store};
  static Date Day(int offset) { return DateOfDay(DayNumber({2027, 2, 26}) + offset); }
};

TEST_F(MadeProgressTest, TheStreakCountsDaysInARowAndBreaksOnAMissedOne) {
  EXPECT_EQ(progress.Streak(Day(0)), 0);
  // Each step: the day solved, the day it is, and the count shown that day and the next.
  struct Step {
    int solved, today;
    int shownToday, shownNextDay;
  } steps[] = {
      {0, 0, 1, 1},   // first solve
      {1, 1, 2, 2},   // the next day
      {1, 1, 2, 2},   // the same day again counts once
      {2, 2, 3, 3},   // across the month's end: 28 February to 1 March 2027
      {-3, 2, 3, 3},  // an earlier day's puzzle solved late: no change
      {4, 4, 1, 1},   // 3 March missed: a new run
      {5, 5, 2, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.solved);
    progress.DailySolved(Day(s.solved), 2);
    EXPECT_EQ(progress.Streak(Day(s.today)), s.shownToday);
    EXPECT_EQ(progress.Streak(Day(s.today + 1)), s.shownNextDay);
  }
  // A day passed unsolved since the last: nothing in a row to show, and the next solve starts at 1.
  EXPECT_EQ(progress.Streak(Day(7)), 0);
  // The count outlives the run: a new store on the same file reads it.
  rp::SettingsStore again = rp::SettingsStore::Open(dir.Path());
  EXPECT_EQ(MadeProgress(again).Streak(Day(6)), 2);
}

TEST_F(MadeProgressTest, BetterStarsAreKeptByDateAndByEndlessLevel) {
  struct Case {
    int stars, kept;
  } cases[] = {{2, 2}, {1, 2}, {3, 3}, {2, 3}, {7, 3}};
  for (const auto& c : cases) {
    progress.DailySolved(Day(0), c.stars);
    progress.EndlessSolved(4, c.stars);
    EXPECT_EQ(progress.DailyStars(Day(0)), c.kept);
    EXPECT_EQ(progress.EndlessStars(4), c.kept);
  }
  EXPECT_EQ(progress.DailyStars(Day(1)), 0);
  EXPECT_EQ(store.GetInt(keys::DailyStars("2027-02-26"), 0), 3);
  // A damaged count of stars reads as none and is replaced by the next solve.
  store.SetInt(keys::EndlessStars(9), 40);
  EXPECT_EQ(progress.EndlessStars(9), 0);
  progress.EndlessSolved(9, 1);
  EXPECT_EQ(progress.EndlessStars(9), 1);
}

TEST_F(MadeProgressTest, TheEndlessRoadMovesOnOnlyFromTheLevelReached) {
  EXPECT_EQ(progress.EndlessLevel(), 1);
  progress.EndlessSolved(1, 3);
  progress.EndlessSolved(2, 1);
  EXPECT_EQ(progress.EndlessLevel(), 3);
  // Replaying level 1 leaves the road at 3.
  progress.EndlessSolved(1, 3);
  EXPECT_EQ(progress.EndlessLevel(), 3);
  EXPECT_EQ(store.GetInt(keys::kLevel, 1), 1);
  store.SetInt(keys::kEndlessLevel, -5);
  EXPECT_EQ(progress.EndlessLevel(), 1);
}

TEST(LocalDate, ReadsTheCalendarDayOfATime) {
  // Noon UTC is the same calendar day from UTC-11 to UTC+11.
  EXPECT_EQ(LocalDate(std::time_t(DayNumber({2027, 1, 4})) * 86400 + 12 * 3600), (Date{2027, 1, 4}));
}

}  // namespace
}  // namespace game
