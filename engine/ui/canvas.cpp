/*
 * Fits a canvas to its camera's view and lays out the rects below it. The camera's pixel size
 * gives the scale factor, which gives the canvas size, from which the node's world scale and the
 * root rect follow. Factor and size are worked out anew on each call, and every rect is placed
 * before its children, since they are laid out against its result.
 */
#include "engine/ui/canvas.h"

#include "engine/core/screen.h"
#include "engine/ui/image.h"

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
  v("textScale", textScale);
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
  glm::vec2 ref = referenceResolution;
  // With a 1080 by 1920 reference on a 2400 by 1080 phone, the turned reference gives min(1.25, 1)
  // = 1; unturned it would give 0.5625. A square screen has no orientation to match.
  if (matchMode == CanvasMatch::Smaller && scene().Service<Screen>().turnsInHand() && (px.x > px.y) != (ref.x > ref.y) &&
      px.x != px.y)
    ref = {ref.y, ref.x};
  float w = ref.x > 0 ? px.x / ref.x : 1;
  float h = ref.y > 0 ? px.y / ref.y : 1;
  float f = matchMode == CanvasMatch::Width ? w : matchMode == CanvasMatch::Height ? h : std::min(w, h);
  // Stays above zero because size() and the inset conversion divide by it.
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
      // Without a rect here, descendants get a default Rect2, not the grandparent's rect.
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
  // Dividing by the parent's scale cancels it: a unit of 0.01 under a parent scaled by 2 needs a
  // local 0.005.
  node()->SetLocalScale(glm::vec3(unit) / parentScale);

  Rect2 root{-canvasSize * 0.5f, canvasSize};
  UIRect* r = rect();
  if (r) r->SetRect(root);
  // The safe part of the canvas, in canvas units.
  Screen::Insets in = scene().Service<Screen>().safeInsets();
  float k = scaleFactor();
  glm::vec2 low = glm::vec2(in.left, in.bottom) / k, high = glm::vec2(in.right, in.top) / k;
  // Insets wider than the canvas leave a size of zero, never a negative one.
  Rect2 safe{root.min + low, glm::max(root.size - low - high, glm::vec2(0))};
  for (Node* ch : node()->children()) {
    if (ch->destroyed()) continue;
    auto* cr = ch->GetComponent<UIRect>();
    if (!cr) {
      LayoutChildren(ch, Rect2{});
      continue;
    }
    if (!ch->GetComponent<Image>()) {
      cr->Place(safe);
      LayoutChildren(ch, cr->rect());
      continue;
    }
    cr->Place(root);
    // The safe rect in the page's own space, within the page.
    glm::vec2 at = glm::vec2(ch->localPosition());
    Rect2 own = cr->rect();
    // Subtracting the page's position moves the safe corners into its space: a safe left of -500
    // is -600 for a page at x 100. No overlap gives a zero size.
    glm::vec2 lo = glm::max(own.min, safe.min - at), hi = glm::min(own.max(), safe.max() - at);
    LayoutChildren(ch, Rect2{lo, glm::max(hi - lo, glm::vec2(0))});
  }
}

}  // namespace rp
