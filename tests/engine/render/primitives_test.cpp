/*
 * Generated solids are walked triangle by triangle to prove that their faces and vertex normals
 * point outwards. Each table row pairs a mesh with its expected half sizes and a function giving
 * an inner point to measure from, so one loop serves convex shapes and the torus alike. The flat
 * quad has no inside and is checked against the z axis instead.
 */
#include "engine/render/primitives.h"

#include <gtest/gtest.h>

#include <functional>

namespace rp {
namespace {

struct Case {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  // The point a face at p must turn away from (the centre, or the tube's core for a torus).
  std::function<glm::vec3(glm::vec3)> core;
  // Half sizes, as bounds() reports them: a torus of radius 1 and tube 0.25 reaches 1.25 sideways
  // and 0.25 up.
  glm::vec3 extents;
};

TEST(Primitives, EveryFaceIsWoundClockwiseFromOutsideAndNormalsAgree) {
  auto centre = [](glm::vec3) { return glm::vec3(0); };
  auto axis = [](glm::vec3 p) { return glm::vec3(0, p.y, 0); };
  const Case cases[] = {
      {"torus", primitives::Torus(1, 0.25f, 24, 12),
       [](glm::vec3 p) { return glm::normalize(glm::vec3(p.x, 0, p.z)); }, {1.25f, 0.25f, 1.25f}},
      {"sphere", primitives::Sphere(0.5f), centre, {0.5f, 0.5f, 0.5f}},
      {"box", primitives::Box({1, 2, 3}), centre, {0.5f, 1, 1.5f}},
      {"cylinder", primitives::Cylinder(0.5f, 2), centre, {0.5f, 1, 0.5f}},
      {"cone", primitives::Cone(0.5f, 1), centre, {0.5f, 0.5f, 0.5f}},
      {"capsule", primitives::Capsule(0.5f, 3), axis, {0.5f, 1.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh& m = *c.mesh;
    ASSERT_EQ(m.normals().size(), m.vertexCount());
    ASSERT_EQ(m.uv().size(), m.vertexCount());
    EXPECT_NEAR(glm::distance(m.bounds().extents, c.extents), 0, 1e-3);
    auto idx = m.triangles();
    // Without this an empty mesh would pass, since the loop below would find nothing wrong.
    ASSERT_GT(idx.size(), 0u);
    int wrong = 0, badNormals = 0;
    for (size_t i = 0; i < idx.size(); i += 3) {
      glm::vec3 a = m.vertices()[idx[i]], b = m.vertices()[idx[i + 1]], d = m.vertices()[idx[i + 2]];
      // The winding decides this vector's sign. It must point away from the core for the front to
      // be outside.
      glm::vec3 face = glm::cross(b - a, d - a);
      glm::vec3 mid = (a + b + d) / 3.0f;
      glm::vec3 core = c.core(mid);
      // A cap's centre lies on the axis: measure from the solid's centre instead.
      if (glm::distance(mid, core) < 1e-4f) core = glm::vec3(0);
      // Zero counts as wrong too, so a collapsed triangle with no area fails as well.
      if (glm::dot(face, mid - core) <= 0) ++wrong;
      for (int k = 0; k < 3; ++k)
        if (glm::dot(m.normals()[idx[i + static_cast<size_t>(k)]], face) <= 0) {
          ++badNormals;
          ADD_FAILURE() << "triangle " << i / 3 << " corner " << k << " at " << a.x << "," << a.y << "," << a.z;
        }
    }
    EXPECT_EQ(wrong, 0) << "faces wound towards the inside";
    EXPECT_EQ(badNormals, 0) << "vertex normals against their face";
  }
}

TEST(Primitives, AQuadFacesTheCamera) {
  auto q = primitives::Quad({2, 1});
  auto idx = q->triangles();
  ASSERT_EQ(idx.size(), 6u);
  for (size_t i = 0; i < idx.size(); i += 3) {
    glm::vec3 a = q->vertices()[idx[i]], b = q->vertices()[idx[i + 1]], c = q->vertices()[idx[i + 2]];
    // The corners (0, 0), (0, 1), (1, 1) run clockwise seen from -z, and their cross product has z
    // = -1.
    EXPECT_LT(glm::cross(b - a, c - a).z, 0) << "front towards -z";
  }
  EXPECT_EQ(q->bounds().extents, glm::vec3(1, 0.5f, 0));
}

}  // namespace
}  // namespace rp
