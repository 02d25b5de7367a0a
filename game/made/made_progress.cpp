/*
 * Keeps the player's results for daily and endless levels in the key store: the best stars of each
 * level, the run of days solved and the endless level reached. Star counts and the endless level
 * are checked when read, so a damaged value reads as a fresh start.
 */
#include "game/made/made_progress.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "game/progress/keys.h"

namespace game {

using rp::rules::Date;
using rp::rules::DayNumber;

Date LocalDate(std::time_t when) {
  std::tm local{};
#if defined(_WIN32)
  // The Windows call takes the same two arguments in the opposite order.
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int MadeProgress::Stars(const std::string& key) const {
  int stars = store_.GetInt(key, 0);
  if (stars < 0 || stars > 3) {
    rp::LogWarning("stored " + key + " of " + std::to_string(stars) + " is not a count of stars; reading it as none");
    return 0;
  }
  return stars;
}

void MadeProgress::KeepBetter(const std::string& key, int stars) {
  stars = std::clamp(stars, 0, 3);
  // A stored count outside 0 to 3 reads as 0 here, so the next star earned overwrites it.
  if (stars > Stars(key)) store_.SetInt(key, stars);
}

int MadeProgress::DailyStars(Date date) const { return Stars(keys::DailyStars(rp::rules::FormatDate(date))); }

void MadeProgress::DailySolved(Date date, int stars) {
  KeepBetter(keys::DailyStars(rp::rules::FormatDate(date)), stars);
  int64_t day = DayNumber(date);
  bool any = store_.HasKey(keys::kDailyLastSolved);
  int64_t last = store_.GetInt(keys::kDailyLastSolved, 0);
  // Solving the same or an earlier day again can better its stars but leaves the streak alone.
  if (any && day <= last) return;
  // With day 100 solved last and a streak of 4, day 101 makes it 5 and day 103 starts again at 1.
  int streak = any && day == last + 1 ? std::max(store_.GetInt(keys::kDailyStreak, 0), 0) + 1 : 1;
  // Both in one transaction, so a killed game never keeps a count that runs to another day.
  store_.SetInts({{keys::kDailyLastSolved, int32_t(day)}, {keys::kDailyStreak, streak}});
}

int MadeProgress::Streak(Date today) const {
  if (!store_.HasKey(keys::kDailyLastSolved)) return 0;
  int64_t last = store_.GetInt(keys::kDailyLastSolved, 0);
  int64_t day = DayNumber(today);
  // A streak that ended yesterday still counts, as today can yet extend it; a last day later than
  // today shows none.
  if (last > day || day - last > 1) return 0;
  return std::max(store_.GetInt(keys::kDailyStreak, 0), 0);
}

int MadeProgress::EndlessLevel() const {
  int level = store_.GetInt(keys::kEndlessLevel, 1);
  if (level < 1) {
    rp::LogWarning("stored endless level " + std::to_string(level) + " does not exist; playing endless level 1");
    return 1;
  }
  return level;
}

int MadeProgress::EndlessStars(int level) const { return Stars(keys::EndlessStars(level)); }

void MadeProgress::EndlessSolved(int level, int stars) {
  KeepBetter(keys::EndlessStars(level), stars);
  int current = EndlessLevel();
  // Replaying an earlier level does not move the player on, and the limit check keeps current + 1
  // from overflowing.
  if (level == current && current < std::numeric_limits<int>::max()) store_.SetInt(keys::kEndlessLevel, current + 1);
}

}  // namespace game
