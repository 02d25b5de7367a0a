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

void FramePacer::FindHoopParts() {
  hoops_.clear();
  for (const auto& h : Hoop::pool) {
    rp::Node* n = h->go.get();
    hoops_.push_back({n, n ? n->GetComponent<rp::RigidBody>() : nullptr, n ? n->GetComponent<Rotato>() : nullptr});
  }
}

void FramePacer::OnFrame() {
  rp::Scene& s = scene();
  rp::FrameTime& time = s.time();
  // A new board has new hoops; comparing handles is cheap, searching components is not.
  bool same = hoops_.size() == Hoop::pool.size();
  for (size_t i = 0; same && i < hoops_.size(); ++i) same = hoops_[i].node == Hoop::pool[i]->go;
  if (!same) FindHoopParts();

  if (!s.Service<rp::Input>().touches().empty()) lastTouch_ = time.time;
  bool moving = time.time - lastTouch_ < touchGrace || s.tasks().RunningCount() > 0;
  for (const auto& h : Hoop::pool) {
    if (moving) break;
    if (h->rising || h->transfering) moving = true;
  }
  for (const HoopParts& h : hoops_) {
    if (moving) break;
    if (rp::RigidBody* body = h.body.get(); body && !body->isKinematic() && !body->IsSleeping())
      if (rp::Node* n = h.node.get(); n && n->activeInHierarchy()) moving = true;
  }
  for (const auto& b : bursts_) {
    if (moving) break;
    if (b && b->enabled() && b->node()->activeInHierarchy() && !b->particles().empty()) moving = true;
  }
  bool gentle = false;
  // Only a hoop on the board spins where it shows (the store's models are not drawn).
  for (const HoopParts& h : hoops_) {
    if (moving || gentle) break;
    if (Rotato* r = h.spin.get(); r && r->enabled() && r->on)
      if (rp::Node* n = h.node.get(); n && n->activeInHierarchy()) gentle = true;
  }
  for (const auto& p : pulsars_) {
    if (moving || gentle) break;
    if (p && p->enabled() && p->speed != 0 && p->node()->activeInHierarchy()) gentle = true;
  }
  time.targetFrameRate = moving ? movingRate : gentle ? gentleRate : movingRate;
  time.still = !moving && !gentle;
}

}  // namespace game
