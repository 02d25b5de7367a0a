#pragma once
// A small physics board for tests and benchmarks: rings built of boxes, tall convex
// posts, a floor. Rings have a hole wider than the post's half-diagonal and are locked to
// vertical motion without rotation, the set-up known to stack well.
#include <cmath>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/primitives.h"

namespace rp::testing {

struct RingShape {
  float radius = 0.55f;     // to the middle of the wall
  float thickness = 0.2f;   // radial
  float height = 0.3f;
  int segments = 12;
};

inline RigidBodyDef RingBodyDef() {
  RigidBodyDef d = DefaultRigidBodyDef();
  d.freezePosition = {true, false, true};
  d.freezeRotation = {true, true, true};
  d.restitution = 0;
  return d;
}

// A ring whose body sits on the root node and whose boxes sit on child nodes turned around y.
inline Node* MakeRing(Scene& scene, glm::vec3 position, const RingShape& shape = {}, int layer = 0) {
  Node* ring = scene.CreateNode("ring");
  ring->SetLocalPosition(position);
  ring->SetLayer(layer);
  float arc = 2 * 3.14159265f * shape.radius / static_cast<float>(shape.segments);
  for (int i = 0; i < shape.segments; ++i) {
    Node* seg = scene.CreateNode("seg", ring);
    seg->SetLayer(layer);
    seg->SetLocalEulerAngles({0, 360.0f * static_cast<float>(i) / static_cast<float>(shape.segments), 0});
    seg->AddComponent<BoxCollider>(glm::vec3(shape.thickness, shape.height, arc * 1.05f), glm::vec3(shape.radius, 0, 0));
  }
  ring->AddComponent<RigidBody>(RingBodyDef());
  return ring;
}

// An upright post standing on y = base.y, its collider the convex hull of a box mesh.
inline Node* MakePost(Scene& scene, glm::vec3 base, float height = 6, float width = 0.5f) {
  Node* post = scene.CreateNode("post");
  post->SetLocalPosition(base + glm::vec3(0, height * 0.5f, 0));
  post->AddComponent<MeshCollider>(primitives::Box({width, height, width}), true);
  return post;
}

// A static slab whose top face is at y = top.
inline Node* MakeFloor(Scene& scene, float top = 0, float size = 40) {
  Node* floor = scene.CreateNode("floor");
  floor->SetLocalPosition({0, top - 0.25f, 0});
  floor->AddComponent<BoxCollider>(glm::vec3(size, 0.5f, size));
  return floor;
}

}  // namespace rp::testing
