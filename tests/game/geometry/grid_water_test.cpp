#include "game/geometry/grid_water.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/primitives.h"

namespace game {
namespace {

TEST(Grid, VerticesIndicesAndTextureCoordinates) {
  rp::Scene s;
  rp::Node* n = s.CreateNode("grid");
  Grid proto;
  proto.xSize = 2;
  proto.ySize = 1;
  auto* g = static_cast<Grid*>(n->AttachComponent(proto.CloneComponent(), true));
  const rp::Mesh& m = *g->mesh;
  EXPECT_EQ(m.name, "Procedural Grid");
  ASSERT_EQ(m.vertexCount(), 6u);
  EXPECT_EQ(m.vertices().front(), glm::vec3(0, 0, 0));
  EXPECT_EQ(m.vertices().back(), glm::vec3(2, 1, 0));
  EXPECT_EQ(m.triangles(), (std::vector<uint32_t>{0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5}));
  EXPECT_EQ(m.uv().front(), glm::vec2(0, 0));
  EXPECT_EQ(m.uv().back(), glm::vec2(1, 1));
  EXPECT_EQ(m.uv()[1], glm::vec2(0.5f, 0));
  EXPECT_EQ(m.tangents()[3], glm::vec4(1, 0, 0, -1));
  // Clockwise from -z: every normal points at the camera.
  for (auto nrm : m.normals()) EXPECT_NEAR(glm::distance(nrm, glm::vec3(0, 0, -1)), 0, 1e-5);
  EXPECT_EQ(n->GetComponent<rp::MeshFilter>()->mesh, g->mesh);
}

TEST(Water, LowPolyGivesEveryTriangleItsOwnVerticesAndSwitchesOnTheDepthTexture) {
  rp::Scene s;
  auto* cam = s.CreateNode("Main Camera")->AddComponent<rp::Camera>();
  cam->depthTextureMode = rp::depth_texture::kMotionVectors;
  rp::Node* n = s.CreateNode("water");
  auto shared = rp::primitives::Sphere(1, 8, 6);
  size_t k = shared->triangles().size() / 3;
  n->AddComponent<rp::MeshFilter>()->mesh = shared;
  auto* w = n->AddComponent<Water>();
  s.Step(0.1f);
  EXPECT_EQ(shared->vertexCount(), 3 * k);
  EXPECT_EQ(w->mesh, shared);  // changed in place, not copied
  EXPECT_TRUE(shared->isDynamic());
  EXPECT_EQ(cam->depthTextureMode, rp::depth_texture::kMotionVectors | rp::depth_texture::kDepth);
  auto tri = shared->triangles();
  for (size_t i = 0; i < tri.size(); ++i) ASSERT_EQ(tri[i], i);
}

// A grid's texture coordinates and tangents, and colours set on it, follow each split vertex.
TEST(Water, LowPolyKeepsTextureCoordinatesTangentsAndColoursOfEveryCorner) {
  rp::Scene s;
  rp::Node* n = s.CreateNode("water");
  Grid proto;
  proto.xSize = 3;
  proto.ySize = 2;
  auto* grid = static_cast<Grid*>(n->AttachComponent(proto.CloneComponent(), true));
  std::shared_ptr<rp::Mesh> mesh = grid->mesh;
  std::vector<glm::u8vec4> colors;
  for (size_t i = 0; i < mesh->vertexCount(); ++i) colors.emplace_back(i, 2 * i, 3 * i, 255);
  mesh->SetColors(colors);
  const auto oldUv = mesh->uv();
  const auto oldTangents = mesh->tangents();
  const auto oldTriangles = mesh->triangles();
  n->AddComponent<Water>();
  s.Step(0.1f);
  ASSERT_EQ(mesh->vertexCount(), oldTriangles.size());
  ASSERT_EQ(mesh->uv().size(), oldTriangles.size());
  ASSERT_EQ(mesh->tangents().size(), oldTriangles.size());
  ASSERT_EQ(mesh->colors().size(), oldTriangles.size());
  for (size_t i = 0; i < oldTriangles.size(); ++i) {
    EXPECT_EQ(mesh->uv()[i], oldUv[oldTriangles[i]]);
    EXPECT_EQ(mesh->tangents()[i], oldTangents[oldTriangles[i]]);
    EXPECT_EQ(mesh->colors()[i], colors[oldTriangles[i]]);
  }
}

TEST(Water, WaveTermsAtTheStartAndAcrossZeroDepth) {
  Water w;
  w.linearWaveHeight = w.linear2WaveHeight = 0;
  // At t = 0 the circular term vanishes straight above the source (distance 0).
  EXPECT_NEAR(w.HeightAt(2, 2, 0), 0, 1e-6);
  w.waveHeight = 0;
  w.linearWaveHeight = 1;
  // Both straight terms vanish at z = 0 at t = 0, and the wave runs on smoothly through z = 0.
  EXPECT_NEAR(w.HeightAt(5, 0, 0), 0, 1e-6);
  float below = w.HeightAt(0, -0.01f, 0), above = w.HeightAt(0, 0.01f, 0);
  EXPECT_LT(below, 0);
  EXPECT_GT(above, 0);
  EXPECT_NEAR(above, -below, 1e-4);
  // A quarter of a wavelength along z is the crest.
  EXPECT_NEAR(w.HeightAt(0, 0.71f / 4, 0), 1, 1e-4);
  // The height moves with time at the given frequency: half a period later the crest is a trough.
  EXPECT_NEAR(w.HeightAt(0, 0.71f / 4, 0.5f / 0.53f), -1, 1e-3);
}

}  // namespace
}  // namespace game
