#pragma once
// A simulated body on a node. Dynamic bodies are moved by the simulation, which writes their pose
// to the node after each frame's steps; a node moved by code is carried into the simulation at the
// next step (velocity kept). Kinematic bodies follow their node and push dynamic ones.
// Locks are per world axis. The centre of mass is the node's origin, wherever the colliders are.
// A body at rest falls asleep after a while; moving it or what it rests on wakes it.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rp {

namespace physics_detail {
struct BodyRec;
}

struct RigidBodyDef {
  float mass = 1;
  bool isKinematic = false;
  bool useGravity = true;
  glm::bvec3 freezePosition{false};
  glm::bvec3 freezeRotation{false};
  float drag = 0;            // linear damping, 0..1 per second
  float angularDrag = 0.05f;  // angular damping, 0..1 per second
  float friction = 0.6f;
  float restitution = 0;
};

inline RigidBodyDef DefaultRigidBodyDef() { return {}; }

class RigidBody final : public ComponentT<RigidBody> {
 public:
  static constexpr const char* kTypeName = "RigidBody";

  explicit RigidBody(const RigidBodyDef& def = DefaultRigidBodyDef()) : def_(def) {}
  // A copy starts unregistered with the same settings; its OnCreate adds it to the world.
  RigidBody(const RigidBody& other) : ComponentT<RigidBody>(other), def_(other.def_) {}

  const RigidBodyDef& def() const { return def_; }
  // Applies every setting at once.
  void SetDef(const RigidBodyDef& def);

  float mass() const { return def_.mass; }
  bool isKinematic() const { return def_.isKinematic; }
  bool useGravity() const { return def_.useGravity; }
  bool freezePositionX() const { return def_.freezePosition.x; }
  bool freezePositionY() const { return def_.freezePosition.y; }
  bool freezePositionZ() const { return def_.freezePosition.z; }
  bool freezeRotationX() const { return def_.freezeRotation.x; }
  bool freezeRotationY() const { return def_.freezeRotation.y; }
  bool freezeRotationZ() const { return def_.freezeRotation.z; }

  // Asserts unless the mass is above zero.
  void SetMass(float mass);
  // Turning kinematic off starts the body at rest: whatever speed code gave it while it was
  // kinematic does not carry into the simulation.
  void SetKinematic(bool kinematic);
  void SetUseGravity(bool use);
  void SetFreezePosition(bool x, bool y, bool z);
  void SetFreezeRotation(bool x, bool y, bool z);
  void SetDrag(float drag);
  void SetAngularDrag(float angularDrag);
  void SetFriction(float friction);
  void SetRestitution(float restitution);

  // World-space velocity (units per second) and angular velocity (radians per second).
  glm::vec3 velocity() const;
  glm::vec3 angularVelocity() const;
  void SetVelocity(glm::vec3 v);
  void SetAngularVelocity(glm::vec3 w);
  // A force through the centre for the next step, or an instant change of momentum.
  void AddForce(glm::vec3 force);
  void AddImpulse(glm::vec3 impulse);
  bool IsSleeping() const;
  void WakeUp();

  void OnCreate() override;
  void OnDestroy() override;
  void Reflect(FieldVisitor& v) override;

 private:
  friend class PhysicsWorld;
  void Apply();
  RigidBodyDef def_;
  physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace rp
