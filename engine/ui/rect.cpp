/*
 * Derives a node's rect and local position from its parent's rect, remembering each placement so
 * that the next one can tell when other code has moved the node.
 */
#include "engine/ui/rect.h"

#include "engine/core/node.h"

namespace rp {

void UIRect::Reflect(FieldVisitor& v) {
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("pivot", pivot);
  v("anchoredPosition", anchoredPosition);
  v("sizeDelta", sizeDelta);
}

void UIRect::Place(const Rect2& parentRect) {
  glm::vec3 p = node()->localPosition();
  // A node placed at x 10 and since moved to 25 gains 15 in anchoredPosition; the first call has
  // no earlier placement to compare with.
  if (hasPlaced_) anchoredPosition += glm::vec2(p) - placed_;
  glm::vec2 a0 = parentRect.min + anchorMin * parentRect.size;
  glm::vec2 a1 = parentRect.min + anchorMax * parentRect.size;
  glm::vec2 size = (a1 - a0) + sizeDelta;
  glm::vec2 at = a0 + (a1 - a0) * pivot + anchoredPosition;
  rect_ = {-pivot * size, size};
  node()->SetLocalPosition({at.x, at.y, p.z});
  placed_ = at;
  hasPlaced_ = true;
}

std::array<glm::vec3, 4> UIRect::WorldCorners() const {
  glm::vec2 a = rect_.min, b = rect_.max();
  return {node()->TransformPoint({a.x, a.y, 0}), node()->TransformPoint({a.x, b.y, 0}),
          node()->TransformPoint({b.x, b.y, 0}), node()->TransformPoint({b.x, a.y, 0})};
}

}  // namespace rp
