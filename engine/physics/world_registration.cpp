// Registration: colliders and bodies entering and leaving the world, and which body a collider
// belongs to (the nearest up its node's ancestry).
#include <algorithm>
#include <memory>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace rp {

using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::Bt;
using physics_detail::EraseValue;

BodyRec* PhysicsWorld::Impl::FindOwner(Node* node, const BodyRec* except) const {
  // RigidBody has no subclasses, so an exact type test finds it; a node of a ring holds a score
  // of colliders, and casting each of them would dominate building a board.
  for (Node* n = node; n; n = n->parent())
    for (auto& owned : n->components()) {
      Component& c = *owned;
      if (&typeid(c) == &typeid(RigidBody) && !c.destroyed())
        if (auto* b = static_cast<RigidBody*>(&c); b->rec_ && b->rec_ != except) return b->rec_;
    }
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
  if (c->shape() == Collider::Shape::Mesh) meshColliders.push_back(rec);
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
  EraseValue(meshColliders, rec);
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

}  // namespace rp
