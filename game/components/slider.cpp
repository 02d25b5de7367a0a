/*
 * Places the node anew each frame, shifted from its start along the parent's negative x axis by
 * min plus the smoothed wave.
 */
#include "game/components/slider.h"

#include "engine/core/scene.h"
#include "game/components/ping_pong.h"
#include "game/motion/motion.h"

namespace game {

void Slider::Reflect(rp::FieldVisitor& v) {
  v("speed", speed);
  v("max", max);
  v("min", min);
}

void Slider::OnBegin() { initialPos = node()->localPosition(); }

void Slider::OnFrame() {
  float p = PingPong(static_cast<float>(scene().time().time), speed, max);
  // With min 1, a smoothed wave of 0.1 puts x 1.1 below its start.
  node()->SetLocalPosition(initialPos + glm::vec3(-1, 0, 0) * (min + Tools::Juice(p, Motion::SMOOTH)));
}

}  // namespace game
