#include "game/core/hoop_symbol.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/core/hoop.h"
#include "game/core/post.h"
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

// The hoop's size in its own frame, however it is turned: (front, tube), the skin's reach from
// the axis and half its height.
std::pair<float, float> Reach(rp::Node* go) {
  glm::mat4 toHoop = go->worldToLocal();
  bool any = false;
  rp::Bounds all;
  for (auto* r : go->GetComponentsInChildren<rp::MeshRenderer>()) {
    auto* f = r->node()->GetComponent<rp::MeshFilter>();
    if (!f || !f->mesh || f->mesh->vertexCount() == 0) continue;
    rp::Bounds b = f->mesh->bounds().Transformed(toHoop * r->node()->localToWorld());
    if (!any) all = b;
    else all.Encapsulate(b);
    any = true;
  }
  if (!any) return {0.595f, 0.095f};
  glm::vec3 far = glm::max(glm::abs(all.min()), glm::abs(all.max()));
  float front = std::max(far.x, far.z);
  return {front, std::min(far.y, front)};
}

// The world point that shows, seen from `eye`, in the middle of the band of the ring's near side,
// found on the plane `plane` (hoop units) in front of the hoop's axis.
glm::vec3 NearSideMiddle(const rp::Node& hoop, glm::vec3 eye, float front, float tube, float plane) {
  glm::vec3 hub = hoop.position();
  float s = hoop.lossyScale().y;
  // Seen from above at angle a, the visible band of the ring's near side runs from its lower edge,
  // where the sight line grazes the tube, one tube height up (to the lower edge of a hoop resting
  // on it).
  glm::vec3 near = hub + glm::vec3(0, 0, -(front - tube) * s);
  glm::vec3 to = eye - near;
  float a = std::atan2(to.y, std::max(1e-4f, -to.z));
  glm::vec3 mid = near + glm::vec3(0, 1 - std::cos(a), -std::sin(a)) * (tube * s);
  // Carried along the sight line onto the plane, it shows at the same point of the screen.
  float depth = hub.z - plane * s;
  if (std::abs(eye.z - mid.z) < 1e-4f) return mid;
  return mid + (eye - mid) * ((depth - mid.z) / (eye.z - mid.z));
}

// The hoop's place in its post's stack, 0 at the bottom; 0 for a hoop on no post (in flight).
int StackSlot(const rp::Node* hoop) {
  for (const PostRef& p : Post::pool)
    for (size_t i = 0; i < p->hoops.size(); ++i)
      if (p->hoops[i]->go.get() == hoop) return int(i);
  return 0;
}

rp::Node* MakeSymbol(Hoop& hoop) {
  rp::Node* go = hoop.go.get();
  if (!go || !Hoop::hoopColorValues) return nullptr;
  auto [front, tube] = Reach(go);
  rp::Node* n = go->scene().CreateNode(kSymbolNode, go);
  auto* sprite = n->AddComponent<rp::SpriteRenderer>();
  sprite->sprite = SymbolSprite(hoop.color);
  sprite->color = SymbolTint(Hoop::hoopColorValues->at(static_cast<size_t>(hoop.color)));
  sprite->size = {kSymbolSize, kSymbolSize};
  // Symbols of one colour drawn one after another share one batch.
  sprite->sortingOrder = static_cast<int>(hoop.color);
  go->scene().Service<SymbolPlacer>().Add(n, front, tube);
  return n;
}

}  // namespace

SymbolPlacer::SymbolPlacer(rp::Scene& scene) : scene_(scene) {
  hook_ = scene_.AddFrameHook(rp::FramePhase::Render, [this] { PlaceAll(); });
}

SymbolPlacer::~SymbolPlacer() { scene_.RemoveFrameHook(hook_); }

void SymbolPlacer::Add(rp::Node* symbol, float front, float tube) {
  entries_.push_back({symbol, front, tube, std::nullopt});
  rp::Camera* cam = camera_.get();
  if (!cam) camera_ = cam = rp::Camera::Main(scene_);
  Place(entries_.back(), cam);
}

void SymbolPlacer::PlaceAll() {
  if (entries_.empty()) return;
  rp::Camera* cam = camera_.get();
  if (!cam) camera_ = cam = rp::Camera::Main(scene_);
  size_t kept = 0;
  for (Entry& e : entries_) {
    rp::Node* n = e.node.get();
    if (!n) continue;
    // On a hidden board (the pause page, the store) nothing is drawn and nothing need be placed.
    if (n->activeSelf() && n->parent() && n->parent()->activeSelf()) Place(e, cam);
    entries_[kept++] = e;
  }
  entries_.resize(kept);
}

void SymbolPlacer::Place(Entry& e, rp::Camera* cam) {
  rp::Node* n = e.node.get();
  rp::Node* hoop = n ? n->parent() : nullptr;
  if (!hoop) return;
  Pose now{hoop->position(), hoop->rotation(), hoop->lossyScale().y, cam ? cam->node()->position() : glm::vec3(0),
           cam ? cam->node()->rotation() : glm::quat(1, 0, 0, 0),
           cam ? cam->pixelSize() / scene_.Service<rp::Screen>().pixelsPerPoint() : glm::vec2(0), StackSlot(hoop)};
  if (e.placedFor == now) return;
  e.placedFor = now;
  glm::quat undo = glm::inverse(now.hoopTurn);
  n->SetLocalRotation(undo * now.cameraTurn);
  // Just in front of the skin's outermost part, so nothing of the hoop hides it.
  float plane = e.front + 0.01f;
  glm::vec3 at(0, 0, -plane);
  if (cam) at = (NearSideMiddle(*hoop, now.eye, e.front, e.tube, plane) - now.hub) / std::max(now.scale, 1e-4f);
  // How many screen pixels one hoop unit spans at the hoop: few, and the symbol grows past the band.
  float size = kSymbolSize;
  if (cam) {
    glm::vec3 right = now.cameraTurn * glm::vec3(1, 0, 0);
    float perUnit = glm::distance(glm::vec2(cam->WorldToScreenPoint(now.hub)),
                                  glm::vec2(cam->WorldToScreenPoint(now.hub + right * now.scale)));
    // The shapes keep to seven eighths of their square.
    float smallest = kSmallestSymbolPixels * scene_.Service<rp::Screen>().pixelsPerPoint();
    if (perUnit > 0) size = std::clamp(smallest / (perUnit * 0.875f), kSymbolSize, kLargestSymbolSize);
    if (size > kSymbolSize * 1.05f) at += right * ((now.slot % 2 == 0 ? -1.0f : 1.0f) * kSymbolStagger);
  }
  if (auto* sprite = n->GetComponent<rp::SpriteRenderer>()) sprite->size = {size, size};
  n->SetLocalPosition(undo * at);
}

std::optional<glm::vec3> VisibleFacePoint(const Hoop& hoop, const rp::Camera& cam) {
  rp::Node* go = hoop.go.get();
  if (!go) return std::nullopt;
  auto [front, tube] = Reach(go);
  return NearSideMiddle(*go, cam.node()->position(), front, tube, front);
}

std::string SymbolSprite(BallColor c) { return "symbol_" + std::to_string(static_cast<int>(c)); }

rp::Color SymbolTint(rp::Color hoop) {
  const rp::Color dark{0.106f, 0.133f, 0.188f, 1};
  float l = Luminance(hoop), ld = Luminance(dark);
  // WCAG's contrast ratio against white and against the dark tint: the larger one wins.
  float onWhite = 1.05f / (l + 0.05f), onDark = (l + 0.05f) / (ld + 0.05f);
  return onWhite >= onDark ? rp::Color(1, 1, 1, 1) : dark;
}

void AddSymbol(Hoop& hoop) {
  if (Util::SymbolsOn()) MakeSymbol(hoop);
}

namespace Util {

bool SymbolsOn() { return GBool(keys::kSymbols, false); }

void SetSymbolsOn(bool on) {
  Bool(keys::kSymbols, on);
  for (const HoopRef& h : Hoop::pool) {
    rp::Node* n = SymbolOf(*h);
    if (on && !n) MakeSymbol(*h);
    if (!on && n) n->scene().Destroy(n);
  }
}

}  // namespace Util
}  // namespace game
