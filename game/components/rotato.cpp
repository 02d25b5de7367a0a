/*
 * Adds a small turn to the current rotation each frame; switching off leaves the node at the angle
 * it has reached.
 */
#include "game/components/rotato.h"

#include "engine/core/scene.h"

namespace game {

void Rotato::Reflect(rp::FieldVisitor& v) {
  v("speed", speed);
  v("on", on);
}

void Rotato::OnFrame() {
  if (!on) return;
  // Frame time keeps the speed the same at any frame rate: 60 over 0.5 s is 30 degrees.
  float degrees = speed * scene().time().deltaTime;
  node()->SetLocalRotation(node()->localRotation() * glm::angleAxis(glm::radians(degrees), rp::axis::up));
}

}  // namespace game
