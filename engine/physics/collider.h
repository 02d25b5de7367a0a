#pragma once
// Collision shapes on a node, scaled with the node (lossyScale). A collider on a node with a
// RigidBody, or on a descendant of one, is part of that body (the nearest ancestor body); any
// other collider is static and follows its node. Owners are settled when the collider or body is
// created; colliders on descendants keep the placement relative to the body that they had when
// the body last rebuilt its compound (at creation, or when a collider changes). Enabling,
// disabling or deactivating takes effect at once for ray casts and at the next step for the
// simulation. Change shapes through the setters, which tell the world.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/mesh/mesh.h"

namespace rp {

class RigidBody;
namespace physics_detail {
struct ColliderRec;
}

class Collider : public Component {
 public:
  Collider() = default;
  // A copy starts unregistered; its OnCreate adds it to the world.
  Collider(const Collider& other) : Component(other) {}

  enum class Shape { Box, Capsule, Mesh };
  // Which of the three it is: the world asks this for every collider it syncs, cheaper than a cast.
  virtual Shape shape() const = 0;

  // The body this collider belongs to, or nullptr for a static collider.
  RigidBody* attachedRigidbody() const;

  void OnCreate() override;
  void OnDestroy() override;

 protected:
  // Tells the world to rebuild the shape before its next query or step.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public ComponentT<BoxCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Shape shape() const override { return Shape::Box; }
  BoxCollider() = default;
  explicit BoxCollider(glm::vec3 size, glm::vec3 center = glm::vec3(0)) : center_(center), size_(size) {}

  glm::vec3 center() const { return center_; }
  glm::vec3 size() const { return size_; }
  void SetCenter(glm::vec3 c) { center_ = c, ShapeChanged(); }
  void SetSize(glm::vec3 s) { size_ = s, ShapeChanged(); }

  void Reflect(FieldVisitor& v) override;

 private:
  glm::vec3 center_{0};
  glm::vec3 size_{1};
};

// A cylinder with half-sphere ends along one local axis (0 = x, 1 = y, 2 = z). `height` is the
// whole length, caps included; a height below twice the radius gives a sphere.
class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  Shape shape() const override { return Shape::Capsule; }
  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height, int direction = 1, glm::vec3 center = glm::vec3(0))
      : center_(center), radius_(radius), height_(height), direction_(direction) {}

  glm::vec3 center() const { return center_; }
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void SetCenter(glm::vec3 c) { center_ = c, ShapeChanged(); }
  void SetRadius(float r) { radius_ = r, ShapeChanged(); }
  void SetHeight(float h) { height_ = h, ShapeChanged(); }
  // Asserts unless 0, 1 or 2.
  void SetDirection(int d);

  void Reflect(FieldVisitor& v) override;

 private:
  glm::vec3 center_{0};
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// A mesh as a collision shape: its convex hull, or (not convex) the triangles themselves, which
// only static colliders and kinematic bodies may use. Edits to the mesh (its version) are picked
// up at the next step. A clone shares the mesh.
class MeshCollider : public ComponentT<MeshCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "MeshCollider";
  Shape shape() const override { return Shape::Mesh; }
  MeshCollider() = default;
  explicit MeshCollider(std::shared_ptr<Mesh> mesh, bool convex = false) : mesh_(std::move(mesh)), convex_(convex) {}

  // Without a mesh of its own it takes the mesh of the node's MeshFilter, if any.
  void OnCreate() override;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  bool convex() const { return convex_; }
  void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh), ShapeChanged(); }
  void SetConvex(bool convex) { convex_ = convex, ShapeChanged(); }

  void Reflect(FieldVisitor& v) override;

 private:
  std::shared_ptr<Mesh> mesh_;
  bool convex_ = false;
};

}  // namespace rp
