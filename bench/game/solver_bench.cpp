// The rules' solver on the pack: one level proven shortest per iteration, with the memory its
// search held as a counter; and the whole pack in one go, as `ringpeg-levels validate` runs it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/nrbf/level.h"
#include "game/rules/solver.h"

namespace {

rp::rules::Board PackLevel(int n) {
  std::ifstream in(std::filesystem::path(RINGPEG_SOURCE_DIR_DEFAULT) / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes"),
                   std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rp::rules::Board board;
  std::string why;
  auto level = rp::nrbf::ReadLevel(bytes);
  if (level) rp::rules::BoardFromLevel(level.value(), board, why);
  return board;
}

// Levels 13 (mixed capacities), 40 (eight posts), 71 and 89 (twelve and fourteen posts).
void BM_ProveLevel(benchmark::State& state) {
  rp::rules::Board board = PackLevel(int(state.range(0)));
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

// The hint: the first move of a shortest solution from a position one move into a level, with
// the table warm from the start position, as a game asking after each move would have it.
void BM_NextMoveAfterAMove(benchmark::State& state) {
  rp::rules::Board board = PackLevel(int(state.range(0)));
  rp::rules::Solver solver({60.0});
  auto first = solver.Solve(board);
  if (first.moves.empty()) {
    state.SkipWithError("level not solved");
    return;
  }
  board.Apply(first.moves.front());
  for (auto _ : state) benchmark::DoNotOptimize(solver.NextMove(board));
}
BENCHMARK(BM_NextMoveAfterAMove)->Arg(40)->Arg(71)->Unit(benchmark::kMillisecond);

}  // namespace
