#include "game/core/frame_pacer.h"

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particles.h"
#include "game/components/animated.h"
#include "game/core/hoop.h"

namespace game {

void FramePacer::Reflect(rp::FieldVisitor& v) {
  v("touchGrace", touchGrace);
  v("movingRate", movingRate);
  v("gentleRate", gentleRate);
}

namespace {
template <class T, class F>
bool AnyActive(rp::Scene& scene, F&& moving) {
  for (rp::Node* root : scene.roots())
    for (T* c : root->GetComponentsInChildren<T>())
      if (c->enabled() && moving(*c)) return true;
  return false;
}
}  // namespace

void FramePacer::OnFrame() {
  rp::Scene& s = scene();
  rp::FrameTime& time = s.time();
  if (!s.Service<rp::Input>().touches().empty()) lastTouch_ = time.time;
  bool moving = time.time - lastTouch_ < touchGrace || s.tasks().RunningCount() > 0;
  for (const auto& h : Hoop::pool) {
    if (moving) break;
    if (h->rising || h->transfering) moving = true;
    else if (rp::Node* n = h->go.get(); n && n->activeInHierarchy())
      if (auto* body = n->GetComponent<rp::RigidBody>(); body && !body->isKinematic() && !body->IsSleeping()) moving = true;
  }
  if (!moving) moving = AnyActive<rp::ParticleBurst>(s, [](const rp::ParticleBurst& p) { return !p.particles().empty(); });
  bool gentle = !moving && (AnyActive<Pulsar>(s, [](const Pulsar& p) { return p.speed != 0; }) ||
                            AnyActive<Rotato>(s, [](const Rotato& r) { return r.on; }));
  time.targetFrameRate = moving ? movingRate : gentle ? gentleRate : movingRate;
  time.still = !moving && !gentle;
}

}  // namespace game
