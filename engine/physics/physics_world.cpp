#include "engine/physics/physics_world.h"

#include <memory>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace rp {

using physics_detail::Bt;

void PhysicsWorld::SetQueryOnlyLayers(uint32_t layerMask) { impl_->queryOnlyLayers = layerMask; }
uint32_t PhysicsWorld::queryOnlyLayers() const { return impl_->queryOnlyLayers; }

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), simTime_(scene.time().time), impl_(std::make_unique<Impl>()) {
  impl_->world.setGravity(Bt(gravity_));
  // Bodies at rest sleep after 0.3 s rather than Bullet's 2 s: a stack that a landing woke stops
  // costing solver time soon after it settles. A body let fall from rest passes the sleeping speed
  // in under 0.1 s, so nothing stops in mid-air.
  gDeactivationTime = 0.3f;
  // Five passes rather than ten: resting contacts start from last step's impulses, and stacks of
  // a few bodies settle as exactly with half the solver's time.
  impl_->world.getSolverInfo().m_numIterations = 5;
  // Bullet refits the box of every object each step, asleep or static; ours change only when
  // code moves them, and the world refits those itself (PushBodyPose, static moves, re-adds).
  impl_->world.setForceUpdateAllAabbs(false);
  hook_ = scene_.AddFrameHook(FramePhase::Physics, [this] { OnPhysicsPhase(); });
}

PhysicsWorld::~PhysicsWorld() {
  scene_.RemoveFrameHook(hook_);
  for (auto& b : impl_->bodies) {
    if (b->inWorld) impl_->world.removeRigidBody(b->rb.get());
    b->body->rec_ = nullptr;
  }
  for (auto& c : impl_->colliders) {
    if (c->object && c->inSim && !c->owner) impl_->world.removeCollisionObject(c->object.get());
    c->collider->rec_ = nullptr;
  }
}

void PhysicsWorld::SetGravity(glm::vec3 g) {
  gravity_ = g;
  impl_->world.setGravity(Bt(g));
  for (auto& b : impl_->bodies)
    if (b->inWorld && !b->rb->isKinematicObject()) b->rb->activate(true);
}

size_t PhysicsWorld::bodyCount() const {
  size_t n = 0;
  for (auto& b : impl_->bodies) n += b->inWorld ? 1 : 0;
  return n;
}

size_t PhysicsWorld::staticColliderCount() const {
  size_t n = 0;
  for (auto& c : impl_->colliders) n += (!c->owner && c->inSim) ? 1 : 0;
  return n;
}

void PhysicsWorld::StepOnce() {
  impl_->Sync(true, scene_.structureVersion());
  impl_->world.stepSimulation(scene_.time().fixedDeltaTime, 0);
  simTime_ += scene_.time().fixedDeltaTime;
  impl_->WriteBack();
}

void PhysicsWorld::OnPhysicsPhase() {
  float dt = scene_.time().fixedDeltaTime;
  double target = scene_.time().time;
  if (dt <= 0 || simTime_ + dt > target + kTimeEpsilon) return;
  impl_->Sync(true, scene_.structureVersion());
  int steps = 0;
  while (simTime_ + dt <= target + kTimeEpsilon) {
    if (steps == maxStepsPerFrame) {
      simTime_ = target;
      break;
    }
    impl_->world.stepSimulation(dt, 0);
    simTime_ += dt;
    ++steps;
  }
  impl_->WriteBack();
}

}  // namespace rp
