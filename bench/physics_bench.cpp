// A board of 14 posts holding 60 rings at rest, as a full level looks between moves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/physics_world.h"
#include "support/ring_board.h"

namespace {

using namespace rp;

struct Board {
  Scene scene;
  PhysicsWorld& world = scene.Service<PhysicsWorld>();
  // Rings of twelve boxes by default; the game's hoops are a frame of four.
  explicit Board(int segments = 12) {
    testing::RingShape shape;
    shape.segments = segments;
    testing::MakeFloor(scene);
    int placed = 0;
    for (int p = 0; p < 14; ++p) {
      glm::vec3 base(static_cast<float>(p % 7) * 1.6f - 4.8f, static_cast<float>(p / 7) * 0.0f, static_cast<float>(p / 7) * 2.0f);
      Node* post = testing::MakePost(scene, base, 2.4f);
      // A box on its own layer around each post, for the tap ray to find.
      Node* pick = scene.CreateNode("pick", post);
      pick->SetLayer(10);
      pick->AddComponent<BoxCollider>(glm::vec3(1.2f, 2.6f, 1.2f));
      int count = p < 4 ? 5 : 4;
      for (int i = 0; i < count && placed < 60; ++i, ++placed)
        testing::MakeRing(scene, base + glm::vec3(0, 0.15f + 0.3f * static_cast<float>(i), 0), shape);
    }
    for (int i = 0; i < 150; ++i) scene.Step(0.02f);
  }
};

void BM_StepRestingBoard(benchmark::State& state) {
  Board board;
  for (auto _ : state) board.world.StepOnce();
  state.counters["bodies"] = static_cast<double>(board.world.bodyCount());
}
BENCHMARK(BM_StepRestingBoard)->Unit(benchmark::kMicrosecond);

// The same board with every ring kept awake, the worst case right after a level is built.
void BM_StepAwakeBoard(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)));
  std::vector<RigidBody*> bodies = [&] {
    std::vector<RigidBody*> out;
    for (Node* r : board.scene.roots())
      if (auto* b = r->GetComponent<RigidBody>()) out.push_back(b);
    return out;
  }();
  for (auto _ : state) {
    for (RigidBody* b : bodies) b->WakeUp();
    board.world.StepOnce();
  }
}
BENCHMARK(BM_StepAwakeBoard)->ArgName("boxes")->Arg(12)->Arg(4)->Unit(benchmark::kMicrosecond);

// After a move only the stack that received the ring is awake.
void BM_StepOneStackAwake(benchmark::State& state) {
  Board board;
  std::vector<RigidBody*> stack;
  for (Node* r : board.scene.roots())
    if (auto* b = r->GetComponent<RigidBody>(); b && std::abs(r->position().x + 4.8f) < 0.1f && r->position().z == 0)
      stack.push_back(b);
  for (auto _ : state) {
    for (RigidBody* b : stack) b->WakeUp();
    board.world.StepOnce();
  }
  state.counters["awake"] = static_cast<double>(stack.size());
}
BENCHMARK(BM_StepOneStackAwake)->Unit(benchmark::kMicrosecond);

void BM_TapRay(benchmark::State& state) {
  Board board;
  Ray ray{{-3.2f, 1.0f, -10}, glm::normalize(glm::vec3(0, 0, 1))};
  for (auto _ : state) {
    auto hit = board.world.Raycast(ray, 1000, 1u << 10);
    benchmark::DoNotOptimize(hit);
    if (!hit) state.SkipWithError("the tap ray missed the pick box");
  }
}
BENCHMARK(BM_TapRay);

void BM_ReleaseRayAll(benchmark::State& state) {
  Board board;
  Ray ray{{-3.2f, 1.0f, -10}, {0, 0, 1}};
  for (auto _ : state) {
    auto hits = board.world.RaycastAll(ray, 1000, kAllLayers);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ReleaseRayAll);

}  // namespace
