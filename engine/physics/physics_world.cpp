#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>


#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"
#include "engine/mesh/mesh.h"

namespace rp {

using physics_detail::BodyRec;
using physics_detail::ColliderRec;

namespace {

btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::quat Glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Ray ends beyond this are pulled in: Bullet works in single precision.
constexpr float kLongestRay = 1e5f;

bool Live(const Collider* c) { return !c->destroyed() && c->enabled() && c->node()->activeInHierarchy(); }

// Builds the Bullet shape of a collider at a scale; nullptr when the collider has nothing to
// collide with (no mesh, an empty mesh).
void BuildShape(PhysicsWorld::Impl& impl, ColliderRec& rec, glm::vec3 scale) {
  glm::vec3 s = glm::abs(scale);
  if (rec.shape) impl.retiredShapes.push_back(std::move(rec.shape));
  if (rec.triangles) impl.retiredMeshes.push_back(std::move(rec.triangles));
  rec.builtScale = scale;
  rec.shapeDirty = false;
  Collider* c = rec.collider;
  if (c->shape() == Collider::Shape::Box) {
    auto* box = static_cast<BoxCollider*>(c);
    glm::vec3 half = glm::max(glm::abs(box->size()) * s * 0.5f, glm::vec3(1e-4f));
    auto shape = std::make_unique<btBoxShape>(Bt(half));
    // Bullet keeps the margin inside a box; thin boxes need a thinner one.
    shape->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z)) * 0.5f));
    rec.shape = std::move(shape);
    rec.offset = box->center() * scale;
  } else if (c->shape() == Collider::Shape::Capsule) {
    auto* cap = static_cast<CapsuleCollider*>(c);
    int d = cap->direction();
    if (d < 0 || d > 2) {
      if (!rec.warned)
        LogWarning("CapsuleCollider on \"" + c->node()->name() + "\": direction " + std::to_string(d) +
                   " is not 0, 1 or 2; using 1 (y)");
      rec.warned = true;
      d = 1;
    }
    float axisScale = s[d];
    float radialScale = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
    float radius = std::max(cap->radius() * radialScale, 1e-4f);
    float cylinder = std::max(0.0f, cap->height() * axisScale - 2 * radius);
    if (d == 0)
      rec.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
    else if (d == 2)
      rec.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    else
      rec.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
    rec.offset = cap->center() * scale;
  } else {
    auto* mc = static_cast<MeshCollider*>(c);
    rec.offset = glm::vec3(0);
    const Mesh* mesh = mc->sharedMesh().get();
    rec.builtMesh = mesh;
    rec.builtMeshVersion = mesh ? mesh->version() : 0;
    if (!mesh || mesh->vertices().empty()) return;
    if (mc->convex()) {
      auto hull = std::make_unique<btConvexHullShape>();
      // Posts of one capacity generate equal meshes: their hull is computed once, by content.
      uint64_t key = 1469598103934665603ull;
      auto mix = [&key](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) key = (key ^ b[i]) * 1099511628211ull;
      };
      mix(mesh->vertices().data(), mesh->vertices().size() * sizeof(glm::vec3));
      mix(&scale, sizeof scale);
      auto cached = impl.hullCache.find(key);
      if (cached != impl.hullCache.end()) {
        for (const btVector3& p : cached->second) hull->addPoint(p, false);
        hull->recalcLocalAabb();
      } else {
        for (glm::vec3 v : mesh->vertices()) hull->addPoint(Bt(v * scale), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        if (impl.hullCache.size() >= 64) impl.hullCache.clear();
        impl.hullCache.emplace(key, std::vector<btVector3>(hull->getUnscaledPoints(), hull->getUnscaledPoints() + hull->getNumPoints()));
      }
      // A hull's margin lies outside its points; keep it small so things rest where they look.
      hull->setMargin(0.01f);
      rec.shape = std::move(hull);
    } else {
      std::vector<uint32_t> idx = mesh->triangles();
      if (idx.size() < 3) return;
      auto tris = std::make_unique<btTriangleMesh>(true, false);
      const auto& vs = mesh->vertices();
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        // Indices left over from before the vertices shrank name nothing: leave them out.
        if (idx[i] >= vs.size() || idx[i + 1] >= vs.size() || idx[i + 2] >= vs.size()) continue;
        tris->addTriangle(Bt(vs[idx[i]] * scale), Bt(vs[idx[i + 1]] * scale), Bt(vs[idx[i + 2]] * scale));
      }
      if (tris->getNumTriangles() == 0) return;
      rec.shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
      rec.triangles = std::move(tris);
    }
  }
  if (rec.shape) rec.shape->setUserPointer(&rec);
}

bool NeedsRebuild(const ColliderRec& rec, glm::vec3 scale) {
  if (rec.shapeDirty || scale != rec.builtScale) return true;
  if (rec.collider->shape() == Collider::Shape::Mesh) {
    auto* mc = static_cast<const MeshCollider*>(rec.collider);
    const Mesh* m = mc->sharedMesh().get();
    return m != rec.builtMesh || (m && m->version() != rec.builtMeshVersion);
  }
  return false;
}

template <class T>
void EraseValue(std::vector<T>& v, const T& x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

// ---- registration ----

BodyRec* PhysicsWorld::Impl::FindOwner(Node* node, const BodyRec* except) const {
  // RigidBody has no subclasses, so an exact type test finds it; a node of a ring holds a score
  // of colliders, and casting each of them would dominate building a board.
  for (Node* n = node; n; n = n->parent())
    for (auto& c : n->components())
      if (&typeid(*c) == &typeid(RigidBody) && !c->destroyed())
        if (auto* b = static_cast<RigidBody*>(c.get()); b->rec_ && b->rec_ != except) return b->rec_;
  return nullptr;
}

void PhysicsWorld::Impl::WakeAround(btCollisionObject* obj) {
  btBroadphaseProxy* proxy = obj->getBroadphaseHandle();
  if (!proxy) return;
  // Only what may rest on the object can lose its support: bodies whose bottom is not below the
  // object's bottom, along gravity. A hoop lifted off a stack leaves the hoops under it asleep.
  struct Waker final : btBroadphaseAabbCallback {
    btCollisionObject* self = nullptr;
    btVector3 up{0, 0, 0};
    btScalar floor = 0;
    bool process(const btBroadphaseProxy* p) override {
      auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
      if (o == self || o->getInternalType() != btCollisionObject::CO_RIGID_BODY || o->isStaticOrKinematicObject()) return true;
      if (!up.isZero()) {
        btVector3 lo = p->m_aabbMin, hi = p->m_aabbMax;
        // The body's lowest point along up: the AABB corner that up points away from.
        btVector3 bottom(up.x() >= 0 ? lo.x() : hi.x(), up.y() >= 0 ? lo.y() : hi.y(), up.z() >= 0 ? lo.z() : hi.z());
        if (bottom.dot(up) < floor - btScalar(0.01)) return true;
      }
      o->activate(true);
      return true;
    }
  } waker;
  waker.self = obj;
  btVector3 g = world.getGravity();
  if (!g.fuzzyZero()) {
    waker.up = -g.normalized();
    btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
    btVector3 bottom(waker.up.x() >= 0 ? lo.x() : hi.x(), waker.up.y() >= 0 ? lo.y() : hi.y(), waker.up.z() >= 0 ? lo.z() : hi.z());
    waker.floor = bottom.dot(waker.up);
  }
  btVector3 pad(0.05f, 0.05f, 0.05f);
  broadphase.aabbTest(proxy->m_aabbMin - pad, proxy->m_aabbMax + pad, waker);
}

void PhysicsWorld::Impl::MarkDirty(ColliderRec* rec) {
  rec->shapeDirty = true;
  if (std::find(dirty.begin(), dirty.end(), rec) == dirty.end()) dirty.push_back(rec);
}

void PhysicsWorld::Impl::AddCollider(Collider* c) {
  auto owned = std::make_unique<ColliderRec>();
  ColliderRec* rec = owned.get();
  rec->collider = c;
  c->rec_ = rec;
  rec->slot = colliders.size();
  colliders.push_back(std::move(owned));
  rec->owner = FindOwner(c->node(), nullptr);
  if (rec->owner) {
    rec->owner->colliders.push_back(rec);
    if (auto* mc = c->shape() == Collider::Shape::Mesh ? static_cast<MeshCollider*>(c) : nullptr;
        mc && !mc->convex() && !rec->owner->body->isKinematic())
      LogWarning("MeshCollider on \"" + c->node()->name() +
                 "\": a non-convex mesh does not collide on a dynamic body; make it convex or the body kinematic");
  } else {
    staticsStale = true;
  }
  MarkDirty(rec);
}

void PhysicsWorld::Impl::RemoveCollider(ColliderRec* rec) {
  if (rec->object && rec->inSim) {
    WakeAround(rec->object.get());
    world.removeCollisionObject(rec->object.get());
  }
  if (BodyRec* o = rec->owner) {
    EraseValue(o->colliders, rec);
    if (rec->inSim) {
      o->rebuild = true;
      // The compound still points at this shape: take it out of the world before the shape
      // goes; rebuild it only for a body that lives on.
      if (o->body->destroyed()) {
        if (o->inWorld) world.removeRigidBody(o->rb.get());
        o->inWorld = false;
        if (o->compound) o->compound.reset(new btCompoundShape(true, 0));
        o->rb->setCollisionShape(o->compound.get());
        o->children.clear();
      } else {
        RebuildCompound(o);
      }
    }
  }
  EraseValue(dirty, rec);
  EraseValue(outColliders, rec);
  EraseValue(statics, rec);
  rec->collider->rec_ = nullptr;
  // Swap with the last record, so a level's hundreds of colliders go in linear time.
  size_t slot = rec->slot;
  if (slot + 1 != colliders.size()) {
    std::swap(colliders[slot], colliders.back());
    colliders[slot]->slot = slot;
  }
  colliders.pop_back();
}

void PhysicsWorld::Impl::AddBody(RigidBody* b) {
  auto owned = std::make_unique<BodyRec>();
  BodyRec* rec = owned.get();
  rec->body = b;
  b->rec_ = rec;
  bodies.push_back(std::move(owned));
  btRigidBody::btRigidBodyConstructionInfo info(b->mass(), nullptr, &empty, btVector3(0, 0, 0));
  rec->rb = std::make_unique<btRigidBody>(info);
  rec->rb->setUserPointer(rec);
  rec->rb->setUserIndex(physics_detail::kBodyObject);
  Node* node = b->node();
  rec->pos = node->position();
  rec->rot = node->rotation();
  rec->rb->setWorldTransform(btTransform(Bt(rec->rot), Bt(rec->pos)));
  rec->rb->setInterpolationWorldTransform(rec->rb->getWorldTransform());
  ApplyDef(rec);
  // Colliders below this node now belong to it, unless a nearer body holds them.
  for (Collider* c : node->GetComponentsInChildren<Collider>(true)) {
    ColliderRec* cr = c->rec_;
    if (!cr || cr->owner == rec) continue;
    if (cr->owner && cr->owner->body->node()->IsDescendantOf(node)) continue;
    if (cr->owner) {
      EraseValue(cr->owner->colliders, cr);
      cr->owner->rebuild = true;
      dirtyBodies.push_back(cr->owner);
    } else if (cr->object && cr->inSim) {
      WakeAround(cr->object.get());
      world.removeCollisionObject(cr->object.get());
    }
    cr->object.reset();
    cr->inSim = false;
    cr->owner = rec;
    rec->colliders.push_back(cr);
    MarkDirty(cr);
    staticsStale = true;
  }
  rec->rebuild = true;
  dirtyBodies.push_back(rec);
}

void PhysicsWorld::Impl::RemoveBody(BodyRec* rec) {
  if (rec->inWorld) {
    WakeAround(rec->rb.get());
    world.removeRigidBody(rec->rb.get());
  }
  rec->inWorld = false;
  // Its colliders go to the next body up, or become static.
  for (ColliderRec* cr : rec->colliders) {
    cr->owner = FindOwner(cr->collider->node(), rec);
    cr->inSim = false;
    if (cr->owner) {
      cr->owner->colliders.push_back(cr);
      cr->owner->rebuild = true;
      dirtyBodies.push_back(cr->owner);
    }
    MarkDirty(cr);
  }
  staticsStale = true;
  EraseValue(dirtyBodies, rec);
  EraseValue(outBodies, rec);
  rec->body->rec_ = nullptr;
  rec->rb->setCollisionShape(&empty);
  bodies.erase(std::find_if(bodies.begin(), bodies.end(), [rec](auto& p) { return p.get() == rec; }));
}

void PhysicsWorld::Impl::ApplyDef(BodyRec* rec) {
  const RigidBodyDef& d = rec->body->def();
  btRigidBody* rb = rec->rb.get();
  bool wasInWorld = rec->inWorld;
  bool wasKinematic = rb->isKinematicObject();
  if (wasInWorld) world.removeRigidBody(rb);
  int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (d.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb->setCollisionFlags(flags);
  btCollisionShape* shape = rb->getCollisionShape();
  btVector3 inertia(0, 0, 0);
  if (!d.isKinematic) {
    if (shape == &empty)
      inertia = btVector3(1, 1, 1) * (0.1f * d.mass);
    else
      shape->calculateLocalInertia(d.mass, inertia);
  }
  rb->setMassProps(d.isKinematic ? 0 : d.mass, inertia);
  rb->updateInertiaTensor();
  rb->setDamping(d.drag, d.angularDrag);
  rb->setFriction(d.friction);
  rb->setRestitution(d.restitution);
  rb->setLinearFactor(btVector3(d.freezePosition.x ? 0 : 1, d.freezePosition.y ? 0 : 1, d.freezePosition.z ? 0 : 1));
  rb->setAngularFactor(btVector3(d.freezeRotation.x ? 0 : 1, d.freezeRotation.y ? 0 : 1, d.freezeRotation.z ? 0 : 1));
  int bflags = rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
  if (!d.useGravity) bflags |= BT_DISABLE_WORLD_GRAVITY;
  rb->setFlags(bflags);
  rb->setGravity(d.useGravity ? world.getGravity() : btVector3(0, 0, 0));
  rec->stillSyncs = 0;
  if (d.isKinematic) {
    rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->forceActivationState(ACTIVE_TAG);
    rb->activate(true);
  }
  if (wasKinematic && !d.isKinematic) {
    // Speed Bullet derived from code moving the node is not the body's own: start at rest, where
    // the node is now.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    rb->clearForces();
  }
  if (wasInWorld) world.addRigidBody(rb);
  if (wasKinematic && !d.isKinematic && !rec->body->destroyed()) PushBodyPose(rec, true);
}

// ---- keeping Bullet and the nodes in step ----

void PhysicsWorld::Impl::PushBodyPose(BodyRec* rec, bool teleport) {
  Node* n = rec->body->node();
  rec->pos = n->position();
  rec->rot = n->rotation();
  btTransform t(Bt(rec->rot), Bt(rec->pos));
  btRigidBody* rb = rec->rb.get();
  // Sleepers it leaves behind get no contact that would wake them.
  if (rec->inWorld) WakeAround(rb);
  rb->setWorldTransform(t);
  if (teleport) rb->setInterpolationWorldTransform(t);
  if (rec->inWorld) {
    world.updateSingleAabb(rb);
    if (!rb->isKinematicObject()) rb->activate(true);
  }
}

void PhysicsWorld::Impl::RebuildCompound(BodyRec* rec) {
  rec->rebuild = false;
  btRigidBody* rb = rec->rb.get();
  bool wasInWorld = rec->inWorld;
  // Whatever rested on the old shape must notice that it changed.
  if (wasInWorld) WakeAround(rb);
  if (wasInWorld) world.removeRigidBody(rb);
  Node* bn = rec->body->node();
  glm::vec3 bp = bn->position();
  glm::quat inv = glm::inverse(bn->rotation());
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(rec->colliders.size()));
  rec->children.clear();
  for (ColliderRec* cr : rec->colliders) {
    if (!cr->inSim || !cr->shape) continue;
    Node* cn = cr->collider->node();
    glm::vec3 p = cn == bn ? cr->offset : inv * (cn->position() + cn->rotation() * cr->offset - bp);
    glm::quat q = cn == bn ? glm::quat(1, 0, 0, 0) : inv * cn->rotation();
    compound->addChildShape(btTransform(Bt(q), Bt(p)), cr->shape.get());
    rec->children.push_back(cr);
  }
  rb->setCollisionShape(rec->children.empty() ? static_cast<btCollisionShape*>(&empty) : compound.get());
  rec->compound = std::move(compound);
  const RigidBodyDef& d = rec->body->def();
  if (!d.isKinematic) {
    btVector3 inertia = btVector3(1, 1, 1) * (0.1f * d.mass);
    if (!rec->children.empty()) rec->compound->calculateLocalInertia(d.mass, inertia);
    rb->setMassProps(d.mass, inertia);
    rb->updateInertiaTensor();
  }
  if (wasInWorld) {
    world.addRigidBody(rb);
    if (!rb->isKinematicObject()) rb->activate(true);
  }
}

void PhysicsWorld::Impl::UpdateCollider(ColliderRec* rec) {
  Collider* c = rec->collider;
  Node* n = c->node();
  bool want = Live(c);
  bool rebuilt = false;
  glm::vec3 scale = n->lossyScale();
  if (want && NeedsRebuild(*rec, scale)) {
    BuildShape(*this, *rec, scale);
    rebuilt = true;
  }
  bool live = want && rec->shape != nullptr;
  if (BodyRec* o = rec->owner) {
    if (live != rec->inSim || rebuilt) {
      rec->inSim = live;
      if (!o->rebuild) dirtyBodies.push_back(o);
      o->rebuild = true;
    }
    if (!live) outColliders.push_back(rec);
    return;
  }
  if (!live) {
    if (rec->inSim) {
      WakeAround(rec->object.get());
      world.removeCollisionObject(rec->object.get());
    }
    rec->inSim = false;
    outColliders.push_back(rec);
    return;
  }
  glm::vec3 pos = n->position();
  glm::quat rot = n->rotation();
  if (rebuilt || !rec->inSim) {
    if (rec->inSim) {
      WakeAround(rec->object.get());
      world.removeCollisionObject(rec->object.get());
    }
    if (!rec->object) {
      rec->object = std::make_unique<btCollisionObject>();
      rec->object->setUserPointer(rec);
      rec->object->setUserIndex(physics_detail::kStaticObject);
      rec->object->setFriction(0.6f);
      rec->object->setRestitution(0);
      // Asleep, as Bullet keeps its own static bodies: pairs of two sleepers are skipped and
      // the box is refitted only when the node moves.
      rec->object->forceActivationState(ISLAND_SLEEPING);
    }
    rec->object->setCollisionShape(rec->shape.get());
    rec->pos = pos;
    rec->rot = rot;
    rec->object->setWorldTransform(btTransform(Bt(rot), Bt(pos + rot * rec->offset)));
    // Ray casts filter by their own callback, so an object that pairs with nothing is still seen by them.
    bool queryOnly = (queryOnlyLayers >> n->layer()) & 1u;
    world.addCollisionObject(rec->object.get(), queryOnly ? 0 : btBroadphaseProxy::StaticFilter,
                             queryOnly ? 0 : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    rec->inSim = true;
    WakeAround(rec->object.get());
  } else if (pos != rec->pos || rot != rec->rot) {
    rec->pos = pos;
    rec->rot = rot;
    WakeAround(rec->object.get());
    rec->object->setWorldTransform(btTransform(Bt(rot), Bt(pos + rot * rec->offset)));
    world.updateSingleAabb(rec->object.get());
    WakeAround(rec->object.get());
  }
}

void PhysicsWorld::Impl::UpdateBody(BodyRec* rec) {
  RigidBody* b = rec->body;
  bool active = !b->destroyed() && b->node()->activeInHierarchy();
  if (rec->rebuild) RebuildCompound(rec);
  if (!active) {
    if (rec->inWorld) {
      WakeAround(rec->rb.get());
      world.removeRigidBody(rec->rb.get());
    }
    rec->inWorld = false;
    outBodies.push_back(rec);
    return;
  }
  Node* n = b->node();
  if (!rec->inWorld) {
    world.addRigidBody(rec->rb.get());
    rec->inWorld = true;
    PushBodyPose(rec, true);
    return;
  }
  glm::vec3 pos = n->position();
  glm::quat rot = n->rotation();
  bool moved = pos != rec->pos || rot != rec->rot;
  if (moved) PushBodyPose(rec, !b->isKinematic());
  if (!b->isKinematic()) return;
  btRigidBody* rb = rec->rb.get();
  // A kinematic body kept awake would keep everything touching it awake too; let it sleep
  // once code has left it alone for a whole frame, and wake it when code moves it.
  if (moved) {
    rec->stillSyncs = 0;
    if (rb->getActivationState() != DISABLE_DEACTIVATION) rb->forceActivationState(DISABLE_DEACTIVATION);
  } else if (++rec->stillSyncs == 2) {
    rb->forceActivationState(ISLAND_SLEEPING);
  }
}

void PhysicsWorld::Impl::Sync(bool full) {
  std::vector<ColliderRec*> work;
  if (full) {
    outColliders.clear();
    for (auto& c : colliders) UpdateCollider(c.get());
    dirty.clear();
  } else {
    work.swap(dirty);
    for (ColliderRec* r : outColliders)
      if (!r->inSim && Live(r->collider)) work.push_back(r);
    if (!work.empty()) {
      auto out = std::move(outColliders);
      outColliders.clear();
      for (ColliderRec* r : work) UpdateCollider(r);
      for (ColliderRec* r : out)
        if (!r->inSim && std::find(work.begin(), work.end(), r) == work.end()) outColliders.push_back(r);
    }
    // Static colliders follow their nodes at once, so a ray right after a move sees the move.
    if (staticsStale) {
      statics.clear();
      for (auto& c : colliders)
        if (!c->owner) statics.push_back(c.get());
      staticsStale = false;
    }
    for (ColliderRec* r : statics)
      if (r->inSim) {
        Node* n = r->collider->node();
        glm::vec3 pos = n->position();
        glm::quat rot = n->rotation();
        if (pos != r->pos || rot != r->rot || n->lossyScale() != r->builtScale) UpdateCollider(r);
      }
  }
  if (full) {
    outBodies.clear();
    dirtyBodies.clear();
    for (auto& b : bodies) UpdateBody(b.get());
  } else {
    std::vector<BodyRec*> bw;
    bw.swap(dirtyBodies);
    for (BodyRec* b : outBodies)
      if (!b->body->destroyed() && b->body->node()->activeInHierarchy()) bw.push_back(b);
    std::sort(bw.begin(), bw.end());
    bw.erase(std::unique(bw.begin(), bw.end()), bw.end());
    if (!bw.empty()) {
      for (BodyRec* b : bw) EraseValue(outBodies, b);
      for (BodyRec* b : bw) UpdateBody(b);
    }
  }
  retiredShapes.clear();
  retiredMeshes.clear();
}

void PhysicsWorld::Impl::WriteBack() {
  for (auto& b : bodies) {
    btRigidBody* rb = b->rb.get();
    if (!b->inWorld || rb->isKinematicObject() || !rb->isActive()) continue;
    Node* n = b->body->node();
    const btTransform& t = rb->getWorldTransform();
    n->SetPosition(Glm(t.getOrigin()));
    n->SetRotation(Glm(t.getRotation()));
    b->pos = n->position();
    b->rot = n->rotation();
  }
}

// ---- the world ----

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
  impl_->Sync(true);
  impl_->world.stepSimulation(scene_.time().fixedDeltaTime, 0);
  simTime_ += scene_.time().fixedDeltaTime;
  impl_->WriteBack();
}

void PhysicsWorld::OnPhysicsPhase() {
  float dt = scene_.time().fixedDeltaTime;
  double target = scene_.time().time;
  if (dt <= 0 || simTime_ + dt > target + kTimeEpsilon) return;
  impl_->Sync(true);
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

// ---- ray casts ----

namespace {

struct RayCallback final : btCollisionWorld::RayResultCallback {
  RayCallback(btVector3 from, btVector3 to, float length, uint32_t mask, bool all)
      : from_(from), to_(to), length_(length), mask_(mask), all_(all) {}

  bool Accepts(const Collider* c) const { return Live(c) && ((mask_ >> c->node()->layer()) & 1u); }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj->getUserIndex() == physics_detail::kStaticObject)
      return Accepts(static_cast<const ColliderRec*>(obj->getUserPointer())->collider);
    if (obj->getUserIndex() != physics_detail::kBodyObject) return false;
    // Skip the shape tests of bodies that have nothing on the mask.
    for (const ColliderRec* c : static_cast<const BodyRec*>(obj->getUserPointer())->children)
      if ((mask_ >> c->collider->node()->layer()) & 1u) return true;
    return false;
  }

  const ColliderRec* Resolve(const btCollisionWorld::LocalRayResult& r, glm::vec3 point) const {
    const btCollisionObject* obj = r.m_collisionObject;
    if (obj->getUserIndex() == physics_detail::kStaticObject) return static_cast<const ColliderRec*>(obj->getUserPointer());
    auto* body = static_cast<const BodyRec*>(obj->getUserPointer());
    if (body->children.empty()) return nullptr;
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
    if (!rec || !Accepts(rec->collider)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    hit.collider = rec->collider;
    hit.node = rec->collider->node();
    hit.rigidbody = rec->owner ? rec->owner->body : nullptr;
    hit.point = point;
    hit.normal = n.length2() > 0 ? glm::normalize(Glm(n)) : glm::vec3(0);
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
      return m_closestHitFraction;
    }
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
  float length = std::min(q.maxDistance, kLongestRay);
  if (!(length > 0)) return {};
  btVector3 from = Bt(q.ray.origin), to = Bt(q.ray.origin + dir * length);
  RayCallback cb(from, to, length, q.layerMask, all);
  impl.world.rayTest(from, to, cb);
  return std::move(cb.hits);
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const RayQuery& query) {
  auto hits = Cast(*impl_, query, false);
  if (hits.empty()) return std::nullopt;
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
