// The rules' solver on the pack: one level proven shortest per iteration, with the memory its
// search held as a counter; and the whole pack in one go, as `ringpeg-levels validate` runs it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bench/game/pack_level.h"
#include "formats/nrbf/level.h"
#include "game/rules/solver.h"

namespace {

// Levels 13 (mixed capacities), 40 (eight posts), 71 and 89 (twelve and fourteen posts).
void BM_ProveLevel(benchmark::State& state) {
  rp::rules::Board board = bench::PackBoard(int(state.range(0)));
  rp::rules::Solution s;
  for (auto _ : state) {
    s = rp::rules::SolveBoard(board, {60.0});
    benchmark::DoNotOptimize(s.moves.data());
  }
  state.counters["moves"] = double(s.moves.size());
  state.counters["proven"] = s.status == rp::rules::Solution::Status::Proven ? 1 : 0;
  state.counters["peak_MB"] = double(s.peakBytes) / (1024.0 * 1024.0);
  state.counters["positions"] = double(s.positions);
}
BENCHMARK(BM_ProveLevel)->Arg(13)->Arg(40)->Arg(71)->Arg(89)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole pack, proven level after level with `ringpeg-levels validate`'s limits on one core:
// the count proven shortest, the slowest level and the most memory any one search held.
void BM_ProvePack(benchmark::State& state) {
  int proven = 0;
  double slowest = 0;
  size_t peak = 0;
  for (auto _ : state) {
    proven = 0;
    slowest = 0;
    peak = 0;
    for (int n = 1; n <= 120; ++n) {
      auto start = std::chrono::steady_clock::now();
      rp::rules::Solution s = rp::rules::SolveBoard(bench::PackBoard(n));
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      proven += s.status == rp::rules::Solution::Status::Proven;
      peak = std::max(peak, s.peakBytes);
    }
  }
  state.counters["proven"] = proven;
  state.counters["slowest_s"] = slowest;
  state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ProvePack)->Unit(benchmark::kMillisecond)->Iterations(1);

// The hint: the first move of a shortest solution from a position one move into a level, with
// the table warm from the start position, as a game asking after each move would have it.
void BM_NextMoveAfterAMove(benchmark::State& state) {
  rp::rules::Board board = bench::PackBoard(int(state.range(0)));
  rp::rules::Solver solver({60.0});
  auto first = solver.Solve(board);
  if (first.moves.empty()) {
    state.SkipWithError("level not solved");
    return;
  }
  board.Apply(first.moves.front());
  for (auto _ : state) benchmark::DoNotOptimize(solver.NextMove(board));
}
BENCHMARK(BM_NextMoveAfterAMove)->Arg(40)->Arg(71)->Arg(110)->Unit(benchmark::kMillisecond);

// The hint with nothing learned yet: a fresh solver asked for the first move from the start of a
// level (second argument 0) or from a position that many moves into its shortest solution.
void BM_NextMoveCold(benchmark::State& state) {
  rp::rules::Board board = bench::PackBoard(int(state.range(0)));
  rp::rules::Solution plan = rp::rules::SolveBoard(board);
  if (plan.status != rp::rules::Solution::Status::Proven || int(plan.moves.size()) < state.range(1)) {
    state.SkipWithError("level not proven");
    return;
  }
  for (int k = 0; k < state.range(1); ++k) board.Apply(plan.moves[size_t(k)]);
  bool found = true;
  for (auto _ : state) {
    rp::rules::Solver solver;
    found = found && solver.NextMove(board).has_value();
  }
  state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(BM_NextMoveCold)->Args({89, 0})->Args({89, 10})->Args({89, 20})->Args({110, 0})->Args({110, 1})->Args({110, 10})->Args({110, 20})->Args({110, 30})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

// Twelve colours of four on `posts` posts, the last `empty` of them dealt empty: the boards of
// the largest levels and larger.
rp::rules::Board DealtBoard(int posts, int empty, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int8_t> hoops;
  for (int c = 0; c < posts - empty; ++c) hoops.insert(hoops.end(), 4, int8_t(c));
  std::shuffle(hoops.begin(), hoops.end(), rng);
  rp::rules::Board b{std::vector<int>(size_t(posts), 4), std::vector<std::vector<int8_t>>(size_t(posts))};
  for (size_t k = 0; k < hoops.size(); ++k) b.posts[k / 4].push_back(hoops[k]);
  return b;
}

// The process's resident memory and its high-water mark, in bytes; the mark is set back to what is
// resident now by writing 5 to clear_refs, so each search's own peak is measured.
size_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return size_t(std::strtoull(line.c_str() + n, nullptr, 10)) * 1024;
  return 0;
}
bool ResetPeak() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }

// A search that cannot be proven in its time, on 13 to 17 posts with one to five of them empty:
// how far past its deadline it ends (overrun_pct, against a bound of 5% or 50 ms) and the most
// memory it held (peak_MB, counted by the solver; rss_peak_MB, the process's resident high-water
// mark above what was resident before), against a budget of 64 MB. Arguments: posts, empty posts,
// seconds in tenths.
void BM_SolveWithinLimits(benchmark::State& state) {
  const int posts = int(state.range(0)), empty = int(state.range(1));
  const double seconds = double(state.range(2)) / 10.0;
  rp::rules::Board board = DealtBoard(posts, empty, unsigned(posts * 10 + empty));
  rp::rules::SolveLimits limits{seconds};
  double overrun = 0;
  size_t peak = 0, rss = 0;
  rp::rules::Solution s;
  for (auto _ : state) {
    size_t before = StatusBytes("VmRSS:");
    bool marked = ResetPeak();
    auto start = std::chrono::steady_clock::now();
    s = rp::rules::SolveBoard(board, limits);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    overrun = std::max(overrun, took - seconds);
    peak = std::max(peak, s.peakBytes);
    size_t high = StatusBytes("VmHWM:");
    if (marked && high > before) rss = std::max(rss, high - before);
  }
  state.counters["seconds"] = seconds;
  state.counters["overrun_pct"] = 100.0 * overrun / seconds;
  state.counters["overrun_ms"] = 1000.0 * overrun;
  state.counters["overrun_bound_ms"] = 1000.0 * std::max(0.05 * seconds, 0.05);
  state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
  state.counters["rss_peak_MB"] = double(rss) / (1024.0 * 1024.0);
  state.counters["budget_MB"] = double(limits.memoryBytes) / (1024.0 * 1024.0);
  state.counters["proven"] = s.status == rp::rules::Solution::Status::Proven ? 1 : 0;
  state.counters["found"] = double(s.moves.size());
}
BENCHMARK(BM_SolveWithinLimits)
    ->Args({13, 1, 10})->Args({14, 2, 10})->Args({15, 3, 10})->Args({16, 4, 10})->Args({17, 5, 10})
    ->Args({13, 5, 10})->Args({13, 1, 30})->Args({17, 5, 30})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
