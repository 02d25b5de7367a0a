#include "game/ui/orientation_layout.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/button.h"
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
  std::vector<std::string> path;
  glm::vec2 anchor;
  glm::vec2 position;
  std::optional<glm::vec2> size;
  float scale = 1;
};

// The pause page on its side: the title over two columns of the card's rows, the first half of
// them (in reading order) on the left. The rows are whatever buttons the card holds besides its
// close, so a new switch takes its place without a line here; rows and the labels in them narrow
// to fit two to a card.
constexpr float kRowPitch = 190, kRowWidth = 780, kColumn = 410;
void TurnedCard(rp::Node* canvas, std::vector<Turned>& out) {
  rp::Node* settings = canvas ? NodeExtension::Child(canvas, "settings page") : nullptr;
  rp::Node* card = settings ? NodeExtension::Child(settings, "card") : nullptr;
  if (!card) return;
  std::vector<rp::Node*> rows;
  for (rp::Node* c : card->children())
    if (c->GetComponent<rp::Button>() && c->name() != "x") rows.push_back(c);
  int perColumn = int(rows.size() + 1) / 2;
  float height = 260 + kRowPitch * float(perColumn);
  out.push_back({{"settings page", "card"}, {0.5f, 0.5f}, {0, 0}, glm::vec2(2 * kColumn + kRowWidth + 80, height)});
  out.push_back({{"settings page", "card", "title"}, {0.5f, 1}, {0, -110}, {}});
  for (size_t i = 0; i < rows.size(); ++i) {
    int column = int(i) / perColumn, row = int(i) % perColumn;
    glm::vec2 at(column == 0 ? -kColumn : kColumn, height / 2 - 230 - kRowPitch * (float(row) + 0.5f));
    auto* r = rows[i]->GetComponent<rp::UIRect>();
    float h = r ? r->sizeDelta.y : 170;
    out.push_back({{"settings page", "card", rows[i]->name()}, {0.5f, 0.5f}, at, glm::vec2(kRowWidth, h)});
    for (rp::Node* label : rows[i]->children())
      if (auto* lr = label->GetComponent<rp::UIRect>(); lr && lr->anchorMin == lr->anchorMax)
        out.push_back({{"settings page", "card", rows[i]->name(), label->name()}, lr->anchorMin, lr->anchoredPosition,
                       glm::vec2(kRowWidth - 40, lr->sizeDelta.y)});
  }
}

std::vector<Turned> Table(rp::Node* canvas) {
  std::vector<Turned> table;
  TurnedCard(canvas, table);
  // The store: the skin in use and the two buttons at the left, the grid at the right.
  table.push_back({{"store page", "_headerpaper"}, {0.5f, 0.5f}, {-560, 170}, {}});
  table.push_back({{"store page", "unlock random"}, {0.5f, 0.5f}, {-560, -170}, {}});
  table.push_back({{"store page", "watch video"}, {0.5f, 0.5f}, {-560, -370}, {}});
  // Smaller, so that the three rows fit under the top bar on a short screen.
  table.push_back({{"store page", "_grid"}, {0.5f, 0.5f}, {300, -60}, {}, 0.85f});
  return table;
}

struct State {
  rp::Scene* scene = nullptr;
  std::optional<bool> landscape;
  // Made once, from the scene as it first stands.
  std::vector<Turned> table;
  // The scene's own (portrait) placement of each table entry, taken before the first change.
  std::vector<std::optional<Placement>> portrait;
};

rp::Node* Resolve(rp::Node* canvas, const std::vector<std::string>& path) {
  rp::Node* n = canvas;
  for (const std::string& name : path) {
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
  if (st.table.empty()) st.table = Table(canvasNode);
  const auto& table = st.table;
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
