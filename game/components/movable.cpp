/*
 * Drags in world space: the pointer is projected onto the canvas plane, and the offset stored when
 * a drag begins is subtracted on later moves.
 */
#include "game/components/movable.h"

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/conversions.h"
#include "game/progress/scene_names.h"

namespace game {

void Movable::Reflect(rp::FieldVisitor& v) { v("moveParent", moveParent); }

void Movable::OnBegin() {
  rp::Node* canvasNode = scene().Find(names::nodes::kCanvas);
  parentCanvas = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
}

rp::Node* Movable::Target() const { return moveParent && node()->parent() ? node()->parent() : node(); }

glm::vec3 Movable::CanvasPoint(glm::vec2 screen) const {
  rp::Canvas* canvas = parentCanvas.get();
  // Without a canvas every point is the origin, so a drag leaves the target in place.
  if (!canvas || !canvas->rect()) return {0, 0, 0};
  auto local = rp::ScreenPointToLocalPointInRectangle(canvas->rect(), screen, canvas->worldCamera());
  return rp::RectLocalPointToWorld(canvas->rect(), local.value_or(glm::vec2(0)));
}

// Grabbed at x 120 with the target at 100, offset is 20; moving to 150 gives 130.
void Movable::OnBeginDrag(const rp::PointerEvent& e) { offset = CanvasPoint(e.position) - Target()->position(); }

void Movable::OnDrag(const rp::PointerEvent& e) { Target()->SetPosition(CanvasPoint(e.position) - offset); }

}  // namespace game
