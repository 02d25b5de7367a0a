#include "game/geometry/rounded_cube.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/mesh/mesh_filter.h"

namespace game {
namespace {

RoundedCube* Cube(rp::Scene& s, int x, int y, int z, int r) {
  rp::Node* n = s.CreateNode("cube");
  n->AddComponent<rp::MeshFilter>();
  auto* c = n->AddComponent<RoundedCube>();
  c->xSize = x;
  c->ySize = y;
  c->zSize = z;
  c->roundness = r;
  return c;
}

int ExpectedVertices(int X, int Y, int Z) {
  return 4 * (X + Y + Z) - 4 + 2 * ((X - 1) * (Y - 1) + (X - 1) * (Z - 1) + (Y - 1) * (Z - 1));
}

TEST(RoundedCube, VertexAndIndexCountsAndEveryTriangleUsesRealVertices) {
  struct Case {
    int x, y, z, r;
  };
  for (Case c : {Case{2, 2, 2, 0}, Case{10, 29, 10, 3}, Case{3, 5, 7, 1}, Case{6, 6, 6, 2}}) {
    rp::Scene s;
    RoundedCube* cube = Cube(s, c.x, c.y, c.z, c.r);
    cube->Generate(-1, false);
    const rp::Mesh& m = *cube->mesh;
    ASSERT_EQ(static_cast<int>(m.vertexCount()), ExpectedVertices(c.x, c.y, c.z));
    ASSERT_EQ(m.subMeshCount(), 3);
    EXPECT_EQ(m.GetIndices(0).size(), static_cast<size_t>(12 * c.x * c.y));
    EXPECT_EQ(m.GetIndices(1).size(), static_cast<size_t>(12 * c.y * c.z));
    EXPECT_EQ(m.GetIndices(2).size(), static_cast<size_t>(12 * c.x * c.z));
    // A closed box: every edge is shared by exactly two triangles and no triangle is degenerate.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (uint32_t i : {0u, 1u, 2u}) {
      const auto& idx = m.GetIndices(static_cast<int>(i));
      for (size_t t = 0; t < idx.size(); t += 3) {
        uint32_t a = idx[t], b = idx[t + 1], d = idx[t + 2];
        ASSERT_TRUE(a != b && b != d && a != d) << c.x << "x" << c.y << "x" << c.z;
        for (auto e : {std::pair{a, b}, std::pair{b, d}, std::pair{d, a}}) edges[{std::min(e.first, e.second), std::max(e.first, e.second)}]++;
      }
    }
    for (auto& [e, n] : edges) ASSERT_EQ(n, 2) << "edge " << e.first << "-" << e.second;
    EXPECT_EQ(m.name, "Procedural Cube");
  }
}

TEST(RoundedCube, TrianglesFaceOutwardsClockwiseAsSeenFromOutside) {
  rp::Scene s;
  RoundedCube* cube = Cube(s, 4, 6, 5, 1);
  cube->Generate(-1, false);
  const rp::Mesh& m = *cube->mesh;
  for (int sub = 0; sub < 3; ++sub) {
    const auto& idx = m.GetIndices(sub);
    for (size_t t = 0; t < idx.size(); t += 3) {
      glm::vec3 a = m.vertices()[idx[t]], b = m.vertices()[idx[t + 1]], c = m.vertices()[idx[t + 2]];
      // Clockwise from the front in a left-handed world: (b - a) x (c - a) points out of the front.
      glm::vec3 n = glm::cross(b - a, c - a);
      glm::vec3 centre = (a + b + c) / 3.0f;
      ASSERT_GT(glm::dot(n, centre), 0) << "submesh " << sub << " triangle " << t / 3;
    }
  }
}

TEST(RoundedCube, VerticesInTheRoundedZoneLieOnTheRadiusAndFlatOnesKeepTheirGridPoint) {
  rp::Scene s;
  RoundedCube* cube = Cube(s, 6, 6, 6, 2);
  cube->Generate(-1, false);
  const auto& vertices = cube->mesh->vertices();
  const auto& normals = cube->mesh->normals();
  // Vertex 0 is the grid corner (0, 0, 0): pulled into (2, 2, 2) and pushed out by 2 along the diagonal.
  glm::vec3 corner = vertices[0] + glm::vec3(3);
  EXPECT_NEAR(glm::distance(corner, glm::vec3(2)), 2, 1e-5);
  EXPECT_NEAR(glm::length(normals[0]), 1, 1e-5);
  EXPECT_EQ(cube->mesh->colors()[0], glm::u8vec4(0, 0, 0, 0));
  // Vertex 3 of the first ring is the grid point (3, 0, 0): on the flat bottom edge in x, rounded in y and z.
  glm::vec3 v3 = vertices[3] + glm::vec3(3);
  EXPECT_NEAR(v3.x, 3, 1e-5);
  EXPECT_NEAR(glm::distance(glm::vec2(v3.y, v3.z), glm::vec2(2, 2)), 2, 1e-5);
  // A top-cap vertex in the middle of a face keeps its grid point, shifted by half the size.
  int top = 4 * 6 * 7;  // after the seven rings of 24 vertices
  EXPECT_NEAR(glm::distance(vertices[top + 6], glm::vec3(2, 6, 2) - glm::vec3(3)), 0, 1e-5);  // (x 2, z 2) of the cap
  EXPECT_EQ(normals[top + 6], glm::vec3(0, 1, 0));
}

TEST(RoundedCube, HeightsFromTheCapacityAndGeneratingOnlyOnce) {
  rp::Scene s;
  RoundedCube* vis = Cube(s, 10, 20, 10, 3);
  RoundedCube* phys = Cube(s, 10, 20, 10, 3);
  RoundedCube* none = Cube(s, 10, 20, 10, 3);
  vis->Generate(4, false);
  phys->Generate(4, true);
  none->Generate(-1, false);
  EXPECT_EQ(vis->ySize, 29);
  EXPECT_EQ(phys->ySize, 34);
  EXPECT_EQ(none->ySize, 20);
  auto mesh = vis->mesh;
  vis->Generate(2, true);
  EXPECT_EQ(vis->ySize, 29);
  EXPECT_EQ(vis->mesh, mesh);
  EXPECT_TRUE(vis->node()->GetComponents<rp::Collider>().empty());
  // A capacity gives one convex mesh collider.
  auto colliders = phys->node()->GetComponents<rp::Collider>();
  ASSERT_EQ(colliders.size(), 1u);
  auto* mc = dynamic_cast<rp::MeshCollider*>(colliders[0]);
  ASSERT_NE(mc, nullptr);
  EXPECT_TRUE(mc->convex());
  EXPECT_EQ(mc->sharedMesh(), phys->mesh);
}

TEST(RoundedCube, WithoutACapacityTheCollidersAreThreeBoxesAndTwelveEdgeSpheres) {
  rp::Scene s;
  RoundedCube* c = Cube(s, 8, 6, 4, 1);
  c->Generate(-1, true);
  auto boxes = c->node()->GetComponents<rp::BoxCollider>();
  auto caps = c->node()->GetComponents<rp::CapsuleCollider>();
  ASSERT_EQ(boxes.size(), 3u);
  ASSERT_EQ(caps.size(), 12u);
  EXPECT_EQ(boxes[0]->size(), glm::vec3(8, 4, 2));
  EXPECT_EQ(boxes[1]->size(), glm::vec3(6, 6, 2));
  EXPECT_EQ(boxes[2]->size(), glm::vec3(6, 4, 4));
  std::set<int> directions;
  for (auto* cap : caps) {
    EXPECT_EQ(cap->height(), 0);
    EXPECT_EQ(cap->radius(), 1);
    EXPECT_NEAR(cap->center()[cap->direction()], 0, 1e-6);
    directions.insert(cap->direction());
  }
  EXPECT_EQ(directions.size(), 3u);
  // The first capsule runs along x at the bottom front edge, pushed out by the 1.1 outbuf.
  EXPECT_NEAR(glm::distance(caps[0]->center(), glm::vec3(0, 1.1f - 3.3f, 1.1f - 2.2f)), 0, 1e-5);
}

TEST(RoundedCube, AutoRendererGeneratesAtCreationAndAddsCollidersOnlyWhenAllowed) {
  for (bool autoCollider : {false, true}) {
    rp::Scene s;
    rp::Node* n = s.CreateNode("auto");
    n->AddComponent<rp::MeshFilter>();
    RoundedCube proto;
    proto.autoRenderer = true;
    proto.autoCollider = autoCollider;
    auto* c = static_cast<RoundedCube*>(n->AttachComponent(proto.CloneComponent(), true));
    EXPECT_TRUE(c->generated);
    EXPECT_EQ(n->GetComponents<rp::Collider>().size(), autoCollider ? 15u : 0u);
    // A clone of a generated cube keeps its mesh and ignores further requests.
    rp::Node* copy = s.Clone(n);
    auto* cc = copy->GetComponent<RoundedCube>();
    EXPECT_TRUE(cc->generated);
    cc->Generate(3, false);
    EXPECT_EQ(copy->GetComponent<rp::MeshFilter>()->mesh, c->mesh);
    // The shared mesh holds the vertices; neither cube keeps a copy of its own.
    for (RoundedCube* cube : {c, cc}) EXPECT_TRUE(cube->vertices.empty() && cube->normals.empty() && cube->cubeUV.empty());
    EXPECT_GT(c->mesh->vertexCount(), 0u);
    EXPECT_EQ(c->mesh->normals().size(), c->mesh->vertexCount());
    EXPECT_EQ(cc->xSize, c->xSize);
    EXPECT_EQ(cc->autoCollider, autoCollider);
  }
}

TEST(InverseCollider, TurnsTheMeshInsideOutAndMakesTheColliderNonConvexOnAKinematicBody) {
  rp::Scene s;
  rp::Node* n = s.CreateNode("inside");
  n->AddComponent<rp::MeshFilter>();
  n->AddComponent<rp::RigidBody>();
  n->AddComponent<InverseCollider>();
  auto* cube = n->AddComponent<RoundedCube>();
  cube->roundness = 1;
  cube->Generate(2, true);  // height 2 * 6.9 -> 13, + 7
  ASSERT_EQ(cube->ySize, 20);
  RoundedCube* same = Cube(s, 4, 20, 4, 1);
  same->Generate(-1, false);
  const rp::Mesh& inv = *cube->mesh;
  const rp::Mesh& ref = *same->mesh;
  ASSERT_EQ(inv.vertexCount(), ref.vertexCount());
  for (size_t i = 0; i < inv.vertexCount(); ++i) ASSERT_EQ(inv.normals()[i], -ref.normals()[i]);
  for (int sub = 0; sub < 3; ++sub)
    for (size_t t = 0; t < inv.GetIndices(sub).size(); t += 3) {
      ASSERT_EQ(inv.GetIndices(sub)[t], ref.GetIndices(sub)[t + 1]);
      ASSERT_EQ(inv.GetIndices(sub)[t + 1], ref.GetIndices(sub)[t]);
      ASSERT_EQ(inv.GetIndices(sub)[t + 2], ref.GetIndices(sub)[t + 2]);
    }
  auto* mc = n->GetComponent<rp::MeshCollider>();
  ASSERT_NE(mc, nullptr);
  EXPECT_FALSE(mc->convex());
  EXPECT_EQ(mc->sharedMesh(), cube->mesh);
  EXPECT_TRUE(n->GetComponent<rp::RigidBody>()->isKinematic());
}

}  // namespace
}  // namespace game
