// The engine's per-frame costs: walking a scene's components and resuming frame tasks.
#include <benchmark/benchmark.h>

#include "engine/core/scene.h"

namespace {

struct Spinner : rp::ComponentT<Spinner> {
  static constexpr const char* kTypeName = "Spinner";
  // Turns its node about its up axis, as the game's spinners do.
  void OnFrame() override {
    float degrees = scene().time().deltaTime * 60;
    node()->SetLocalRotation(node()->localRotation() * glm::angleAxis(glm::radians(degrees), rp::axis::up));
  }
};

// One headless frame of a scene with 1,000 nodes, each with a component that turns its node.
void BM_FrameThousandNodes(benchmark::State& state) {
  rp::Scene scene;
  rp::Node* root = scene.CreateNode("root");
  for (int i = 0; i < 1000; ++i) {
    rp::Node* parent = i % 10 == 0 ? root : scene.CreateNode("group", root);
    scene.CreateNode("n", parent)->AddComponent<Spinner>();
  }
  scene.Step(1.0f / 60);
  for (auto _ : state) scene.Step(1.0f / 60);
  state.counters["components"] = static_cast<double>(scene.componentCount());
}
BENCHMARK(BM_FrameThousandNodes)->Unit(benchmark::kMicrosecond);

struct Host : rp::ComponentT<Host> {
  static constexpr const char* kTypeName = "Host";
};

rp::Task Forever(long& counter) {
  for (;;) {
    co_await rp::NextFrame();
    ++counter;
  }
}

// The cost of one task resume: 1,000 tasks waiting for the next frame, per resumed task.
void BM_TaskResume(benchmark::State& state) {
  rp::Scene scene;
  Host* host = scene.CreateNode("host")->AddComponent<Host>();
  long counter = 0;
  const int tasks = 1000;
  for (int i = 0; i < tasks; ++i) host->StartTask(Forever(counter));
  for (auto _ : state) {
    scene.time().frameCount += 1;
    scene.tasks().ResumeFrameTasks();
  }
  state.SetItemsProcessed(state.iterations() * tasks);
  state.counters["ns_per_resume"] =
      benchmark::Counter(static_cast<double>(state.iterations() * tasks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_TaskResume)->Unit(benchmark::kMicrosecond);

}  // namespace
