#pragma once
// The scene's physics, on Bullet: scene.Service<PhysicsWorld>(). In the physics phase of every
// frame it pushes nodes moved by code into the simulation, runs fixed steps of
// FrameTime::fixedDeltaTime until the simulation has caught up with the game clock, and writes
// the poses of dynamic bodies back to their nodes. Ray casts see enabled colliders of active
// nodes only, as they are at the moment of the call.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace rp {

class Scene;
class Node;
class Collider;
class RigidBody;

inline constexpr uint32_t kAllLayers = 0xffffffffu;
inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

struct RaycastHit {
  Node* node = nullptr;  // the collider's node
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;  // the body the collider belongs to, if any
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
};

struct RayQuery {
  Ray ray;
  float maxDistance = kInfiniteDistance;
  uint32_t layerMask = kAllLayers;  // bit i lets layer i be hit
};

inline RayQuery DefaultRayQuery() { return {}; }

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  glm::vec3 gravity() const { return gravity_; }
  void SetGravity(glm::vec3 g);
  // Most fixed steps one frame may run; time beyond them is dropped, so a long stall does not
  // make the next frames spend all their time catching up.
  int maxStepsPerFrame = 16;
  // Layers whose static colliders answer ray casts only and take no part in collisions (pick
  // and drop zones, say). Set it before the first frame; it applies when a collider enters the
  // simulation.
  void SetQueryOnlyLayers(uint32_t layerMask);
  uint32_t queryOnlyLayers() const;

  // The nearest hit within maxDistance on the layers of the mask.
  std::optional<RaycastHit> Raycast(const RayQuery& query);
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfiniteDistance, uint32_t layerMask = kAllLayers);
  std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfiniteDistance,
                                    uint32_t layerMask = kAllLayers);
  // One hit per collider the ray passes, in the order Bullet reports them (by object in the
  // broadphase's order, not by distance); sort by distance where order matters.
  std::vector<RaycastHit> RaycastAll(const RayQuery& query);
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfiniteDistance, uint32_t layerMask = kAllLayers);
  std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfiniteDistance,
                                     uint32_t layerMask = kAllLayers);

  // Brings Bullet up to date with the nodes and runs one fixed step, then writes dynamic bodies
  // to their nodes. The frame hook calls it; benchmarks and tools may too.
  void StepOnce();
  // Seconds the simulation has run.
  double simulatedTime() const { return simTime_; }
  // Bodies and static colliders taking part in the simulation now.
  size_t bodyCount() const;
  size_t staticColliderCount() const;

  // The Bullet side, defined in physics_internal.h for this module only.
  struct Impl;

 private:
  friend class Collider;
  friend class RigidBody;

  void OnPhysicsPhase();

  Scene& scene_;
  int hook_ = 0;
  glm::vec3 gravity_{0, -9.81f, 0};
  double simTime_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rp
