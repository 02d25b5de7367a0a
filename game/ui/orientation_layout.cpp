#include "game/ui/orientation_layout.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect.h"
#include "game/motion/node_extension.h"

namespace game {

namespace {

struct Placement {
  glm::vec2 anchorMin, anchorMax, anchoredPosition, sizeDelta;
  glm::vec3 scale;
};

// A node by its path of names under the canvas, and where it goes on a screen on its side.
struct Turned {
  std::vector<const char*> path;
  glm::vec2 anchor;
  glm::vec2 position;
  std::optional<glm::vec2> size;
  float scale = 1;
};

const std::vector<Turned>& Table() {
  static const std::vector<Turned> table = {
      // The pause page: a card 1400 by 1060, two columns of buttons under the title.
      {{"settings page", "card"}, {0.5f, 0.5f}, {0, 0}, glm::vec2(1400, 1060)},
      {{"settings page", "card", "title"}, {0.5f, 1}, {0, -110}, {}},
      {{"settings page", "card", "resume"}, {0.5f, 0.5f}, {-340, 230}, {}},
      {{"settings page", "card", "restart"}, {0.5f, 0.5f}, {-340, 30}, {}},
      {{"settings page", "card", "symbols"}, {0.5f, 0.5f}, {-340, -170}, {}},
      {{"settings page", "card", "vibration"}, {0.5f, 0.5f}, {340, 230}, {}},
      {{"settings page", "card", "sound"}, {0.5f, 0.5f}, {340, 30}, {}},
      {{"settings page", "card", "language"}, {0.5f, 0.5f}, {340, -170}, {}},
      {{"settings page", "card", "switch scan"}, {0.5f, 0.5f}, {-340, -370}, {}},
      // The store: the skin in use and the two buttons at the left, the grid at the right.
      {{"store page", "_headerpaper"}, {0.5f, 0.5f}, {-560, 170}, {}},
      {{"store page", "unlock random"}, {0.5f, 0.5f}, {-560, -170}, {}},
      {{"store page", "watch video"}, {0.5f, 0.5f}, {-560, -370}, {}},
      // Smaller, so that the three rows fit under the top bar on a short screen.
      {{"store page", "_grid"}, {0.5f, 0.5f}, {300, -60}, {}, 0.85f},
  };
  return table;
}

struct State {
  rp::Scene* scene = nullptr;
  std::optional<bool> landscape;
  // The scene's own (portrait) placement of each table entry, taken before the first change.
  std::vector<std::optional<Placement>> portrait;
};

rp::Node* Resolve(rp::Node* canvas, const std::vector<const char*>& path) {
  rp::Node* n = canvas;
  for (const char* name : path) {
    if (!n) return nullptr;
    n = NodeExtension::Child(n, name);
  }
  return n;
}

void Follow(State& st) {
  rp::Node* canvasNode = st.scene->Find("Canvas");
  auto* canvas = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
  if (!canvas || !canvas->worldCamera()) return;
  glm::vec2 size = canvas->size();
  bool landscape = size.x > size.y;
  if (st.landscape == landscape) return;
  st.landscape = landscape;
  const auto& table = Table();
  st.portrait.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    rp::Node* n = Resolve(canvasNode, table[i].path);
    auto* r = n ? n->GetComponent<rp::UIRect>() : nullptr;
    if (!r) continue;
    if (!st.portrait[i])
      st.portrait[i] = Placement{r->anchorMin, r->anchorMax, r->anchoredPosition, r->sizeDelta, n->localScale()};
    if (landscape) {
      r->anchorMin = r->anchorMax = table[i].anchor;
      r->anchoredPosition = table[i].position;
      if (table[i].size) r->sizeDelta = *table[i].size;
      n->SetLocalScale(st.portrait[i]->scale * table[i].scale);
    } else {
      const Placement& p = *st.portrait[i];
      r->anchorMin = p.anchorMin;
      r->anchorMax = p.anchorMax;
      r->anchoredPosition = p.anchoredPosition;
      r->sizeDelta = p.sizeDelta;
      n->SetLocalScale(p.scale);
    }
  }
}

}  // namespace

void InstallOrientationLayout(rp::Scene& scene) {
  auto st = std::make_shared<State>();
  st->scene = &scene;
  scene.AddFrameHook(rp::FramePhase::Input, [st] { Follow(*st); });
}

}  // namespace game
