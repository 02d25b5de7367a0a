/*
 * Ties collider components to the physics world's records: creation registers a collider, later
 * shape changes only mark its record dirty, and destruction hands the record back.
 */
#include "engine/physics/collider.h"

#include <cassert>

#include "engine/core/scene.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/mesh/mesh_filter.h"

namespace rp {

// Also null before registration, so null alone does not prove the collider static.
RigidBody* Collider::attachedRigidbody() const { return rec_ && rec_->owner ? rec_->owner->body : nullptr; }

void Collider::OnCreate() { scene().Service<PhysicsWorld>().impl_->AddCollider(this); }

void Collider::OnDestroy() {
  if (!rec_) return;
  if (auto* w = scene().FindService<PhysicsWorld>()) w->impl_->RemoveCollider(rec_);
}

void Collider::ShapeChanged() {
  // A setter may run before OnCreate, with no record to mark; nothing is lost, since a new record
  // starts with shapeDirty set.
  if (!rec_) return;
  if (auto* w = scene().FindService<PhysicsWorld>()) w->impl_->MarkDirty(rec_);
}

void BoxCollider::Reflect(FieldVisitor& v) {
  v("center", center_);
  v("size", size_);
}

void CapsuleCollider::SetDirection(int d) {
  assert(d >= 0 && d <= 2 && "a capsule's direction is 0 (x), 1 (y) or 2 (z)");
  direction_ = d;
  ShapeChanged();
}

void CapsuleCollider::Reflect(FieldVisitor& v) {
  v("center", center_);
  // A negative or enormous capsule has no shape the physics can give it.
  v("radius", radius_, 0.0f, 1000.0f);
  v("height", height_, 0.0f, 1000.0f);
  v("direction", direction_);
}

// The mesh is picked before the base call so that registration already sees it. The filter is read
// just this once: giving it another mesh later leaves this collider on the old one.
void MeshCollider::OnCreate() {
  if (!mesh_)
    if (auto* filter = node()->GetComponent<MeshFilter>()) mesh_ = filter->mesh;
  Collider::OnCreate();
}

void MeshCollider::Reflect(FieldVisitor& v) {
  v("mesh", mesh_);
  v("convex", convex_);
}

}  // namespace rp
