#include "game/core/hoop_symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/core/board_camera.h"
#include "game/core/hoop.h"
#include "game/core/util.h"
#include "game/progress/keys.h"

namespace game {

namespace {

rp::Node* SymbolOf(const Hoop& h) {
  rp::Node* go = h.go.get();
  if (!go) return nullptr;
  for (rp::Node* c : go->children())
    if (c->name() == kSymbolNode && !c->destroyed()) return c;
  return nullptr;
}

// Relative luminance of an sRGB colour, as contrast ratios are reckoned.
float Luminance(rp::Color c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

}  // namespace

void HoopSymbol::Reflect(rp::FieldVisitor& v) {
  v("front", front);
  v("tube", tube);
}

glm::vec3 HoopSymbol::Middle(const rp::Camera& cam, float plane) const {
  rp::Node* hoop = node()->parent();
  glm::vec3 hub = hoop->position();
  float s = hoop->lossyScale().y;
  // Seen from above at angle a, the visible band of the ring's near side runs from its lower edge,
  // where the sight line grazes the tube, one tube height up (to the lower edge of a hoop resting
  // on it).
  glm::vec3 near = hub + glm::vec3(0, 0, -(front - tube) * s);
  glm::vec3 eye = cam.node()->position();
  glm::vec3 to = eye - near;
  float a = std::atan2(to.y, std::max(1e-4f, -to.z));
  glm::vec3 mid = near + glm::vec3(0, 1 - std::cos(a), -std::sin(a)) * (tube * s);
  // Carried along the sight line onto the plane, it shows at the same point of the screen.
  float depth = hub.z - plane * s;
  if (std::abs(eye.z - mid.z) < 1e-4f) return mid;
  return mid + (eye - mid) * ((depth - mid.z) / (eye.z - mid.z));
}

void HoopSymbol::Place() {
  rp::Node* n = node();
  rp::Node* hoop = n->parent();
  if (!hoop) return;
  rp::Camera* cam = camera_.get();
  if (!cam) camera_ = cam = rp::Camera::Main(scene());
  // Most frames nothing moves: a resting hoop under a still camera keeps its symbol where it is.
  Pose now{hoop->position(), hoop->rotation(), hoop->lossyScale().y, cam ? cam->node()->position() : glm::vec3(0),
           cam ? cam->node()->rotation() : glm::quat(1, 0, 0, 0)};
  if (placed_ && now == placedFor_) return;
  placed_ = true;
  placedFor_ = now;
  glm::quat undo = glm::inverse(now.hoopTurn);
  n->SetLocalRotation(undo * now.cameraTurn);
  // Just in front of the skin's outermost part, so nothing of the hoop hides it.
  float plane = front + 0.01f;
  glm::vec3 at(0, 0, -plane);
  if (cam) at = (Middle(*cam, plane) - hoop->position()) / std::max(hoop->lossyScale().y, 1e-4f);
  n->SetLocalPosition(undo * at);
}

std::optional<glm::vec3> VisibleFacePoint(const Hoop& hoop, const rp::Camera& cam) {
  rp::Node* go = hoop.go.get();
  if (!go) return std::nullopt;
  for (rp::Node* c : go->children())
    if (auto* s = c->GetComponent<HoopSymbol>(); s && !c->destroyed()) return s->Middle(cam, s->front);
  return std::nullopt;
}

std::string SymbolSprite(BallColor c) { return "symbol_" + std::to_string(static_cast<int>(c)); }

rp::Color SymbolTint(rp::Color hoop) {
  const rp::Color dark{0.106f, 0.133f, 0.188f, 1};
  float l = Luminance(hoop), ld = Luminance(dark);
  // WCAG's contrast ratio against white and against the dark tint: the larger one wins.
  float onWhite = 1.05f / (l + 0.05f), onDark = (l + 0.05f) / (ld + 0.05f);
  return onWhite >= onDark ? rp::Color(1, 1, 1, 1) : dark;
}

void AddSymbol(Hoop& hoop, rp::Node* skin, rp::Color colour) {
  rp::Node* go = hoop.go.get();
  if (!go) return;
  rp::Node* n = go->scene().CreateNode(kSymbolNode, go);
  auto* sprite = n->AddComponent<rp::SpriteRenderer>();
  sprite->sprite = SymbolSprite(hoop.color);
  sprite->color = SymbolTint(colour);
  sprite->size = {kSymbolSize, kSymbolSize};
  // Symbols of one colour drawn one after another share one batch.
  sprite->sortingOrder = static_cast<int>(hoop.color);
  auto* symbol = n->AddComponent<HoopSymbol>();
  rp::Bounds b;
  if (skin && BoardCamera::NodeBounds(skin, b)) {
    symbol->front = std::max(b.extents.x, b.extents.z);
    symbol->tube = std::min(b.extents.y, symbol->front);
  }
  n->SetActive(Util::SymbolsOn());
  symbol->Place();
}

namespace Util {

bool SymbolsOn() { return GBool(keys::kSymbols, false); }

void SetSymbolsOn(bool on) {
  Bool(keys::kSymbols, on);
  for (const HoopRef& h : Hoop::pool)
    if (rp::Node* n = SymbolOf(*h)) {
      n->SetActive(on);
      if (auto* s = n->GetComponent<HoopSymbol>()) s->Place();
    }
}

}  // namespace Util
}  // namespace game
