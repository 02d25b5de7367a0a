#pragma once
// Lets the pointer drag its node (or its parent) across the canvas.
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/pointer_event.h"

namespace rp {
class Canvas;
}  // namespace rp

namespace game {

class Movable : public rp::ComponentT<Movable>, public rp::DragHandler {
 public:
  static constexpr const char* kTypeName = "Movable";
  bool moveParent = true;
  glm::vec3 offset{0};
  rp::Handle<rp::Canvas> parentCanvas;
  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnBeginDrag(const rp::PointerEvent& e) override;
  void OnDrag(const rp::PointerEvent& e) override;
  void OnEndDrag(const rp::PointerEvent&) override {}

 private:
  rp::Node* Target() const;
  glm::vec3 CanvasPoint(glm::vec2 screen) const;
};

}  // namespace game
