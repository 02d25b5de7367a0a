// Keeping Bullet and the nodes in step: nodes moved by code pushed into the simulation before a
// step or a query, the poses of dynamic bodies written back to their nodes after a step.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/shape_builder.h"

namespace rp {

using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::Bt;
using physics_detail::EraseValue;
using physics_detail::Glm;
using physics_detail::BuildShape;
using physics_detail::Live;
using physics_detail::NeedsRebuild;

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

void PhysicsWorld::Impl::Sync(bool full, uint64_t structure) {
  std::vector<ColliderRec*> work;
  // While the structure stands no collider came, went, or changed its activation, enabling or
  // scale, so the cheap pass below misses nothing but meshes edited in place.
  bool everyCollider = full && structure != structureSeen;
  if (full) structureSeen = structure;
  if (full && !everyCollider)
    for (ColliderRec* r : meshColliders)
      if (r->inSim && NeedsRebuild(*r, r->builtScale)) dirty.push_back(r);
  if (everyCollider) {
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

}  // namespace rp
