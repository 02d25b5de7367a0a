#pragma once
// Internal to engine/physics: the Bullet objects behind each collider and body.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace rp {
class Mesh;
}

namespace rp::physics_detail {

// What a Bullet collision object's user index says its user pointer is.
inline constexpr int kStaticObject = 1;
inline constexpr int kBodyObject = 2;

inline btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat Glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Whether a collider takes part now: the simulation and ray casts see only these.
inline bool Live(const Collider* c) { return !c->destroyed() && c->enabled() && c->node()->activeInHierarchy(); }

template <class T>
void EraseValue(std::vector<T>& v, const T& x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

struct BodyRec;

struct ColliderRec {
  Collider* collider = nullptr;
  BodyRec* owner = nullptr;  // nullptr: static
  std::unique_ptr<btTriangleMesh> triangles;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // static colliders only
  // Taking part in Bullet now: a static collider's object is in the world, or a body's compound
  // holds the shape.
  bool inSim = false;
  bool shapeDirty = true;
  glm::vec3 builtScale{0};
  const Mesh* builtMesh = nullptr;
  uint64_t builtMeshVersion = 0;
  glm::vec3 offset{0};  // the centre in the node's scaled frame
  glm::vec3 pos{0};
  glm::quat rot{1, 0, 0, 0};
  bool warned = false;
  size_t slot = 0;  // place in Impl::colliders
};

struct BodyRec {
  RigidBody* body = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;
  std::vector<ColliderRec*> colliders;
  std::vector<ColliderRec*> children;  // compound child i is children[i]
  bool inWorld = false;
  bool rebuild = true;
  int stillSyncs = 0;  // syncs in a row in which code left a kinematic body where it was
  glm::vec3 pos{0};
  glm::quat rot{1, 0, 0, 0};
};

}  // namespace rp::physics_detail

namespace rp {

struct PhysicsWorld::Impl {
  uint32_t queryOnlyLayers = 0;
  // Optimised hull points by mesh content and scale.
  std::unordered_map<uint64_t, std::vector<btVector3>> hullCache;
  // Bullet's pools start at 4096 manifolds and algorithms (about 4.5 MB, all touched when the
  // pools are built); a full board of the game keeps about 500 manifolds, rings of twelve boxes
  // about 1500, and the dispatcher allocates past a full pool on its own, only more slowly.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 2048;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
  }
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape empty;

  std::vector<std::unique_ptr<physics_detail::ColliderRec>> colliders;
  std::vector<std::unique_ptr<physics_detail::BodyRec>> bodies;
  // Work a query must see before it runs: new or changed colliders, bodies to rebuild.
  std::vector<physics_detail::ColliderRec*> dirty;
  std::vector<physics_detail::BodyRec*> dirtyBodies;
  // Left out of Bullet at the last full sync; a query checks whether they came back.
  std::vector<physics_detail::ColliderRec*> outColliders;
  std::vector<physics_detail::BodyRec*> outBodies;
  std::vector<physics_detail::ColliderRec*> statics;
  bool staticsStale = true;
  // A mesh can change under its collider without the collider hearing of it.
  std::vector<physics_detail::ColliderRec*> meshColliders;
  // The scene's structure version at the last pass over every collider.
  uint64_t structureSeen = ~uint64_t{0};
  // Shapes replaced during a sync; a compound may point at them until the sync rebuilds it.
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
  std::vector<std::unique_ptr<btTriangleMesh>> retiredMeshes;

  void AddCollider(Collider* c);
  void RemoveCollider(physics_detail::ColliderRec* rec);
  void AddBody(RigidBody* b);
  void RemoveBody(physics_detail::BodyRec* rec);
  void ApplyDef(physics_detail::BodyRec* rec);
  void MarkDirty(physics_detail::ColliderRec* rec);
  // Wakes the dynamic bodies near an object in the world, before it moves, changes or leaves:
  // Bullet leaves sleepers be when what they rest on goes away.
  void WakeAround(btCollisionObject* obj);

  // Full: every body is checked against its node, and so is every collider unless the scene's
  // structure (`structure`, its structureVersion) is the one the last full pass saw. Otherwise only
  // what a query can notice cheaply: changed colliders, those that were left out, and static poses.
  void Sync(bool full, uint64_t structure = 0);
  void UpdateCollider(physics_detail::ColliderRec* rec);
  void UpdateBody(physics_detail::BodyRec* rec);
  void RebuildCompound(physics_detail::BodyRec* rec);
  void PushBodyPose(physics_detail::BodyRec* rec, bool teleport);
  void WriteBack();
  physics_detail::BodyRec* FindOwner(Node* node, const physics_detail::BodyRec* except) const;
};

}  // namespace rp
