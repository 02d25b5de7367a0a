/*
 * Hands the scene's gravity and query-only layers to the PhysicsWorld service when the component
 * is created.
 */
#include "engine/physics/physics_settings.h"

#include <cassert>

#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"

namespace rp {

void PhysicsSettings::Reflect(FieldVisitor& v) {
  v("gravity", gravity);
  v("queryOnlyLayers", queryOnlyLayers);
}

void PhysicsSettings::OnCreate() {
  auto& world = scene().Service<PhysicsWorld>();
  world.SetGravity(gravity);
  uint32_t mask = 0;
  for (int layer : queryOnlyLayers) {
    assert(layer >= 0 && layer < 32 && "queryOnlyLayers holds layers 0 to 31");
    // Layers 0 and 3 give 1 | 8 = 9; a repeated layer changes nothing.
    mask |= 1u << layer;
  }
  world.SetQueryOnlyLayers(mask);
}

}  // namespace rp
