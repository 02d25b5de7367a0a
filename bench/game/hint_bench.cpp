// The hint's search on the pack's hardest level (the longest proven par in pack.json): the first
// ask of a level, the table cold; an ask one move in, the table warm; and the main thread's frame
// in the game with and without a search running on the worker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <unistd.h>

#include "bench/game/game_at_level.h"
#include "engine/platform/runtime.h"
#include "formats/nrbf/level.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/hint/hint_search.h"
#include "game/score/stars.h"
#include "game/registration.h"

namespace {

using bench::Root;

// The proven level with the most moves; ties go to the later level, usually the larger board.
int HardestLevel() {
  std::ifstream in(Root() / "assets" / "levels" / "pack.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<int, int> pars;
  std::string reason;
  game::ParsFromPack(text, pars, reason);
  int best = 1, most = 0;
  for (auto [level, moves] : pars)
    if (moves >= most) {
      most = moves;
      best = level;
    }
  return best;
}

game::HintSearchDef BenchDef() {
  game::HintSearchDef def;
  def.limits.seconds = 30;
  return def;
}

// Ask to answer through the worker, as the game sees it: the answer is polled as a frame would.
double AskSeconds(game::HintSearch& search, const rp::rules::Board& board, uint64_t request, game::HintAnswer& out) {
  auto t0 = std::chrono::steady_clock::now();
  search.Ask(board, request);
  for (;;) {
    if (auto a = search.Take(); a && a->request == request) {
      out = *a;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_HintFirstAskHardestLevel(benchmark::State& state) {
  int level = HardestLevel();
  rp::rules::Board board = bench::PackBoard(level);
  game::HintAnswer a;
  for (auto _ : state) {
    game::HintSearch search(BenchDef());
    state.SetIterationTime(AskSeconds(search, board, 1, a));
  }
  state.counters["level"] = level;
  state.counters["proven"] = a.kind == game::HintAnswer::Kind::Move ? 1 : 0;
}
BENCHMARK(BM_HintFirstAskHardestLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HintAfterAMoveHardestLevel(benchmark::State& state) {
  int level = HardestLevel();
  rp::rules::Board board = bench::PackBoard(level);
  game::HintSearch search(BenchDef());
  game::HintAnswer a;
  uint64_t request = 0;
  AskSeconds(search, board, ++request, a);
  if (a.kind != game::HintAnswer::Kind::Move) {
    state.SkipWithError("the start position was not proven");
    return;
  }
  board.Apply(a.move);
  for (auto _ : state) state.SetIterationTime(AskSeconds(search, board, ++request, a));
  state.counters["level"] = level;
  state.counters["proven"] = a.kind == game::HintAnswer::Kind::Move ? 1 : 0;
}
BENCHMARK(BM_HintAfterAMoveHardestLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The game's frames on the hardest level while nothing moves: with `searching`, each frame runs
// while the hint's first (cold) search of the level runs on the worker. The main thread's CPU per
// frame is the figure; the wall time per frame beside it.
void FrameDuringSearch(benchmark::State& state, bool searching) {
  int level = HardestLevel();
  bench::GameAtLevel play(level);
  std::unique_ptr<rp::Runtime>& rt = play.rt;
  rt->RunFrames(60 * 5);
  game::Game& g = play.g();
  std::vector<double> cpu, wall;
  int searchedFrames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (searching) {
      g.ConfigureHint(BenchDef());  // a fresh search: its table is cold
      g.RequestHint();
    }
    state.ResumeTiming();
    // As many frames as the search takes, at least five seconds' worth.
    for (int f = 0; f < 300 || (searching && g.Hint().waiting); ++f) {
      auto w0 = std::chrono::steady_clock::now();
      double c0 = ThreadMicros();
      rt->Step();
      cpu.push_back(ThreadMicros() - c0);
      wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - w0).count());
      if (searching && g.Hint().waiting) ++searchedFrames;
    }
  }
  state.counters["frame_cpu_us"] = Median(cpu);
  state.counters["frame_wall_us"] = Median(wall);
  state.counters["frames_searching"] = searchedFrames;
  state.counters["level"] = level;
}
void BM_FrameWithoutSearch(benchmark::State& state) { FrameDuringSearch(state, false); }
void BM_FrameWhileHintSearches(benchmark::State& state) { FrameDuringSearch(state, true); }
BENCHMARK(BM_FrameWithoutSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FrameWhileHintSearches)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
