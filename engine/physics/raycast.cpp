// Ray casts: the nearest hit or every collider passed, on the layers of a mask, against the world
// as the nodes are at the moment of the call.
#include <algorithm>
#include <cassert>
#include <optional>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace rp {

using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::Bt;
using physics_detail::Glm;
using physics_detail::Live;

namespace {

// Ray ends beyond this are pulled in: Bullet works in single precision.
constexpr float kLongestRay = 1e5f;

// Bullet asks needsCollision about an object before testing its shape, then calls addSingleResult
// for what the ray hits. With all_ unset, hits holds at most the nearest hit so far; with it set,
// one per collider.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  RayCallback(btVector3 from, btVector3 to, float length, uint32_t mask, bool all)
      : from_(from), to_(to), length_(length), mask_(mask), all_(all) {}

  // With mask 5, layer 2 gives (5 >> 2) & 1 = 1 and passes, while layer 1 gives 0 and is refused.
  bool Accepts(const Collider* c) const { return Live(c) && ((mask_ >> c->node()->layer()) & 1u); }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj->getUserIndex() == physics_detail::kStaticObject)
      return Accepts(static_cast<const ColliderRec*>(obj->getUserPointer())->collider);
    if (obj->getUserIndex() != physics_detail::kBodyObject) return false;
    // Skip the shape tests of bodies that have nothing on the mask.
    for (const ColliderRec* c : static_cast<const BodyRec*>(obj->getUserPointer())->children)
      if ((mask_ >> c->collider->node()->layer()) & 1u) return true;
    // No child is on the mask. A true above is only a maybe: addSingleResult still tests the child
    // that was hit.
    return false;
  }

  // Finds the collider behind a hit. A static object points straight at its record; a body's
  // compound has to be traced back to one child. Null makes addSingleResult drop the hit.
  const ColliderRec* Resolve(const btCollisionWorld::LocalRayResult& r, glm::vec3 point) const {
    const btCollisionObject* obj = r.m_collisionObject;
    if (obj->getUserIndex() == physics_detail::kStaticObject) return static_cast<const ColliderRec*>(obj->getUserPointer());
    auto* body = static_cast<const BodyRec*>(obj->getUserPointer());
    if (body->children.empty()) return nullptr;
    // For a convex child Bullet sets m_shapePart to -1 and puts the child's index in
    // m_triangleIndex, which then indexes children directly.
    if (!r.m_localShapeInfo || r.m_localShapeInfo->m_shapePart == -1) {
      int i = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
      return i >= 0 && i < static_cast<int>(body->children.size()) ? body->children[static_cast<size_t>(i)] : nullptr;
    }
    // A triangle mesh inside a compound reports its triangle, not its child: find the mesh
    // child whose box holds the point.
    const auto* compound = static_cast<const btCompoundShape*>(obj->getCollisionShape());
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btCollisionShape* s = compound->getChildShape(i);
      if (!s->isConcave()) continue;
      btVector3 lo, hi;
      s->getAabb(obj->getWorldTransform() * compound->getChildTransform(i), lo, hi);
      // The point is interpolated in single precision and may land just outside a thin box, so the
      // box grows by 0.001 on each side.
      btVector3 p = Bt(point), pad(1e-3f, 1e-3f, 1e-3f);
      lo -= pad;
      hi += pad;
      if (p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() && p.z() <= hi.z())
        return body->children[static_cast<size_t>(i)];
    }
    return nullptr;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    float f = static_cast<float>(r.m_hitFraction);
    glm::vec3 point = Glm(from_.lerp(to_, f));
    const ColliderRec* rec = Resolve(r, point);
    // Returning the fraction unchanged leaves the ray at its length, so a refused collider does
    // not hide what lies behind it.
    if (!rec || !Accepts(rec->collider)) return m_closestHitFraction;
    // A normal turns with the object but does not shift with it, so only the basis is applied.
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    hit.collider = rec->collider;
    hit.node = rec->collider->node();
    hit.rigidbody = rec->owner ? rec->owner->body : nullptr;
    hit.point = point;
    hit.normal = n.length2() > 0 ? glm::normalize(Glm(n)) : glm::vec3(0);
    // f runs from 0 to 1 along the ray: 0.25 of a ray of length 40 is a distance of 10.
    hit.distance = f * length_;
    if (all_) {
      // A mesh reports each triangle it crosses; keep one hit per collider, the nearest.
      for (auto& h : hits)
        if (h.collider == hit.collider) {
          if (hit.distance < h.distance) h = hit;
          return m_closestHitFraction;
        }
      hits.push_back(hit);
      m_collisionObject = r.m_collisionObject;
      // The fraction stays as it was, so Bullet goes on to report objects farther along.
      return m_closestHitFraction;
    }
    // Shortens the ray to this hit. Bullet then reports only nearer ones, so each new hit can
    // simply replace the one before.
    m_closestHitFraction = f;
    m_collisionObject = r.m_collisionObject;
    hits.assign(1, hit);
    return f;
  }

  btVector3 from_, to_;
  float length_;
  uint32_t mask_;
  bool all_;
  std::vector<RaycastHit> hits;
};

std::vector<RaycastHit> Cast(PhysicsWorld::Impl& impl, const RayQuery& q, bool all) {
  assert(glm::length(q.ray.direction) > 0 && "a ray needs a direction");
  assert(q.maxDistance >= 0 && "a ray's maximum distance cannot be negative");
  impl.Sync(false);
  glm::vec3 dir = glm::normalize(q.ray.direction);
  // An infinite maxDistance becomes 1e5 here; the ray's end could not be computed from infinity.
  float length = std::min(q.maxDistance, kLongestRay);
  // Written as a negation so that a NaN length, like zero, gives no hits.
  if (!(length > 0)) return {};
  btVector3 from = Bt(q.ray.origin), to = Bt(q.ray.origin + dir * length);
  RayCallback cb(from, to, length, q.layerMask, all);
  impl.world.rayTest(from, to, cb);
  // hits is a member of cb, so without the move it would be copied.
  return std::move(cb.hits);
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const RayQuery& query) {
  auto hits = Cast(*impl_, query, false);
  if (hits.empty()) return std::nullopt;
  // Without all, the callback keeps a single hit, so the front one is the nearest.
  return hits.front();
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
  return Raycast(RayQuery{ray, maxDistance, layerMask});
}

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t layerMask) {
  return Raycast(RayQuery{Ray{origin, direction}, maxDistance, layerMask});
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const RayQuery& query) { return Cast(*impl_, query, true); }

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask) {
  return RaycastAll(RayQuery{ray, maxDistance, layerMask});
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t layerMask) {
  return RaycastAll(RayQuery{Ray{origin, direction}, maxDistance, layerMask});
}

}  // namespace rp
