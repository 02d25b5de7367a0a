#pragma once
// The levels the game makes for itself: the puzzle of the day, made from the date alone, and the
// levels of the endless road, each made from its number alone. Every level made has a par the
// solver proved; the rule from date or number to level is versioned (docs/levels-daily-endless.md),
// so a later release makes the same level for the same date or number.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/nrbf/level_record.h"
#include "game/rules/board.h"
#include "game/rules/solver.h"

namespace rp::rules {

// The version of the rule from a date or an endless number to its level; a release that changes
// what is made for a date or number must raise it (and the stored progress keys by it).
inline constexpr int kMadeLevelRule = 1;

// A calendar date (proleptic Gregorian).
struct Date {
  int year = 1970, month = 1, day = 1;
  bool operator==(const Date&) const = default;
};

// Days since 1970-01-01; the day before is -1.
int64_t DayNumber(Date date);
Date DateOfDay(int64_t dayNumber);
// "YYYY-MM-DD" of a real date (a year from 1 to 9999), or none.
std::optional<Date> ParseDate(const std::string& text);
std::string FormatDate(Date date);

// What a made level looks like: one full post a colour, the spare posts, and the least par that
// is taken (a shorter proven par is tried again with the next seed).
struct Recipe {
  std::vector<int> colourCapacity;
  std::vector<int> spareCapacity;
  int minPar = 2;
  int scrambleMoves = 0;
};

Recipe DailyRecipe(Date date);
Recipe EndlessRecipe(int number);
uint64_t DailySeed(Date date);
uint64_t EndlessSeed(int number);

// What limits the making: positions, never time, so every machine makes the same level.
struct MakeBudget {
  // Positions one seed's proof may search; past them the seed is not used.
  uint64_t proofPositions = 100'000;
  // Positions searched in one step, so a step fits in a frame of the page. A slice goes on from
  // what the last one learned, but walking back to where it stopped costs positions too: a slice
  // much smaller than a pass of the proof makes no headway, and the seed's budget then ends it.
  uint64_t slicePositions = 5'000;
  // Seeds tried before the best proven one below the least par is taken.
  int seeds = 16;
  // Seeds tried at all; past them the making fails (never seen: a log line says so).
  int maxSeeds = 64;
};

struct MadeLevel {
  nrbf::Level level;
  int colours = 0;
  int par = 0;
  // A proven shortest solution, record-order post indices.
  std::vector<Move> solution;
  // The seed that made it, counted from 0, and the positions the proofs searched in all.
  int seedIndex = -1;
  uint64_t positions = 0;
  bool made = false;
  // A level proved rather than made (LevelMaker::Prove): the search showed that no sequence of
  // moves sorts it. Neither this nor `made` when the budget ran out first.
  bool unsolvable = false;
};

// Makes one level a step at a time: each step searches at most the budget's slice of positions,
// so the page calls it once a frame and the desktop's worker calls it in a loop; the level made
// is the same either way.
class LevelMaker {
 public:
  LevelMaker(uint64_t seed, Recipe recipe, MakeBudget budget = {});
  // Proves a level given whole (a shared link, a level of the pack without a listed proof)
  // instead of making one, a slice at a time: its result is the level itself, `made` with its
  // par and solution once the shortest is proven, `unsolvable` once no solution can exist, or
  // neither once `budget.proofPositions` are searched. The level must have passed
  // CheckRecordLimits.
  static LevelMaker Prove(nrbf::Level level, MakeBudget budget = {});
  ~LevelMaker();
  LevelMaker(LevelMaker&&) noexcept;
  LevelMaker& operator=(LevelMaker&&) noexcept;

  // One slice of work; true once the making is over (made, or failed).
  bool Step();
  // As much of the making as fits before the pause (at least one position of the proof), so that
  // a frame holds it however long a slice is: the slices, and so the level made, are Step's own,
  // only paused between positions. True once the making is over.
  bool Step(const SolvePause& pause);
  bool Done() const { return done_; }
  const MadeLevel& Result() const { return result_; }

 private:
  void StartSeed();
  bool ProveStep(const SolvePause& pause);
  void Finish(MadeLevel level);
  bool Work(const SolvePause& pause);

  uint64_t seed_;
  Recipe recipe_;
  // Prove: the level given, the only "seed".
  std::optional<nrbf::Level> given_;
  MakeBudget budget_;
  int seedIndex_ = 0;
  bool done_ = false;
  MadeLevel result_, bestShort_;
  // The seed being proved.
  Board board_;
  std::unique_ptr<Solver> solver_;
  // A slice begun on the solver and not yet answered.
  bool sliceUnderWay_ = false;
  uint64_t seedPositions_ = 0, totalPositions_ = 0;
};

LevelMaker DailyMaker(Date date, MakeBudget budget = {});
LevelMaker EndlessMaker(int number, MakeBudget budget = {});
// The whole making at once.
MadeLevel MakeDaily(Date date, MakeBudget budget = {});
MadeLevel MakeEndless(int number, MakeBudget budget = {});

}  // namespace rp::rules
