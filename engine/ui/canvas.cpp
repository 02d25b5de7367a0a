/*
 * Hangs a UI layer in front of a camera and sizes it to the view. Creation ensures a root UIRect
 * and registers with UIEvents, whose update calls UpdateLayout. That call takes the canvas size
 * from the scale factor, moves, turns and scales the node, then places the rects below it from
 * parent to child.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/ui/events.h"
#include "engine/ui/rect.h"

namespace rp {

void Canvas::Reflect(FieldVisitor& v) {
  v("camera", camera);
  v("planeDistance", planeDistance);
  v("referenceResolution", referenceResolution);
  v("matchMode", matchMode);
  v("sortingOrder", sortingOrder);
}

void Canvas::OnCreate() {
  if (!node()->GetComponent<UIRect>()) node()->AddComponent<UIRect>();
  scene().Service<UIEvents>().Register(this);
}

Camera* Canvas::worldCamera() const {
  if (Camera* c = camera.get()) return c;
  return Camera::Main(scene());
}

float Canvas::scaleFactor() const {
  Camera* cam = worldCamera();
  glm::vec2 px = cam ? cam->pixelSize() : referenceResolution;
  float w = referenceResolution.x > 0 ? px.x / referenceResolution.x : 1;
  float h = referenceResolution.y > 0 ? px.y / referenceResolution.y : 1;
  // With a 1080 by 1920 reference on a 1080 by 2400 screen, w is 1 and h is 1.25; Smaller picks 1,
  // so the canvas becomes 1080 by 2400 units.
  float f = matchMode == CanvasMatch::Width ? w : matchMode == CanvasMatch::Height ? h : std::min(w, h);
  return f > 0 ? f : 1;
}

glm::vec2 Canvas::size() const {
  Camera* cam = worldCamera();
  glm::vec2 px = cam ? cam->pixelSize() : referenceResolution;
  return px / scaleFactor();
}

UIRect* Canvas::rect() const { return node()->GetComponent<UIRect>(); }

namespace {
void LayoutChildren(Node* n, const Rect2& parentRect) {
  for (Node* ch : n->children()) {
    if (ch->destroyed()) continue;
    if (auto* r = ch->GetComponent<UIRect>()) {
      r->Place(parentRect);
      LayoutChildren(ch, r->rect());
    } else {
      LayoutChildren(ch, Rect2{});
    }
  }
}
}  // namespace

void Canvas::UpdateLayout() {
  Camera* cam = worldCamera();
  if (!cam) return;
  Node* c = cam->node();
  glm::vec2 canvasSize = size();
  // World units per canvas unit: the view's height at the plane over the canvas height.
  float unit = cam->FrustumHalfSizeAt(planeDistance).y * 2 / canvasSize.y;
  node()->SetPosition(c->position() + c->forward() * planeDistance);
  node()->SetRotation(c->rotation());
  glm::vec3 parentScale = node()->parent() ? node()->parent()->lossyScale() : glm::vec3(1);
  // Dividing by the parent's world scale cancels it: a unit of 0.01 under a parent scaled by 2 is
  // stored as 0.005.
  node()->SetLocalScale(glm::vec3(unit) / parentScale);

  // The origin is the canvas centre, so a 1080 by 1920 canvas starts at (-540, -960).
  Rect2 root{-canvasSize * 0.5f, canvasSize};
  UIRect* r = rect();
  if (r) r->SetRect(root);
  LayoutChildren(node(), root);
}

}  // namespace rp
