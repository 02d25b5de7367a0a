#include "game/rules/level_maker.h"

#include <algorithm>
#include <cstdio>

#include "game/rules/generator.h"
#include "game/rules/level_limits.h"

namespace rp::rules {

namespace {

// One step of the splitmix64 sequence: every seed of the rule goes through it, so nearby dates
// and numbers give unrelated boards.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The salts of the two roads ("DAILY" and "ENDLESS" in ASCII), so day n and endless level n differ.
constexpr uint64_t kDailySalt = 0x4441494C59ull;
constexpr uint64_t kEndlessSalt = 0x454E444C455353ull;

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

// Counted in eras of 400 years from 1 March 0000, where the leap day falls last in the year.
int64_t DayNumber(Date d) {
  int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  int64_t dayOfYear = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

Date DateOfDay(int64_t n) {
  n += 719468;
  int64_t era = (n >= 0 ? n : n - 146096) / 146097;
  int64_t dayOfEra = n - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t mp = (5 * dayOfYear + 2) / 153;
  Date d;
  d.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  d.month = int(mp < 10 ? mp + 3 : mp - 9);
  d.year = int(yearOfEra + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

std::optional<Date> ParseDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  Date d{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month)) return std::nullopt;
  return d;
}

std::string FormatDate(Date d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

uint64_t DailySeed(Date date) { return Mix(Mix(kDailySalt + kMadeLevelRule) ^ uint64_t(DayNumber(date))); }
uint64_t EndlessSeed(int number) { return Mix(Mix(kEndlessSalt + kMadeLevelRule) ^ uint64_t(number)); }

// Six to ten posts: two spare ones and four to eight colours of four hoops, the size drawn from
// the seed, so a week has small and large boards.
Recipe DailyRecipe(Date date) {
  Recipe r;
  int posts = 6 + int(Mix(DailySeed(date)) % 5);
  int colours = posts - 2;
  r.colourCapacity.assign(size_t(colours), 4);
  r.spareCapacity = {4, 4};
  int hoops = colours * 4;
  r.minPar = hoops / 2 + 2;
  r.scrambleMoves = hoops * 3;
  return r;
}

// Harder as the number grows: a colour more every eight levels up to nine (eleven posts), the
// second spare post a place shorter from level 25 on, and a longer least par; past level 60 the
// size stays and the par keeps a saw. Ten colours would make some proofs take seconds.
Recipe EndlessRecipe(int number) {
  Recipe r;
  int n = std::max(number, 1);
  int colours = std::min(9, 3 + (n - 1) / 8);
  r.colourCapacity.assign(size_t(colours), 4);
  r.spareCapacity = {4, n >= 25 ? 3 : 4};
  int hoops = colours * 4;
  r.minPar = hoops / 2 + std::min(n, 60) / 10 + (n % 3 == 0 ? 2 : 0);
  r.scrambleMoves = hoops * 3 + std::min(n, 60);
  return r;
}

LevelMaker::LevelMaker(uint64_t seed, Recipe recipe, MakeBudget budget)
    : seed_(seed), recipe_(std::move(recipe)), budget_(budget) {}
LevelMaker LevelMaker::Prove(nrbf::Level level, MakeBudget budget) {
  LevelMaker maker(0, Recipe{}, budget);
  maker.given_ = std::move(level);
  return maker;
}

LevelMaker::~LevelMaker() = default;
LevelMaker::LevelMaker(LevelMaker&&) noexcept = default;
LevelMaker& LevelMaker::operator=(LevelMaker&&) noexcept = default;

void LevelMaker::StartSeed() {
  if (given_) {
    board_ = PlayedBoard(*given_);
  } else {
    std::mt19937_64 rng(Mix(seed_ ^ Mix(uint64_t(seedIndex_))));
    board_ = SolvedBoard(recipe_.colourCapacity, recipe_.spareCapacity, rng);
    Scramble(board_, recipe_.scrambleMoves, rng);
  }
  // Slices of the proof: a slice cut short answers at once, and the next one goes on from what
  // the table learned. Only positions limit it, so a slow machine makes the same level.
  SolveLimits limits;
  limits.seconds = 1e6;
  limits.memoryBytes = size_t(16) << 20;
  limits.maxPositions = budget_.slicePositions;
  limits.quickSearch = false;
  solver_ = std::make_unique<Solver>(limits);
  sliceUnderWay_ = false;
  seedPositions_ = 0;
}

void LevelMaker::Finish(MadeLevel level) {
  result_ = std::move(level);
  result_.positions = totalPositions_;
  solver_.reset();
  done_ = true;
}

bool LevelMaker::Step() { return Work({}); }
bool LevelMaker::Step(const SolvePause& pause) { return Work(pause); }

bool LevelMaker::Work(const SolvePause& pause) {
  if (done_) return true;
  if (!solver_) StartSeed();
  if (given_) return ProveStep(pause);
  bool next = board_.IsSolved();
  if (!next) {
    if (!sliceUnderWay_) {
      solver_->Begin(board_);
      sliceUnderWay_ = true;
    }
    std::optional<Solution> sliced = solver_->Continue(pause);
    if (!sliced) return false;
    sliceUnderWay_ = false;
    Solution s = std::move(*sliced);
    seedPositions_ += s.positions;
    totalPositions_ += s.positions;
    if (s.status == Solution::Status::Proven) {
      MadeLevel made;
      made.level.vialContents = ContentsOf(board_);
      made.level.vialPositions = PostPositions(board_.PostCount());
      made.colours = int(recipe_.colourCapacity.size());
      made.par = int(s.moves.size());
      made.solution = s.moves;
      made.seedIndex = seedIndex_;
      made.made = true;
      if (made.par >= recipe_.minPar) {
        Finish(std::move(made));
        return true;
      }
      if (made.par > bestShort_.par) bestShort_ = std::move(made);
      next = true;
    } else if (s.status == Solution::Status::Unsolvable || seedPositions_ >= budget_.proofPositions) {
      next = true;
    }
  }
  if (!next) return false;
  solver_.reset();
  ++seedIndex_;
  if (seedIndex_ >= budget_.seeds && bestShort_.made && bestShort_.par >= 2) Finish(std::move(bestShort_));
  else if (seedIndex_ >= budget_.maxSeeds) Finish(MadeLevel{});
  return done_;
}

bool LevelMaker::ProveStep(const SolvePause& pause) {
  MadeLevel out;
  out.level = *given_;
  out.seedIndex = 0;
  std::vector<bool> seen(nrbf::kColorCount, false);
  for (const auto& post : board_.posts)
    for (int8_t c : post) seen[size_t(c)] = true;
  out.colours = int(std::count(seen.begin(), seen.end(), true));
  if (board_.IsSolved()) {
    out.made = true;
    Finish(std::move(out));
    return true;
  }
  if (!sliceUnderWay_) {
    solver_->Begin(board_);
    sliceUnderWay_ = true;
  }
  std::optional<Solution> sliced = solver_->Continue(pause);
  if (!sliced) return false;
  sliceUnderWay_ = false;
  Solution s = std::move(*sliced);
  seedPositions_ += s.positions;
  totalPositions_ += s.positions;
  if (s.status == Solution::Status::Proven) {
    out.made = true;
    out.par = int(s.moves.size());
    out.solution = std::move(s.moves);
  } else if (s.status == Solution::Status::Unsolvable) {
    out.unsolvable = true;
  } else if (seedPositions_ < budget_.proofPositions) {
    return false;
  }
  Finish(std::move(out));
  return true;
}

LevelMaker DailyMaker(Date date, MakeBudget budget) { return LevelMaker(DailySeed(date), DailyRecipe(date), budget); }
LevelMaker EndlessMaker(int number, MakeBudget budget) { return LevelMaker(EndlessSeed(number), EndlessRecipe(number), budget); }

namespace {
MadeLevel Run(LevelMaker maker) {
  while (!maker.Step()) {
  }
  return maker.Result();
}
}  // namespace

MadeLevel MakeDaily(Date date, MakeBudget budget) { return Run(DailyMaker(date, budget)); }
MadeLevel MakeEndless(int number, MakeBudget budget) { return Run(EndlessMaker(number, budget)); }

}  // namespace rp::rules
