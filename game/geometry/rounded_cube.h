#pragma once
// A box with rounded edges and corners on a regular grid, generated once, optionally with
// matching colliders. Posts take their height from their capacity.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/mesh/mesh.h"

namespace game {

class RoundedCube : public rp::ComponentT<RoundedCube> {
 public:
  static constexpr const char* kTypeName = "RoundedCube";

  int xSize = 4, ySize = 4, zSize = 4;
  int roundness = 1;
  bool generated = false;
  bool autoRenderer = false;
  bool autoCollider = false;
  std::shared_ptr<rp::Mesh> mesh;
  // Filled while generating and then handed to the mesh, which holds them from there on.
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec3> normals;
  std::vector<glm::u8vec4> cubeUV;
  float outbuf = 1.1f;

  RoundedCube() = default;
  // A clone of a generated cube shares its mesh, which holds the vertices, normals and colours.
  RoundedCube(const RoundedCube& other);

  void Reflect(rp::FieldVisitor& v) override;
  void OnCreate() override;
  // With a capacity of 1 or more the height becomes capacity * 6.9 (truncated) + 2, or + 7 with
  // colliders, and the colliders are one mesh collider; otherwise the editor height stays and the
  // colliders are three boxes and twelve capsules. Does nothing once generated.
  void Generate(int capacity, bool generateColliders);
  static int SetQuad(std::vector<uint32_t>& triangles, int i, int v00, int v10, int v01, int v11);

 private:
  void CreateVertices();
  void SetVertex(int i, int x, int y, int z);
  void CreateTriangles();
  int CreateTopFace(std::vector<uint32_t>& triangles, int t, int ring);
  int CreateBottomFace(std::vector<uint32_t>& triangles, int t, int ring);
  void CreateColliders(bool meshCollider);
  void AddBoxCollider(float x, float y, float z);
  void AddCapsuleCollider(int direction, float x, float y, float z);
};

// Turns the node's generated mesh inside out and gives its mesh collider the inverted mesh.
class InverseCollider : public rp::ComponentT<InverseCollider> {
 public:
  static constexpr const char* kTypeName = "InverseCollider";
  void Invert();
};

}  // namespace game
