// The hint's search on the pack's hardest level (the longest proven par in pack.json): the first
// press of a level in the game, its solver cold but seeded with the pack's line; a press one move
// along the line; a press one move off it, where the solver must search; and the main thread's
// frame in the game with and without a search running on the worker.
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
#include "game/rules/pack_record.h"
#include "game/registration.h"

namespace {

using bench::Root;

rp::rules::PackRecord Pack() {
  rp::rules::PackRecord record;
  std::string reason;
  rp::rules::ReadPackFile(Root() / "assets" / "levels" / "pack.json", record, reason);
  return record;
}

// The proven level with the most moves; ties go to the later level, usually the larger board.
int HardestLevel() {
  int best = 1, most = 0;
  for (const rp::rules::PackEntry& e : Pack().entries)
    if (e.shortest && (e.moves > most || (e.moves == most && e.level > best))) {
      most = e.moves;
      best = e.level;
    }
  return best;
}

// The level whose proof takes longest (over five seconds), beyond the game's budget of three.
constexpr int kLongestProof = 118;

// The game's assets in a throwaway folder, with pack.json's record of one level's proof taken
// out: the hint there has no listed line to answer from, and its search runs its whole budget.
struct AssetsWithoutProof {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ringpeg-bench-assets-" + std::to_string(::getpid()));
  explicit AssetsWithoutProof(int level) {
    std::filesystem::remove_all(dir);
    std::filesystem::copy(Root() / "assets", dir, std::filesystem::copy_options::recursive);
    std::ifstream in(dir / "levels" / "pack.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), out, line;
    in.close();
    const std::string name = "\"data" + std::to_string(level) + ".bytes\"";
    for (size_t at = 0; at < text.size();) {
      size_t end = std::min(text.find('\n', at), text.size());
      line = text.substr(at, end - at);
      if (line.find(name) != std::string::npos) {
        if (size_t cut = line.find(", \"solution\""); cut != std::string::npos) line = line.substr(0, cut) + (line.back() == ',' ? "}," : "}");
        if (size_t flag = line.find("\"shortest\": true"); flag != std::string::npos) line.replace(flag, 16, "\"shortest\": false");
      }
      out += line + "\n";
      at = end + 1;
    }
    std::ofstream(dir / "levels" / "pack.json") << out;
  }
  ~AssetsWithoutProof() { std::filesystem::remove_all(dir); }
};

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

// The first press of the hardest level in the game, with the game's own search (worker, 3 s):
// a new search each time, its solver cold, seeded as the level started from the pack's record.
// Press to answer: the press, then the game's frames until the answer is shown.
void BM_HintFirstAskHardestLevel(benchmark::State& state) {
  int level = HardestLevel();
  bench::GameAtLevel play(level);
  play.rt->RunFrames(60 * 2);
  game::Game& g = play.g();
  bool answered = true;
  for (auto _ : state) {
    g.ConfigureHint(game::DefaultHintSearchDef());
    auto t0 = std::chrono::steady_clock::now();
    g.RequestHint();
    while (g.Hint().waiting) play.rt->Step();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    answered = answered && g.Hint().shown.has_value();
  }
  state.counters["level"] = level;
  state.counters["proven"] = answered ? 1 : 0;
}
BENCHMARK(BM_HintFirstAskHardestLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The hardest level's first position, its proven line as the pack lists it, and the search as
// the game seeds it.
struct SeededHardest {
  int level = HardestLevel();
  rp::rules::Board start = bench::PackBoard(level);
  std::vector<rp::rules::Move> line;
  SeededHardest() {
    rp::rules::PackRecord pack = Pack();
    if (const auto* found = pack.ProvenSolution(level)) line = *found;
  }
  // The position `k` moves along the line.
  rp::rules::Board Along(size_t k) const {
    rp::rules::Board b = start;
    for (size_t i = 0; i < k && i < line.size(); ++i) b.Apply(line[i]);
    return b;
  }
  bool OnLine(const rp::rules::Board& b) const {
    for (size_t k = 0; k <= line.size(); ++k)
      if (Along(k).posts == b.posts) return true;
    return false;
  }
};

void BM_HintAfterAMoveHardestLevel(benchmark::State& state) {
  SeededHardest h;
  if (h.line.empty()) {
    state.SkipWithError("the pack lists no solution for the hardest level");
    return;
  }
  game::HintSearch search;
  search.Seed(h.start, h.line);
  rp::rules::Board board = h.Along(1);
  game::HintAnswer a;
  uint64_t request = 0;
  for (auto _ : state) state.SetIterationTime(AskSeconds(search, board, ++request, a));
  state.counters["level"] = h.level;
  state.counters["proven"] = a.kind == game::HintAnswer::Kind::Move ? 1 : 0;
}
BENCHMARK(BM_HintAfterAMoveHardestLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

// A press one move off the proven line, `range(0)` moves along it: the line ends, and the
// solver searches within the game's budget (3 s; past it the player reads that there is no hint).
// The move off the line is the first legal one, in record order, that leaves it.
void BM_HintOffTheLineHardestLevel(benchmark::State& state) {
  SeededHardest h;
  if (h.line.empty()) {
    state.SkipWithError("the pack lists no solution for the hardest level");
    return;
  }
  rp::rules::Board board = h.Along(size_t(state.range(0)));
  bool off = false;
  for (int from = 0; from < board.PostCount() && !off; ++from)
    for (int to = 0; to < board.PostCount() && !off; ++to) {
      if (!board.CanMove({from, to})) continue;
      rp::rules::Board next = board;
      next.Apply({from, to});
      if (!h.OnLine(next)) board = next, off = true;
    }
  game::HintAnswer a;
  int proven = 0, asked = 0;
  for (auto _ : state) {
    game::HintSearch search;  // a search as the level starts: seeded, nothing else learned
    search.Seed(h.start, h.line);
    state.SetIterationTime(AskSeconds(search, board, 1, a));
    proven += a.kind == game::HintAnswer::Kind::Move ? 1 : 0;
    ++asked;
  }
  state.counters["level"] = h.level;
  state.counters["along"] = double(state.range(0));
  state.counters["proven"] = asked ? double(proven) / asked : 0;
}
BENCHMARK(BM_HintOffTheLineHardestLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(0)->Arg(10)->Arg(21)->Arg(30)->Iterations(3);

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

// The game's frames on the level of the longest proof, its record's proof taken out, while
// nothing moves: with `searching`, each frame runs while the hint's search runs on the worker for
// its whole budget. The main thread's CPU per frame is the figure; the wall time per frame beside
// it.
void FrameDuringSearch(benchmark::State& state, bool searching) {
  int level = kLongestProof;
  AssetsWithoutProof assets(level);
  bench::GameAtLevel play(level, assets.dir);
  std::unique_ptr<rp::Runtime>& rt = play.rt;
  rt->RunFrames(60 * 5);
  game::Game& g = play.g();
  std::vector<double> cpu, wall;
  int searchedFrames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (searching) {
      g.ConfigureHint(game::DefaultHintSearchDef());  // a fresh search: its table is cold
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
