#pragma once
// Bullet shapes for colliders: boxes, capsules, convex hulls (cached by mesh content and scale)
// and triangle meshes, built at the node's scale.
#include <glm/glm.hpp>

#include "engine/physics/physics_internal.h"

namespace rp::physics_detail {

// Builds the Bullet shape of a collider at a scale; nullptr when the collider has nothing to
// collide with (no mesh, an empty mesh).
void BuildShape(PhysicsWorld::Impl& impl, ColliderRec& rec, glm::vec3 scale);
// Whether the shape no longer matches the collider: changed, scaled, or its mesh edited.
bool NeedsRebuild(const ColliderRec& rec, glm::vec3 scale);

}  // namespace rp::physics_detail
