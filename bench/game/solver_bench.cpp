// The rules' solver on the pack: one level proven shortest per iteration, with the memory its
// search held as a counter; and the whole pack in one go, as `ringpeg-levels validate` runs it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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
