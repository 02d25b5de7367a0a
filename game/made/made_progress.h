#pragma once
// What the player has done on the levels the game makes: the day's puzzles (stars by date and the
// count of days in a row solved) and the endless road (the level reached and stars by level).
// Handed only the settings store; the dates it is given are the player's local dates, so a test
// supplies them instead of the wall clock.
#include <ctime>

#include "engine/prefs/settings_store.h"
#include "game/rules/level_maker.h"

namespace game {

// The local calendar date at `when` (the player's time zone).
rp::rules::Date LocalDate(std::time_t when);

class MadeProgress {
 public:
  explicit MadeProgress(rp::SettingsStore& store) : store_(store) {}

  // The most stars earned on the day's puzzle of `date`, 0 while it is unsolved.
  int DailyStars(rp::rules::Date date) const;
  // A solve of the day's puzzle of `date`: better stars are kept, fewer never replace them. The
  // count of days in a row grows when `date` is the day after the last day solved, starts again
  // at 1 after a missed day, and stays on a second solve of a day or a solve of an earlier one.
  void DailySolved(rp::rules::Date date, int stars);
  // The count of days in a row as shown on `today`: 0 once a day has passed unsolved since the
  // last day solved.
  int Streak(rp::rules::Date today) const;

  // The endless level the player is on, from 1.
  int EndlessLevel() const;
  int EndlessStars(int level) const;
  // A solve of endless level `level`: better stars are kept; the road moves on only from the
  // level the player is on, so a replay of an earlier one leaves it where it is.
  void EndlessSolved(int level, int stars);

 private:
  int Stars(const std::string& key) const;
  void KeepBetter(const std::string& key, int stars);

  rp::SettingsStore& store_;
};

}  // namespace game
