/*
 * Checks that Mesh keeps its derived data in step with edits, and that meshes and materials can be
 * built from JSON. The Mesh tests cover the version counter, the refitted bounds and the winding
 * rule behind RecalculateNormals. The JSON test goes through nlohmann's get conversions and checks
 * sizes and counts that follow from the shape parameters.
 */
#include "engine/mesh/mesh.h"

#include <gtest/gtest.h>

#include "engine/render/render_json.h"

namespace rp {
namespace {

TEST(Mesh, EveryChangeBumpsTheVersionAndVerticesRefitTheBounds) {
  Mesh m;
  uint64_t v = m.version();
  // Moves v up to the current version as it compares, so each call answers only for the edit just
  // before it.
  auto changed = [&] {
    bool c = m.version() > v;
    v = m.version();
    return c;
  };
  m.SetVertices({{-1, 0, 2}, {3, 1, 2}, {0, -2, 5}});
  EXPECT_TRUE(changed());
  EXPECT_EQ(m.bounds().min(), glm::vec3(-1, -2, 2));
  EXPECT_EQ(m.bounds().max(), glm::vec3(3, 1, 5));
  m.SetTriangles({0, 1, 2});
  EXPECT_TRUE(changed());
  m.SetColors({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}});
  EXPECT_TRUE(changed());
  m.SetUV({{0, 0}, {1, 0}, {0, 1}});
  EXPECT_TRUE(changed());
  m.SetTangents({{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}});
  EXPECT_TRUE(changed());
  m.RecalculateNormals();
  EXPECT_TRUE(changed());
  m.MarkDynamic();
  EXPECT_TRUE(changed());
  EXPECT_TRUE(m.isDynamic());
  m.SetSubMeshCount(3);
  EXPECT_TRUE(changed());
  m.SetIndices({2, 1, 0}, 2);
  EXPECT_TRUE(changed());
  // Submesh 1 was never filled, so triangles() is submesh 0 followed directly by submesh 2.
  EXPECT_EQ(m.triangles(), (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));
}

TEST(Mesh, NormalsFaceTheSideFromWhichTheCornersRunClockwise) {
  // Two triangles of a unit quad, clockwise as seen from -z (x right, y up).
  Mesh m;
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
  m.SetTriangles({0, 1, 2, 2, 1, 3});
  m.RecalculateNormals();
  for (glm::vec3 n : m.normals()) EXPECT_NEAR(glm::distance(n, glm::vec3(0, 0, -1)), 0, 1e-6);
  // Split vertices at a corner keep their own face's normal: no smoothing across a hard edge.
  Mesh corner;
  corner.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
  // Vertices 0 and 3 share a position but belong to different triangles. The second triangle lies
  // in the plane x = 0, so its normal runs along x; the check leaves the sign open.
  corner.SetTriangles({0, 1, 2, 3, 4, 5});
  corner.RecalculateNormals();
  EXPECT_NEAR(glm::distance(corner.normals()[0], glm::vec3(0, 0, -1)), 0, 1e-6);
  EXPECT_NEAR(std::abs(corner.normals()[3].x), 1, 1e-6);
}

TEST(RenderJson, PrimitivesAndMaterialsFromSceneForms) {
  auto torus = nlohmann::json::parse(R"({"primitive": "torus", "radius": 1, "tube": 0.25, "segments": 16, "sides": 8})")
                   .get<std::shared_ptr<Mesh>>();
  ASSERT_TRUE(torus);
  // The first and last rows are separate vertices in both directions: (16 + 1) * (8 + 1) = 153.
  EXPECT_EQ(torus->vertexCount(), 17u * 9u);
  // The outer reach is radius plus tube, 1 + 0.25, while the height comes from the tube alone.
  EXPECT_NEAR(torus->bounds().extents.x, 1.25f, 1e-4);
  EXPECT_NEAR(torus->bounds().extents.y, 0.25f, 1e-4);
  for (const char* kind : {"sphere", "box", "cylinder", "cone", "quad", "capsule"}) {
    auto m = nlohmann::json{{"primitive", kind}}.get<std::shared_ptr<Mesh>>();
    ASSERT_TRUE(m) << kind;
    EXPECT_GT(m->triangles().size(), 0u) << kind;
  }
  EXPECT_THROW((nlohmann::json{{"primitive", "teapot"}}.get<std::shared_ptr<Mesh>>()), std::invalid_argument);
  auto mat = nlohmann::json::parse(R"({"color": [1, 0.5, 0, 1], "texture": "gem"})").get<std::shared_ptr<Material>>();
  EXPECT_EQ(mat->color, Color(1, 0.5f, 0, 1));
  EXPECT_EQ(mat->texture, "gem");
}

}  // namespace
}  // namespace rp
