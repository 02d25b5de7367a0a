/*
 * Keeps a body's settings in def_ and passes them on to its Bullet body. OnCreate registers the
 * component with the PhysicsWorld, after which rec_ leads to the Bullet body. Setters change def_
 * first and then call Apply, which does nothing while rec_ is null. Velocities, forces and
 * impulses bypass def_ and go straight to Bullet, and are ignored for kinematic or unregistered
 * bodies.
 */
#include "engine/physics/rigid_body.h"

#include <cassert>
#include <string>

#include "engine/core/log.h"

#include "engine/core/scene.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace rp {
namespace {
btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
}  // namespace

void RigidBody::OnCreate() {
  // A scene file may carry any number here; a body without mass cannot be simulated.
  if (!(def_.mass > 0)) {
    LogWarning("RigidBody on \"" + node()->name() + "\": mass " + std::to_string(def_.mass) + " is not above zero; using 1");
    // The negated test also catches NaN, which mass <= 0 would let through. The correction comes
    // before AddBody so that the body registers with a usable mass.
    def_.mass = 1;
  }
  scene().Service<PhysicsWorld>().impl_->AddBody(this);
}

void RigidBody::OnDestroy() {
  // The world's destructor clears rec_, so a component that outlives the world has nothing left to
  // unregister.
  if (!rec_) return;
  if (auto* w = scene().FindService<PhysicsWorld>()) w->impl_->RemoveBody(rec_);
}

void RigidBody::Apply() {
  if (!rec_) return;
  if (auto* w = scene().FindService<PhysicsWorld>()) w->impl_->ApplyDef(rec_);
}

void RigidBody::SetDef(const RigidBodyDef& def) {
  assert(def.mass > 0 && "a body's mass must be above zero; make it kinematic to have code move it");
  def_ = def;
  Apply();
}

void RigidBody::SetMass(float mass) {
  assert(mass > 0 && "a body's mass must be above zero; make it kinematic to have code move it");
  def_.mass = mass;
  Apply();
}

void RigidBody::SetKinematic(bool kinematic) {
  // Setting the same value again must not reach ApplyDef, as nothing has changed.
  if (def_.isKinematic == kinematic) return;
  def_.isKinematic = kinematic;
  Apply();
}

void RigidBody::SetUseGravity(bool use) {
  def_.useGravity = use;
  Apply();
}

void RigidBody::SetFreezePosition(bool x, bool y, bool z) {
  def_.freezePosition = {x, y, z};
  Apply();
}

void RigidBody::SetFreezeRotation(bool x, bool y, bool z) {
  def_.freezeRotation = {x, y, z};
  Apply();
}

void RigidBody::SetDrag(float drag) {
  def_.drag = drag;
  Apply();
}

void RigidBody::SetAngularDrag(float angularDrag) {
  def_.angularDrag = angularDrag;
  Apply();
}

void RigidBody::SetFriction(float friction) {
  def_.friction = friction;
  Apply();
}

void RigidBody::SetRestitution(float restitution) {
  def_.restitution = restitution;
  Apply();
}

glm::vec3 RigidBody::velocity() const { return rec_ ? Glm(rec_->rb->getLinearVelocity()) : glm::vec3(0); }

glm::vec3 RigidBody::angularVelocity() const { return rec_ ? Glm(rec_->rb->getAngularVelocity()) : glm::vec3(0); }

void RigidBody::SetVelocity(glm::vec3 v) {
  if (!rec_ || def_.isKinematic) return;
  // The linear factor scales each axis: (3, 2, 1) times (1, 0, 1) gives (3, 0, 1), so a locked
  // axis gains no speed.
  rec_->rb->setLinearVelocity(Bt(v) * rec_->rb->getLinearFactor());
  // Bullet does not move a sleeping body, whatever its velocity; this wakes it and restarts its
  // sleep timer.
  rec_->rb->activate(true);
}

void RigidBody::SetAngularVelocity(glm::vec3 w) {
  if (!rec_ || def_.isKinematic) return;
  rec_->rb->setAngularVelocity(Bt(w) * rec_->rb->getAngularFactor());
  rec_->rb->activate(true);
}

void RigidBody::AddForce(glm::vec3 force) {
  if (!rec_ || def_.isKinematic) return;
  rec_->rb->applyCentralForce(Bt(force));
  rec_->rb->activate(true);
}

void RigidBody::AddImpulse(glm::vec3 impulse) {
  if (!rec_ || def_.isKinematic) return;
  // The velocity changes at once by impulse over mass: an impulse of 6 on a mass of 2 adds 3.
  rec_->rb->applyCentralImpulse(Bt(impulse));
  rec_->rb->activate(true);
}

// A body that Bullet has marked as ready to sleep, but whose island is still awake, counts as
// awake.
bool RigidBody::IsSleeping() const { return rec_ && rec_->rb->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::WakeUp() {
  if (rec_ && !def_.isKinematic) rec_->rb->activate(true);
}

void RigidBody::Reflect(FieldVisitor& v) {
  v("mass", def_.mass);
  v("isKinematic", def_.isKinematic);
  v("useGravity", def_.useGravity);
  v("drag", def_.drag);
  v("angularDrag", def_.angularDrag);
  v("friction", def_.friction);
  v("restitution", def_.restitution);
  bool fp[3] = {def_.freezePosition.x, def_.freezePosition.y, def_.freezePosition.z};
  bool fr[3] = {def_.freezeRotation.x, def_.freezeRotation.y, def_.freezeRotation.z};
  v("freezePositionX", fp[0]);
  v("freezePositionY", fp[1]);
  v("freezePositionZ", fp[2]);
  v("freezeRotationX", fr[0]);
  v("freezeRotationY", fr[1]);
  v("freezeRotationZ", fr[2]);
  // The visitor may have written to the copies, so they go back into def_. Apply is not called
  // here.
  def_.freezePosition = {fp[0], fp[1], fp[2]};
  def_.freezeRotation = {fr[0], fr[1], fr[2]};
}

}  // namespace rp
