#include "game/core/frame_pacer.h"

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particles.h"
#include "game/components/pulsar.h"
#include "game/components/rotato.h"
#include "game/core/hoop.h"

namespace game {

void FramePacer::Reflect(rp::FieldVisitor& v) {
  v("touchGrace", touchGrace);
  v("movingRate", movingRate);
  v("gentleRate", gentleRate);
}

void FramePacer::OnBegin() {
  // The scene's pulses and confetti are made with it; a walk at the start finds them all.
  for (rp::Node* root : scene().roots()) {
    for (auto* p : root->GetComponentsInChildren<Pulsar>(true)) pulsars_.push_back(p);
    for (auto* b : root->GetComponentsInChildren<rp::ParticleBurst>(true)) bursts_.push_back(b);
  }
}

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
  for (const auto& b : bursts_) {
    if (moving) break;
    if (b && b->enabled() && b->node()->activeInHierarchy() && !b->particles().empty()) moving = true;
  }
  bool gentle = false;
  // Only a hoop on the board spins where it shows (the store's models are not drawn).
  for (const auto& h : Hoop::pool) {
    if (moving || gentle) break;
    if (rp::Node* n = h->go.get(); n && n->activeInHierarchy())
      if (auto* r = n->GetComponent<Rotato>(); r && r->enabled() && r->on) gentle = true;
  }
  for (const auto& p : pulsars_) {
    if (moving || gentle) break;
    if (p && p->enabled() && p->speed != 0 && p->node()->activeInHierarchy()) gentle = true;
  }
  time.targetFrameRate = moving ? movingRate : gentle ? gentleRate : movingRate;
  time.still = !moving && !gentle;
}

}  // namespace game
