#include "engine/ui/events.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace rp {

UIEvents::UIEvents(Scene& scene) : scene_(scene) {
  hook_ = scene_.AddFrameHook(FramePhase::Events, [this] { Update(); });
}

UIEvents::~UIEvents() { scene_.RemoveFrameHook(hook_); }

void UIEvents::Register(Canvas* canvas) { canvases_.emplace_back(canvas); }

std::vector<Canvas*> UIEvents::Canvases() const {
  std::vector<Canvas*> out;
  // In creation order, which for a loaded scene is scene order.
  for (const auto& h : canvases_)
    if (Canvas* c = h.get(); c && c->enabled() && c->node()->activeInHierarchy()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

namespace {

// Depth first, skipping inactive nodes and nested canvases (they are tested on their own). The
// ray comes down the tree in each node's local space, one local inverse per node, so the test
// costs the same at any depth; a point on a rect's plane behind the ray's start is not a hit.
void HitInSubtree(Node* n, const Canvas* canvas, glm::vec3 origin, glm::vec3 dir, Graphic*& top) {
  if (auto* r = n->GetComponent<UIRect>(); r && std::abs(dir.z) > 1e-9f) {
    float t = -origin.z / dir.z;
    glm::vec2 p = glm::vec2(origin + dir * t);
    if (t >= 0 && r->rect().Contains(p))
      for (auto& c : n->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && !g->destroyed() && g->enabled() && g->raycastTarget) top = g;
  }
  for (Node* ch : n->children()) {
    if (!ch->activeSelf() || ch->destroyed()) continue;
    if (Canvas* c = ch->GetComponent<Canvas>(); c && c != canvas) continue;
    glm::mat4 toChild = glm::inverse(ch->localMatrix());
    HitInSubtree(ch, canvas, glm::vec3(toChild * glm::vec4(origin, 1)), glm::vec3(toChild * glm::vec4(dir, 0)), top);
  }
}

template <class H, class Accept>
Node* NearestHandler(Node* from, Accept accept) {
  for (Node* n = from; n; n = n->parent()) {
    for (auto& c : n->components())
      if (auto* h = dynamic_cast<H*>(c.get()); h && c->isActiveAndEnabled() && accept(*h)) return n;
    if (n->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

Node* PointerTarget(Node* from) {
  return from && from->activeInHierarchy() ? NearestHandler<PointerHandler>(from, [](PointerHandler&) { return true; }) : nullptr;
}

Node* DragTarget(Node* from) {
  return from && from->activeInHierarchy() ? NearestHandler<DragHandler>(from, [](DragHandler& d) { return d.WantsDrag(); }) : nullptr;
}

// Calls `call` on every enabled handler of the node, collected first so that listeners may
// change the node's components; each is checked again right before its call.
template <class H, class Call>
void Deliver(Node* target, PointerEvent e, Call call) {
  if (!target || target->destroyed() || !target->activeInHierarchy()) return;
  std::vector<Handle<Component>> handlers;
  for (auto& c : target->components())
    if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) handlers.emplace_back(c.get());
  e.target = target;
  for (auto& h : handlers) {
    Component* c = h.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    call(*dynamic_cast<H*>(c), e);
  }
}

}  // namespace

UIEvents::Hit UIEvents::Raycast(glm::vec2 screen) const {
  Hit best;
  for (Canvas* canvas : Canvases()) {
    Camera* cam = canvas->worldCamera();
    if (!cam) continue;
    Node* root = canvas->node();
    if (!root->activeSelf()) continue;
    Ray ray = cam->ScreenPointToRay(screen);
    glm::mat4 toRoot = root->worldToLocal();
    Graphic* top = nullptr;
    HitInSubtree(root, canvas, glm::vec3(toRoot * glm::vec4(ray.origin, 1)), glm::vec3(toRoot * glm::vec4(ray.direction, 0)), top);
    if (top) best = {top, canvas};
  }
  return best;
}

void UIEvents::Update() {
  for (Canvas* c : Canvases()) c->UpdateLayout();
  auto* input = scene_.FindService<Input>();
  if (!input) return;
  const PointerState& p = input->pointer();
  if (!p.present) return;

  Hit hit = Raycast(p.position);
  Handle<Node> hitNode(hit.graphic ? hit.graphic->node() : nullptr);
  PointerEvent e;
  e.position = p.position;
  e.delta = p.down ? glm::vec2(0) : p.position - lastPosition_;
  e.camera = hit.canvas ? hit.canvas->worldCamera() : nullptr;
  bool moved = p.position != lastPosition_;
  lastPosition_ = p.position;

  if (p.down) {
    Node* target = PointerTarget(hitNode.get());
    press_ = target;
    pressCamera_ = e.camera;
    drag_ = DragTarget(hitNode.get());
    pressPosition_ = p.position;
    pressActive_ = true;
    dragging_ = false;
    clickEligible_ = target != nullptr;
    e.pressPosition = p.position;
    e.pressed = target;
    Deliver<PointerHandler>(target, e, [](PointerHandler& h, const PointerEvent& ev) { h.OnPointerDown(ev); });
  }
  e.pressPosition = pressPosition_;
  e.pressed = press_.get();
  if (!e.camera && pressActive_) e.camera = pressCamera_.get();

  if (pressActive_ && p.held) {
    if (!dragging_ && drag_ && glm::distance(p.position, pressPosition_) >= dragThreshold) {
      dragging_ = true;
      e.dragging = true;
      // The drag begins where the finger went down, so a handler that keeps a grab offset keeps
      // the point it was touched at under the finger; the move so far follows as a drag.
      PointerEvent begin = e;
      begin.position = pressPosition_;
      begin.delta = glm::vec2(0);
      Deliver<DragHandler>(drag_.get(), begin, [](DragHandler& h, const PointerEvent& ev) { h.OnBeginDrag(ev); });
      // Another node took the gesture: the press ends without a click.
      if (press_ && press_ != drag_) {
        Deliver<PointerHandler>(press_.get(), e, [](PointerHandler& h, const PointerEvent& ev) { h.OnPointerUp(ev); });
        press_.Reset();
        clickEligible_ = false;
        e.pressed = nullptr;
      }
      moved = true;
    }
    e.dragging = dragging_;
    if (dragging_ && moved)
      Deliver<DragHandler>(drag_.get(), e, [](DragHandler& h, const PointerEvent& ev) { h.OnDrag(ev); });
  }

  if (pressActive_ && p.up) {
    Node* pressNode = press_.get();
    Deliver<PointerHandler>(pressNode, e, [](PointerHandler& h, const PointerEvent& ev) { h.OnPointerUp(ev); });
    // Listeners may have destroyed or hidden the pressed node; a click needs it alive and under
    // the pointer still.
    pressNode = press_.get();
    if (clickEligible_ && pressNode && PointerTarget(hitNode.get()) == pressNode)
      Deliver<PointerHandler>(pressNode, e, [](PointerHandler& h, const PointerEvent& ev) { h.OnPointerClick(ev); });
    if (dragging_)
      Deliver<DragHandler>(drag_.get(), e, [](DragHandler& h, const PointerEvent& ev) { h.OnEndDrag(ev); });
    press_.Reset();
    drag_.Reset();
    pressActive_ = dragging_ = clickEligible_ = false;
    e.dragging = false;
    e.pressed = nullptr;
  }

  Handle<Node> over(PointerTarget(hitNode.get()));
  if (over != hover_) {
    Handle<Node> old = hover_;
    hover_ = over;
    Deliver<PointerHandler>(old.get(), e, [](PointerHandler& h, const PointerEvent& ev) { h.OnPointerExit(ev); });
    Deliver<PointerHandler>(over.get(), e, [](PointerHandler& h, const PointerEvent& ev) { h.OnPointerEnter(ev); });
  }
}

}  // namespace rp
