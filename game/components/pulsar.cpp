/*
 * Sets the scale each frame to the start scale times one factor shared by x, y and z.
 */
#include "game/components/pulsar.h"

#include "engine/core/scene.h"
#include "game/components/ping_pong.h"
#include "game/motion/motion.h"

namespace game {

void Pulsar::Reflect(rp::FieldVisitor& v) {
  v("speed", speed);
  v("max", max);
  v("min", min);
}

// Must run before the first frame, or the pulse would build on the default scale of 1.
void Pulsar::OnBegin() { initialScale = node()->localScale(); }

void Pulsar::OnFrame() {
  float p = PingPong(static_cast<float>(scene().time().time), speed, max);
  node()->SetLocalScale(initialScale * (min + Tools::Juice(p, Motion::SMOOTH)));
}

}  // namespace game
