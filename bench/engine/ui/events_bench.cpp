// Cost of the UI's share of a frame: canvas placement, layout and the pointer hit test, on a
// canvas the size of the game's (a few pages of buttons with labels).
#include <benchmark/benchmark.h>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace {

// Builds a canvas of five button pages, runs one frame on it, then times either whole frames with
// a moving held pointer or the hit test alone. Both benchmarks construct their own scene, so
// neither inherits the other's pointer state. The argument is buttons per page: 12 makes 60
// buttons and 60 labels over the five pages, 40 makes 200 of each.
struct BenchScene {
  rp::Scene scene;
  explicit BenchScene(int buttonsPerPage) {
    scene.Service<rp::Screen>().SetSize({1080, 1920});
    rp::Node* cam = scene.CreateNode("Main Camera");
    cam->SetLocalPosition({0, 0, -10});
    cam->AddComponent<rp::Camera>();
    rp::Node* canvas = scene.CreateNode("Canvas");
    canvas->AddComponent<rp::Canvas>()->planeDistance = 2;
    for (int p = 0; p < 5; ++p) {
      rp::Node* page = scene.CreateNode("page", canvas);
      auto* pr = page->AddComponent<rp::UIRect>();
      pr->anchorMin = {0, 0};
      pr->anchorMax = {1, 1};
      pr->sizeDelta = {0, 0};
      page->AddComponent<rp::Image>()->raycastTarget = false;
      // Pages 0 and 1 stay active; the other three are built in full but switched off.
      page->SetActive(p < 2);
      for (int i = 0; i < buttonsPerPage; ++i) {
        rp::Node* b = scene.CreateNode("button", page);
        auto* r = b->AddComponent<rp::UIRect>();
        // Six to a row at a 160 pitch, leaving 20 between the 140-wide buttons: i = 7 lands at
        // (-240, -640).
        r->anchoredPosition = {float(i % 6) * 160 - 400, float(i / 6) * 160 - 800};
        r->sizeDelta = {140, 140};
        b->AddComponent<rp::Image>();
        b->AddComponent<rp::Button>()->onClick.AddListener([](rp::Node*) {});
        rp::Node* label = scene.CreateNode("label", b);
        label->AddComponent<rp::UIRect>()->sizeDelta = {140, 60};
        label->AddComponent<rp::Text>()->text = "label";
      }
    }
    // BM_UIRaycast never steps the scene itself, so this is the only frame run before its hit
    // tests.
    scene.Step(1.0f / 60);
  }
};

void BM_UIFrameWithHeldPointer(benchmark::State& state) {
  BenchScene b(int(state.range(0)));
  auto& input = b.scene.Service<rp::Input>();
  input.Press(0, {540, 960});
  float x = 540;
  for (auto _ : state) {
    // Moves the pointer every frame, wrapping to 200 after it passes 900; the first sweep peaks at
    // 903.
    x = x > 900 ? 200 : x + 3;
    input.MoveTo(0, {x, 960});
    b.scene.Step(1.0f / 60);
  }
  state.counters["nodes"] = double(b.scene.nodeCount());
}
BENCHMARK(BM_UIFrameWithHeldPointer)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_UIRaycast(benchmark::State& state) {
  BenchScene b(int(state.range(0)));
  auto& events = b.scene.Service<rp::UIEvents>();
  for (auto _ : state) benchmark::DoNotOptimize(events.Raycast({540, 960}).graphic);
}
BENCHMARK(BM_UIRaycast)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
