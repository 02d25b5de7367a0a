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
// One walk over the active nodes: it stops at the first confetti piece still in the air, and
// notes whether any pulse or spin runs.
void Walk(const rp::Node* n, bool& moving, bool& gentle) {
  if (moving || !n->activeSelf()) return;
  if (auto* p = n->GetComponent<rp::ParticleBurst>(); p && p->enabled() && !p->particles().empty()) {
    moving = true;
    return;
  }
  if (!gentle) {
    if (auto* p = n->GetComponent<Pulsar>(); p && p->enabled() && p->speed != 0) gentle = true;
    else if (auto* r = n->GetComponent<Rotato>(); r && r->enabled() && r->on) gentle = true;
  }
  for (const rp::Node* c : n->children()) Walk(c, moving, gentle);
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
  bool gentle = false;
  for (const rp::Node* root : s.roots()) Walk(root, moving, gentle);
  time.targetFrameRate = moving ? movingRate : gentle ? gentleRate : movingRate;
  time.still = !moving && !gentle;
}

}  // namespace game
