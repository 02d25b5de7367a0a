// The game's costs on the real scene and pack: building the largest level, one frame while a hoop
// flies on a 14-post board, and one post's generated bodies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <unistd.h>

#include "bench/game/game_at_level.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/mesh/mesh_filter.h"
#include "game/core/game.h"
#include "game/core/hoop_symbol.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
#include "game/geometry/rounded_cube.h"
#include "game/moves/move_controller.h"
#include "game/registration.h"

namespace {

using bench::Root;

// The game at a given level, one frame in.
struct Game : bench::GameAtLevel {
  explicit Game(int level) : GameAtLevel(level) { rt->Step(); }
};

// The pack's largest level: 14 posts, 12 colours.
constexpr int kLargest = LARGEST_LEVEL;

void BM_StartLevelLargest(benchmark::State& state) {
  Game game(kLargest);
  for (auto _ : state) {
    game.g().StartLevel();
    state.PauseTiming();
    game.rt->Step();  // frees the old board, as the frame loop does
    state.ResumeTiming();
  }
  state.counters["posts"] = static_cast<double>(game::Post::pool.size());
  state.counters["hoops"] = static_cast<double>(game::Hoop::pool.size());
}
BENCHMARK(BM_StartLevelLargest)->Unit(benchmark::kMicrosecond);

// One headless frame while a hoop flies between posts of the largest board. With rest = true
// the board has been still for 3 s, as when a player thinks before a move, and the physics
// bodies sleep; with rest = false the flight starts right after the previous hoop landed.
void FrameMidFlight(benchmark::State& state, bool rest) {
  Game game(kLargest);
  game::BoardDriver driver(*game.rt);
  driver.WaitSettled(60 * 20);
  // A post with room, and another post with a hoop to send there and back.
  int from = -1, to = -1;
  for (size_t i = 0; i < game::Post::pool.size(); ++i)
    if (to < 0 && static_cast<int>(game::Post::pool[i]->hoops.size()) < game::Post::pool[i]->capacity) to = static_cast<int>(i);
  for (size_t i = 0; i < game::Post::pool.size(); ++i)
    if (from < 0 && static_cast<int>(i) != to && !game::Post::pool[i]->hoops.empty()) from = static_cast<int>(i);
  for (auto _ : state) {
    state.PauseTiming();
    if (rest) game.rt->RunFrames(180);
    driver.TapPost(from);
    for (int i = 0; i < 8; ++i) game.rt->Step();
    driver.TapPost(to);  // the 0.3 s flight begins
    game.rt->Step();
    state.ResumeTiming();
    game.rt->Step();
    state.PauseTiming();
    driver.WaitLanded(60 * 10);
    std::swap(from, to);
    state.ResumeTiming();
  }
}
void BM_FrameMidFlightBoardAtRest(benchmark::State& state) { FrameMidFlight(state, true); }
void BM_FrameMidFlightAfterLanding(benchmark::State& state) { FrameMidFlight(state, false); }
BENCHMARK(BM_FrameMidFlightBoardAtRest)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_FrameMidFlightAfterLanding)->Unit(benchmark::kMicrosecond)->Iterations(30);

// A capacity-4 post's two generated bodies with the physical one's collider.
void BM_PostBodies(benchmark::State& state) {
  rp::Scene scene;
  rp::Node* vis = scene.CreateNode("vis");
  rp::Node* phys = scene.CreateNode("phys");
  vis->SetLocalScale(glm::vec3(0.055f));
  phys->SetLocalScale(glm::vec3(0.055f));
  for (auto _ : state) {
    state.PauseTiming();
    rp::Node* v = scene.Clone(vis);
    rp::Node* p = scene.Clone(phys);
    auto* cv = v->AddComponent<game::RoundedCube>();
    auto* cp = p->AddComponent<game::RoundedCube>();
    for (auto* c : {cv, cp}) {
      c->xSize = c->zSize = 10;
      c->roundness = 3;
    }
    state.ResumeTiming();
    cv->Generate(4, false);
    cp->Generate(4, true);
    // The convex hull is built when the collider enters the simulation.
    scene.Service<rp::PhysicsWorld>().StepOnce();
    state.PauseTiming();
    scene.Destroy(v);
    scene.Destroy(p);
    scene.Step(1.0f / 60);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PostBodies)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// Out of line, so a profiler can be pointed at the idle frames alone.
[[gnu::noinline]] void IdleStep(rp::Runtime& rt) { rt.Step(); }

// A frame of the largest board at rest, nothing moving: the floor under every other figure.
void BM_FrameIdle(benchmark::State& state) {
  Game game(kLargest);
  game.rt->RunFrames(60 * 5);
  for (auto _ : state) IdleStep(*game.rt);
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);
}  // namespace

namespace {
// CPU time of this thread in microseconds: what a frame costs the main thread, without the time
// the machine's other work takes it off the core.
double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// Out of line, so a profiler can be pointed at the frames alone (valgrind --toggle-collect).
[[gnu::noinline]] double StepMicros(rp::Runtime& rt) {
  double t0 = ThreadMicros();
  rt.Step();
  return ThreadMicros() - t0;
}

[[gnu::noinline]] double FirstStepMicros(rp::Runtime& rt) { return StepMicros(rt); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// Every frame after a restart of the largest level, the frame that frees the old board first,
// until the new board has settled (2 s): the worst of them is what a player could notice.
void BM_FramesAfterStartLevel(benchmark::State& state) {
  Game game(kLargest);
  game.rt->RunFrames(60 * 3);
  std::vector<double> worst, first;
  for (auto _ : state) {
    double start = ThreadMicros();
    game.g().StartLevel();
    double startLevel = ThreadMicros() - start;
    first.push_back(FirstStepMicros(*game.rt));
    double w = first.back();
    for (int f = 1; f < 120; ++f) {
      double us = StepMicros(*game.rt);
      w = std::max(w, us);
    }
    worst.push_back(w);
    state.SetIterationTime((ThreadMicros() - start) * 1e-6);
    state.counters["StartLevel_us"] = startLevel;
  }
  state.counters["first_frame_us"] = Quantile(first, 0.5);
  state.counters["worst_frame_us"] = Quantile(worst, 0.5);
  state.counters["worst_of_all_us"] = *std::max_element(worst.begin(), worst.end());
}
BENCHMARK(BM_FramesAfterStartLevel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Continuous play on the largest level: a tap every 15 frames for 30 s of game time, lifting the
// top hoop of one post and dropping it on the next post with room, as a quick player does.
void BM_ContinuousPlay(benchmark::State& state) {
  Game game(kLargest);
  game::BoardDriver driver(*game.rt);
  driver.WaitSettled(60 * 20);
  rp::Runtime& rt = *game.rt;
  std::vector<double> frames;
  size_t next = 0;
  for (auto _ : state) {
    frames.clear();
    for (int f = 0; f < 60 * 30; ++f) {
      if (f % 15 == 0) {
        const auto& pool = game::Post::pool;
        game::Game& g = game.g();
        // Lift from a post with a hoop, or drop on a post with room; round robin over the board.
        for (size_t k = 0; k < pool.size(); ++k) {
          const auto& p = pool[(next + k) % pool.size()];
          bool ok = g.Moves().activePost() ? (!p->Full() || p == g.Moves().activePost()) : (!p->hoops.empty() && p->projectedHoops.empty() && p != g.Moves().receivingPost());
          if (ok) {
            next = (next + k + 1) % pool.size();
            rt.input().Press(0, driver.ScreenOf(driver.PostTapPoint(static_cast<int>((next + pool.size() - 1) % pool.size()))));
            break;
          }
        }
      } else if (f % 15 == 1) {
        rt.input().Release(0);
      }
      frames.push_back(StepMicros(rt));
    }
  }
  state.counters["median_us"] = Quantile(frames, 0.5);
  state.counters["p99_us"] = Quantile(frames, 0.99);
  state.counters["max_us"] = Quantile(frames, 1.0);
}
BENCHMARK(BM_ContinuousPlay)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

namespace {
// The largest board with colour symbols on or off (arg 1 or 0): an idle frame, and a frame while
// a hoop spins lifted above its post, when its symbol turns against the spin every frame.
void BM_FrameSymbols(benchmark::State& state) {
  Game game(kLargest);
  game::Util::SetSymbolsOn(state.range(0) != 0);
  game::BoardDriver driver(*game.rt);
  driver.WaitSettled(60 * 20);
  for (auto _ : state) game.rt->Step();
  state.counters["hoops"] = static_cast<double>(game::Hoop::pool.size());
}
void BM_FrameSymbolsLifted(benchmark::State& state) {
  Game game(kLargest);
  game::Util::SetSymbolsOn(state.range(0) != 0);
  game::BoardDriver driver(*game.rt);
  driver.WaitSettled(60 * 20);
  int from = 0;
  while (game::Post::pool[size_t(from)]->hoops.empty()) ++from;
  driver.TapPost(from);
  game.rt->RunFrames(30);
  for (auto _ : state) game.rt->Step();
}
BENCHMARK(BM_FrameSymbols)->ArgName("symbols")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSymbolsLifted)->ArgName("symbols")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace
