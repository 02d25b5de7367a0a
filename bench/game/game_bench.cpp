// The game's costs on the real scene and pack: building the largest level, one frame while a hoop
// flies on a 14-post board, and one post's generated bodies.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/platform/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_filter.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
#include "game/geometry/rounded_cube.h"
#include "game/registration.h"

namespace {

std::filesystem::path Root() {
  const char* s = std::getenv("RINGPEG_SOURCE_DIR");
  return s ? std::filesystem::path(s) : std::filesystem::path(RINGPEG_SOURCE_DIR_DEFAULT);
}

// The game at a given level, with a throwaway data folder.
struct Game {
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("ringpeg-bench-" + std::to_string(::getpid()));
  std::unique_ptr<rp::Runtime> rt;
  explicit Game(int level) {
    rp::RuntimeOptions o;
    o.assetsDir = Root() / "assets";
    o.dataDir = data;
    o.seed = 1;
    o.beforeLoad = [level](rp::Runtime&) {
      game::ResetStaticState();
      game::Util::Int("level", level);
    };
    rp::ComponentRegistry registry;
    game::RegisterComponents(registry);
    auto started = rp::Runtime::Start(o, registry);
    if (!started.ok()) std::abort();
    rt = std::move(started.value());
    rt->Step();
  }
  ~Game() {
    rt.reset();
    game::ResetStaticState();
    std::filesystem::remove_all(data);
  }
  game::Game& g() { return *rt->scene().Find("Game")->GetComponent<game::Game>(); }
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
// A frame of the largest board at rest, nothing moving: the floor under every other figure.
void BM_FrameIdle(benchmark::State& state) {
  Game game(kLargest);
  game.rt->RunFrames(60 * 5);
  for (auto _ : state) game.rt->Step();
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);
}  // namespace
