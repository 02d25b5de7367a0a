// Making the levels the game makes for itself, as the player does on its worker: the day's puzzle
// for each of 365 dates and endless levels 1 to 200, with the median and the worst beside the
// budgets (0.5 s for the day's puzzle on the desktop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game/rules/level_maker.h"

namespace {

template <typename Make>
void Measure(benchmark::State& state, int count, Make make) {
  std::vector<double> seconds;
  uint64_t positions = 0;
  int seedsSkipped = 0;
  for (auto _ : state) {
    seconds.clear();
    for (int i = 0; i < count; ++i) {
      auto start = std::chrono::steady_clock::now();
      rp::rules::MadeLevel m = make(i);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      positions = std::max(positions, m.positions);
      seedsSkipped += m.seedIndex;
      benchmark::DoNotOptimize(m.level.vialContents.data());
    }
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000;
  state.counters["worst_ms"] = seconds.back() * 1000;
  state.counters["most_positions"] = double(positions);
  state.counters["seeds_passed_over"] = seedsSkipped;
}

// The 365 days from 1 January 2027.
void BM_MakeDailyPuzzle(benchmark::State& state) {
  int64_t first = rp::rules::DayNumber({2027, 1, 1});
  Measure(state, 365, [&](int i) { return rp::rules::MakeDaily(rp::rules::DateOfDay(first + i)); });
}
BENCHMARK(BM_MakeDailyPuzzle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MakeEndlessLevel(benchmark::State& state) {
  Measure(state, 200, [](int i) { return rp::rules::MakeEndless(i + 1); });
}
BENCHMARK(BM_MakeEndlessLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same makings as the page makes them, in pieces of an 8 ms share (LevelJob::kFrameShare): the
// longest piece is the frame the making takes at most; it passes the share by no more than one
// position's weighing of the waits, which is not cut.
template <typename MakeMaker>
void MeasurePieces(benchmark::State& state, int count, MakeMaker makeMaker) {
  double longest = 0, median = 0;
  int longestAt = 0;
  for (auto _ : state) {
    std::vector<double> pieces;
    for (int i = 0; i < count; ++i) {
      rp::rules::LevelMaker maker = makeMaker(i);
      for (bool done = false; !done;) {
        auto start = std::chrono::steady_clock::now();
        rp::rules::SolvePause pause;
        pause.until = start + std::chrono::milliseconds(8);
        done = maker.Step(pause);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        pieces.push_back(ms);
        if (ms > longest) longest = ms, longestAt = i;
      }
    }
    std::sort(pieces.begin(), pieces.end());
    median = pieces[pieces.size() / 2];
  }
  state.counters["longest_piece_ms"] = longest;
  state.counters["longest_at"] = longestAt;
  state.counters["median_piece_ms"] = median;
}

void BM_MakeDailyPuzzleInPieces(benchmark::State& state) {
  int64_t first = rp::rules::DayNumber({2027, 1, 1});
  MeasurePieces(state, 365, [&](int i) { return rp::rules::DailyMaker(rp::rules::DateOfDay(first + i)); });
}
BENCHMARK(BM_MakeDailyPuzzleInPieces)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MakeEndlessLevelInPieces(benchmark::State& state) {
  MeasurePieces(state, 200, [](int i) { return rp::rules::EndlessMaker(i + 1); });
}
BENCHMARK(BM_MakeEndlessLevelInPieces)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
